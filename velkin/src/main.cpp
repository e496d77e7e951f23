#include "platform/error/error.hpp"
#include "run.hpp"

int main(int argc, char** argv) { return platform::exit_status(velkin::run_coverage(argc, argv)); }

/*
 * Runs the matrix program and turns its result into an exit status.
 */
#include "orsimo/src/matrix_main.hpp"
#include "platform/error/error.hpp"

int main(int argc, char** argv) { return platform::exit_status(orsimo::matrix_main(argc, argv)); }

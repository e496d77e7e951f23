#include "platform/error/error.hpp"
#include "platform/fs/signal_cleanup.hpp"
#include "run.hpp"

int main(int argc, char** argv) {
  platform::install_signal_cleanup();
  return platform::exit_status(velkin::run_coverage(argc, argv));
}

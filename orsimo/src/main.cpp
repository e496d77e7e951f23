#include "matrix_main.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/signal_cleanup.hpp"

int main(int argc, char** argv) {
  platform::install_signal_cleanup();
  return platform::exit_status(orsimo::matrix_main(argc, argv));
}

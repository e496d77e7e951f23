/*
 * Prepares the process (standard streams, open-file limit, signal cleanup, pool threads) before
 * running the coverage command, whose result, or an out-of-memory failure, becomes the exit
 * status.
 */
#include "platform/error/error.hpp"
#include "platform/error/out_of_memory.hpp"
#include "platform/fs/signal_cleanup.hpp"
#include "platform/pool/thread_limit.hpp"
#include "platform/process/open_file_limit.hpp"
#include "platform/process/standard_streams.hpp"
#include "velkin/src/run.hpp"

int main(int argc, char** argv) {
  platform::open_closed_standard_streams();
  platform::raise_open_file_limit();
  platform::install_signal_cleanup();
  const platform::PoolThreadsScope pool_threads;
  return platform::exit_status(
      platform::out_of_memory_as_error([&] { return velkin::run_coverage(argc, argv); }));
}

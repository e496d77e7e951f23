// Encoding and compressing blocks on the runtime's workers while the main thread goes on reading,
// with the finished blocks handed back strictly in submission order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/bigwig/deflate.hpp"
#include "platform/bigwig/index_write.hpp"
#include "platform/bigwig/zoom_builder.hpp"
#include "platform/error/error.hpp"
#include "platform/runtime/task_runtime.hpp"

namespace platform::bigwig {

struct SectionItem {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  float value = 0.0f;
};

// One block on its way to the file: a data section (bedGraph items of one chromosome) or a zoom
// block (records of one level and chromosome). Its buffers are reused by later blocks.
struct BlockJob {
  enum class Kind { data, zoom } kind = Kind::data;
  std::size_t level = 0;  // zoom level candidate of a zoom block
  std::uint32_t chrom_id = 0;
  std::vector<SectionItem> items;
  std::vector<ZoomRecord> records;
  std::vector<std::uint8_t> raw;     // the encoded, inflated block
  std::vector<std::uint8_t> packed;  // what goes to the file
  std::atomic<int> ready{0};         // int: the futex-sized type that wait/notify handle directly
};

class BlockPipeline {
 public:
  // Handles every finished block, in submission order, on the main thread.
  using Retire = std::function<Result<>(BlockJob&)>;

  // At most `bound` blocks are queued or in work at a time; compression uses a level-6 zlib
  // compressor per worker of `runtime`.
  BlockPipeline(TaskRuntime& runtime, std::size_t bound, bool compress, Retire retire);
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;
  // Waits for the blocks still in work, so that no worker touches a freed buffer.
  ~BlockPipeline();

  // False when a compressor could not be allocated; the pipeline must not be used then.
  bool usable() const;

  // A free job with emptied item/record lists; when all are in use, first waits for the oldest
  // and retires it (whose error is returned).
  Result<BlockJob*> next_job();
  // Hands the job returned by next_job() to a worker.
  void submit(BlockJob& job);
  // Waits for and retires every job in work.
  Result<> drain();

 private:
  Result<> retire_oldest();
  void work(BlockJob& job);

  TaskRuntime& runtime_;
  bool compress_;
  Retire retire_;
  std::vector<Compressor> compressors_;
  std::unique_ptr<BlockJob[]> jobs_;
  std::size_t bound_;
  std::size_t next_ = 0;     // ring index of the next job to hand out
  std::size_t in_work_ = 0;  // jobs submitted and not yet retired
};

}  // namespace platform::bigwig

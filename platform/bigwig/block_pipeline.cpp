#include "platform/bigwig/block_pipeline.hpp"

#include "platform/bigwig/format.hpp"

namespace platform::bigwig {

namespace {

constexpr int kCompressionLevel = 6;

void encode_section(BlockJob& job) {
  job.raw.clear();
  ByteSink sink(job.raw);
  sink.u32(job.chrom_id);
  sink.u32(job.items.front().start);
  sink.u32(job.items.back().end);
  sink.u32(0);  // item step and span are for the other section types
  sink.u32(0);
  sink.u8(kBedGraphSection);
  sink.u8(0);
  sink.u16(static_cast<std::uint16_t>(job.items.size()));
  for (const SectionItem& item : job.items) {
    sink.u32(item.start);
    sink.u32(item.end);
    sink.f32(item.value);
  }
}

void encode_zoom_block(BlockJob& job) {
  job.raw.clear();
  ByteSink sink(job.raw);
  for (const ZoomRecord& r : job.records) {
    sink.u32(r.chrom_id);
    sink.u32(r.start);
    sink.u32(r.end);
    sink.u32(r.valid_count);
    sink.f32(r.min);
    sink.f32(r.max);
    sink.f32(r.sum);
    sink.f32(r.sum_squares);
  }
}

}  // namespace

BlockPipeline::BlockPipeline(TaskRuntime& runtime, std::size_t bound, bool compress, Retire retire)
    : runtime_(runtime),
      compress_(compress),
      retire_(std::move(retire)),
      jobs_(new BlockJob[std::max<std::size_t>(bound, 1)]),
      bound_(std::max<std::size_t>(bound, 1)) {
  const std::size_t workers = std::max<std::size_t>(runtime_.workers(), 1);
  for (std::size_t i = 0; i < workers; ++i) {
    compressors_.emplace_back(libdeflate_alloc_compressor(kCompressionLevel));
  }
}

BlockPipeline::~BlockPipeline() {
  for (std::size_t i = 0; i < in_work_; ++i) {
    BlockJob& job = jobs_[(next_ + bound_ - in_work_ + i) % bound_];
    job.ready.wait(0, std::memory_order_acquire);
  }
}

bool BlockPipeline::usable() const {
  for (const Compressor& c : compressors_) {
    if (!c) return false;
  }
  return true;
}

Result<BlockJob*> BlockPipeline::next_job() {
  if (in_work_ == bound_) {
    if (auto r = retire_oldest(); !r) return fail(std::move(r.error()));
  }
  BlockJob& job = jobs_[next_];
  job.items.clear();
  job.records.clear();
  return &job;
}

void BlockPipeline::submit(BlockJob& job) {
  job.ready.store(0, std::memory_order_relaxed);
  next_ = (next_ + 1) % bound_;
  ++in_work_;
  if (runtime_.workers() == 0) {
    work(job);
    return;
  }
  runtime_.submit([this, &job] { work(job); });
}

void BlockPipeline::work(BlockJob& job) {
  if (job.kind == BlockJob::Kind::data) {
    encode_section(job);
  } else {
    encode_zoom_block(job);
  }
  if (compress_) {
    libdeflate_compressor* c =
        compressors_[TaskRuntime::current_worker() % compressors_.size()].get();
    job.packed.resize(libdeflate_zlib_compress_bound(c, job.raw.size()));
    const std::size_t n = libdeflate_zlib_compress(c, job.raw.data(), job.raw.size(),
                                                   job.packed.data(), job.packed.size());
    job.packed.resize(n);
  } else {
    job.packed.assign(job.raw.begin(), job.raw.end());
  }
  job.ready.store(1, std::memory_order_release);
  job.ready.notify_one();
}

Result<> BlockPipeline::retire_oldest() {
  BlockJob& job = jobs_[(next_ + bound_ - in_work_) % bound_];
  job.ready.wait(0, std::memory_order_acquire);
  --in_work_;
  return retire_(job);
}

Result<> BlockPipeline::drain() {
  while (in_work_ > 0) {
    if (auto r = retire_oldest(); !r) return r;
  }
  return {};
}

}  // namespace platform::bigwig

// libdeflate compressor and decompressor handles owned by scope.
#pragma once

#include <memory>

#include <libdeflate.h>

namespace platform::bigwig {

// Hands the handle to libdeflate's own free function when the owning unique_ptr is destroyed or
// reset.
struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
// The same for compressors, which BatchEncoder keeps one per pool thread.
struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorFree>;
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

}  // namespace platform::bigwig

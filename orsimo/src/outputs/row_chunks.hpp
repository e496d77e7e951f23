// Writing a file's rows as texts of many rows each, formatted on the run's threads when it has
// several and handed to the file strictly in row order, so the bytes never depend on the thread
// count.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error/error.hpp"
#include "platform/gzip/gzip_writer.hpp"
#include "platform/pool/ordered_pipeline.hpp"
#include "platform/pool/thread_pool.hpp"

namespace orsimo {

// Rows per chunk for texts of about 512 KiB, from a rough size of one row.
inline std::size_t rows_per_chunk(std::size_t bytes_per_row) {
  return std::max<std::size_t>(1, (512 * 1024) / std::max<std::size_t>(bytes_per_row, 1));
}

// The rows in chunks of `chunk_rows`; format(begin, end, text) appends the text of rows
// [begin, end) to `text`.
template <class Format>
struct RowChunks {
  std::size_t rows;
  std::size_t chunk_rows;
  Format& format;

  std::size_t count() const { return (rows + chunk_rows - 1) / chunk_rows; }
  platform::Result<std::string> text(std::size_t chunk) const {
    std::string text;
    format(chunk * chunk_rows, std::min(rows, (chunk + 1) * chunk_rows), text);
    return text;
  }
};

// Hands the rows' texts to sink(std::string_view) -> platform::Result<> in row order, on one
// thread at a time; the first failure of the sink stops the writing and is returned. The chunks
// are formatted on a pool of the run's `threads` (capped to the usable processors), twice the
// threads' texts in flight keeping every thread busy while the sink takes them.
template <class Format, class Sink>
platform::Result<> write_row_chunks(std::size_t threads, std::size_t rows, std::size_t chunk_rows,
                                    Format&& format, Sink&& sink) {
  const RowChunks<Format> chunks{rows, chunk_rows, format};
  auto pool = platform::ThreadPool::create(platform::capped_threads(threads));
  if (!pool) return platform::fail(std::move(pool.error()));
  return platform::run_ordered_indexes(
      *pool, chunks.count(), 2 * pool->threads(),
      [&](std::size_t chunk) { return chunks.text(chunk); },
      [&](std::string&& text) { return sink(std::string_view(text)); });
}

// The same as the rest of a gzip member, which is then finished; the text is compressed on the
// pool's threads too, in the pipeline that formats it. A text stays in flight there until its
// blocks are written: four times the threads' texts keep every thread busy.
template <class Format>
platform::Result<> write_row_chunks(std::size_t threads, std::size_t rows, std::size_t chunk_rows,
                                    Format&& format, platform::GzipWriter& gzip) {
  const RowChunks<Format> chunks{rows, chunk_rows, format};
  auto pool = platform::ThreadPool::create(platform::capped_threads(threads));
  if (!pool) return platform::fail(std::move(pool.error()));
  return gzip.finish(*pool, chunks.count(), 4 * pool->threads(),
                     [&](std::size_t chunk) { return chunks.text(chunk); });
}

}  // namespace orsimo

// Writing a file's rows as texts of many rows each, formatted on several threads when there are
// threads to use and handed to the file strictly in row order, so the bytes never depend on the
// thread count.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error/error.hpp"
#include "platform/pool/ordered_pipeline.hpp"
#include "platform/pool/thread_pool.hpp"

namespace orsimo {

// Rows per chunk for texts of about 512 KiB, from a rough size of one row.
inline std::size_t rows_per_chunk(std::size_t bytes_per_row) {
  return std::max<std::size_t>(1, (512 * 1024) / std::max<std::size_t>(bytes_per_row, 1));
}

// format(begin, end, text) appends the text of rows [begin, end) to `text`;
// sink(std::string_view) -> platform::Result<> takes the texts in row order. The first failure of
// the sink stops the writing and is returned. With `pool`, chunks are formatted on its threads
// and the sink is called on one of them at a time; without, everything runs on the caller.
template <class Format, class Sink>
platform::Result<> write_row_chunks(platform::ThreadPool* pool, std::size_t rows,
                                    std::size_t chunk_rows, Format&& format, Sink&& sink) {
  const std::size_t chunks = (rows + chunk_rows - 1) / chunk_rows;
  const auto bounds = [&](std::size_t chunk) {
    return std::pair(chunk * chunk_rows, std::min(rows, (chunk + 1) * chunk_rows));
  };
  if (pool == nullptr || chunks <= 1) {
    std::string text;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      text.clear();
      const auto [begin, end] = bounds(chunk);
      format(begin, end, text);
      if (auto written = sink(std::string_view(text)); !written) return written;
    }
    return {};
  }

  // Twice the threads' texts in flight keeps every thread busy while the sink writes.
  const std::size_t in_flight = 2 * pool->threads();
  return platform::run_ordered_indexes(
      *pool, chunks, in_flight,
      [&](std::size_t chunk) -> platform::Result<std::string> {
        std::string text;
        const auto [begin, end] = bounds(chunk);
        format(begin, end, text);
        return text;
      },
      [&](std::string&& text) { return sink(std::string_view(text)); });
}

}  // namespace orsimo

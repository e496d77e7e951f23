// Streams of work whose results must be consumed in order: items are produced one at a time,
// worked on several at a time, and their results taken one at a time in the items' order, with
// only a bounded number of items alive at once, so memory follows the work in flight rather than
// the size of the whole output.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include <tbb/parallel_pipeline.h>

#include "platform/error/error.hpp"
#include "platform/pool/first_error.hpp"
#include "platform/pool/thread_pool.hpp"

namespace platform {

// Runs the pipeline on the pool's threads, the calling thread taking part:
// - next() -> Result<std::optional<Item>> is called on one thread at a time and gives the items in
//   order; std::nullopt ends the input;
// - work(Item&&) -> Result<Out> runs on any thread, several items at a time;
// - take(Out&&) -> Result<> is called on one thread at a time, strictly in the items' order.
// At most `max_in_flight` items are between next() and the end of their take() at any moment.
// The first error (in time) of any stage stops the input, the items still in flight are dropped
// without their take(), and the error is returned.
template <class Item, class Next, class Work, class Take>
Result<> run_ordered_pipeline(ThreadPool& pool, std::size_t max_in_flight, Next&& next, Work&& work,
                              Take&& take) {
  using Out = typename std::invoke_result_t<Work&, Item&&>::value_type;
  FirstErrorSlot error;
  pool.execute([&] {
    tbb::parallel_pipeline(max_in_flight < 1 ? 1 : max_in_flight,
                           tbb::make_filter<void, std::optional<Item>>(
                               tbb::filter_mode::serial_in_order,
                               [&](tbb::flow_control& control) -> std::optional<Item> {
                                 if (error.failed()) {
                                   control.stop();
                                   return std::nullopt;
                                 }
                                 Result<std::optional<Item>> item = next();
                                 if (!item) {
                                   error.offer(std::move(item.error()));
                                   control.stop();
                                   return std::nullopt;
                                 }
                                 if (!*item) control.stop();
                                 return std::move(*item);
                               }) &
                               tbb::make_filter<std::optional<Item>, std::optional<Out>>(
                                   tbb::filter_mode::parallel,
                                   [&](std::optional<Item> item) -> std::optional<Out> {
                                     if (!item || error.failed()) return std::nullopt;
                                     Result<Out> out = work(std::move(*item));
                                     if (!out) {
                                       error.offer(std::move(out.error()));
                                       return std::nullopt;
                                     }
                                     return std::move(*out);
                                   }) &
                               tbb::make_filter<std::optional<Out>, void>(
                                   tbb::filter_mode::serial_in_order, [&](std::optional<Out> out) {
                                     if (!out || error.failed()) return;
                                     if (Result<> taken = take(std::move(*out)); !taken) {
                                       error.offer(std::move(taken.error()));
                                     }
                                   }));
  });
  if (error.stored()) return std::unexpected(std::move(*error.stored()));
  return {};
}

// The same for the items 0 .. n-1: produce(i) -> Result<Out> in parallel, take(Out&&) in index
// order.
template <class Produce, class Take>
Result<> run_ordered_indexes(ThreadPool& pool, std::size_t n, std::size_t max_in_flight,
                             Produce&& produce, Take&& take) {
  std::size_t next = 0;
  return run_ordered_pipeline<std::size_t>(
      pool, max_in_flight,
      [&]() -> Result<std::optional<std::size_t>> {
        if (next == n) return std::optional<std::size_t>();
        return std::optional<std::size_t>(next++);
      },
      [&](std::size_t i) { return produce(i); }, std::forward<Take>(take));
}

}  // namespace platform

// Streams of work whose results must be consumed in order: items are produced one at a time,
// worked on several at a time, and their results taken one at a time in the items' order, with
// only a bounded number of items alive at once, so memory follows the work in flight rather than
// the size of the whole output.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <tbb/parallel_pipeline.h>

#include "platform/error/error.hpp"
#include "platform/pool/first_error.hpp"
#include "platform/pool/thread_pool.hpp"

namespace platform {

namespace pipeline_detail {

template <class In, class Stage>
using StageOut = typename std::invoke_result_t<Stage&, In&&>::value_type;

// next() as the pipeline's input, stopping it at the end of the input or once a stage has failed.
template <class Item, class Next>
auto next_filter(FirstErrorSlot& error, Next& next) {
  return tbb::make_filter<void, std::optional<Item>>(
      tbb::filter_mode::serial_in_order,
      [&error, &next](tbb::flow_control& control) -> std::optional<Item> {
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
      });
}

// A stage whose result goes on to the next; an item is dropped once any stage has failed.
template <class In, class Stage>
auto stage_filter(tbb::filter_mode mode, FirstErrorSlot& error, Stage& stage) {
  using Out = StageOut<In, Stage>;
  return tbb::make_filter<std::optional<In>, std::optional<Out>>(
      mode, [&error, &stage](std::optional<In> in) -> std::optional<Out> {
        if (!in || error.failed()) return std::nullopt;
        Result<Out> out = stage(std::move(*in));
        if (!out) {
          error.offer(std::move(out.error()));
          return std::nullopt;
        }
        return std::move(*out);
      });
}

template <class In, class Take>
auto take_filter(FirstErrorSlot& error, Take& take) {
  return tbb::make_filter<std::optional<In>, void>(
      tbb::filter_mode::serial_in_order, [&error, &take](std::optional<In> in) {
        if (!in || error.failed()) return;
        if (Result<> taken = take(std::move(*in)); !taken) error.offer(std::move(taken.error()));
      });
}

// Runs next's filter followed by those that stages(error) makes on the pool's threads.
template <class Item, class Next, class Stages>
Result<> run_filters(ThreadPool& pool, std::size_t max_in_flight, Next& next, Stages&& stages) {
  FirstErrorSlot error;
  pool.execute([&] {
    tbb::parallel_pipeline(max_in_flight < 1 ? 1 : max_in_flight,
                           next_filter<Item>(error, next) & stages(error));
  });
  if (error.stored()) return fail(std::move(*error.stored()));
  return {};
}

}  // namespace pipeline_detail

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
  using namespace pipeline_detail;
  return run_filters<Item>(pool, max_in_flight, next, [&](FirstErrorSlot& error) {
    return stage_filter<Item>(tbb::filter_mode::parallel, error, work) &
           take_filter<StageOut<Item, Work>>(error, take);
  });
}

// The same with a second parallel stage, for work that can be cut only in the items' order:
// work(Item&&) -> Result<A> runs on any thread, relay(A&&) -> Result<B> one at a time in the
// items' order, work2(B&&) -> Result<Out> on any thread, and take(Out&&) in order.
template <class Item, class Next, class Work, class Relay, class Work2, class Take>
Result<> run_ordered_pipeline(ThreadPool& pool, std::size_t max_in_flight, Next&& next, Work&& work,
                              Relay&& relay, Work2&& work2, Take&& take) {
  using namespace pipeline_detail;
  using A = StageOut<Item, Work>;
  using B = StageOut<A, Relay>;
  return run_filters<Item>(pool, max_in_flight, next, [&](FirstErrorSlot& error) {
    return stage_filter<Item>(tbb::filter_mode::parallel, error, work) &
           stage_filter<A>(tbb::filter_mode::serial_in_order, error, relay) &
           stage_filter<B>(tbb::filter_mode::parallel, error, work2) &
           take_filter<StageOut<B, Work2>>(error, take);
  });
}

// The same over items kept by the pipeline and refilled in place, so that the buffers an item
// holds serve the items after it: fill(Item&) -> Result<bool> is called on one thread at a time
// with an item as its last take() left it (or a new one) and fills it with the next item, false
// ending the input; work(Item&) -> Result<> runs on any thread; take(Item&) -> Result<> is called
// one at a time in the items' order. No more items are made than were ever in flight at once.
template <class Item, class Fill, class Work, class Take>
Result<> run_ordered_in_place(ThreadPool& pool, std::size_t max_in_flight, Fill&& fill, Work&& work,
                              Take&& take) {
  // Aligned so that neighbouring items, filled and worked on by different threads, share no
  // cache line.
  struct alignas(64) Slot {
    Item item;
    std::atomic<bool> busy{false};  // between fill() and the end of take()
  };
  std::vector<Slot> slots(max_in_flight < 1 ? 1 : max_in_flight);
  return run_ordered_pipeline<Slot*>(
      pool, slots.size(),
      [&]() -> Result<std::optional<Slot*>> {
        // Called only while fewer items than slots are in flight, so a slot is free; the first
        // free one is taken, so that slots hold buffers only as far as items were in flight.
        Slot* slot = slots.data();
        while (slot->busy.load(std::memory_order_acquire)) {
          slot = slot + 1 == slots.data() + slots.size() ? slots.data() : slot + 1;
        }
        Result<bool> more = fill(slot->item);
        if (!more) return fail(std::move(more.error()));
        if (!*more) return std::optional<Slot*>();
        slot->busy.store(true, std::memory_order_relaxed);
        return std::optional<Slot*>(slot);
      },
      [&](Slot* slot) -> Result<Slot*> {
        if (Result<> done = work(slot->item); !done) {
          return fail(std::move(done.error()));
        }
        return slot;
      },
      [&](Slot* slot) -> Result<> {
        Result<> taken = take(slot->item);
        slot->busy.store(false, std::memory_order_release);
        return taken;
      });
}

// The same for the items 0 .. n-1: produce(i) -> Result<Out> in parallel, then the stages that
// follow work in either form above (take, or relay, work2 and take).
template <class Produce, class... Stages>
Result<> run_ordered_indexes(ThreadPool& pool, std::size_t n, std::size_t max_in_flight,
                             Produce&& produce, Stages&&... stages) {
  std::size_t next = 0;
  return run_ordered_pipeline<std::size_t>(
      pool, max_in_flight,
      [&]() -> Result<std::optional<std::size_t>> {
        if (next == n) return std::optional<std::size_t>();
        return std::optional<std::size_t>(next++);
      },
      [&](std::size_t i) { return produce(i); }, std::forward<Stages>(stages)...);
}

}  // namespace platform

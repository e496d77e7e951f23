// Duplicate detection among the reads that share a start position.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/error/error.hpp"
#include "velkin/src/input/aligned_read.hpp"

namespace velkin {

// Two reads with equal keys at one start are duplicates; only the first is counted.
struct DupKey {
  std::uint32_t start = 0;    // read start
  std::int32_t far_end = 0;   // mate start (when known and tlen < 0) or read start, plus |tlen|
  std::int32_t mate_tid = 0;  // -1 when none
  std::uint8_t reverse = 0;   // 1 on the reverse strand
  friend bool operator==(const DupKey&, const DupKey&) = default;
};

// The key of `read`, a read with a position (pos >= 0); fails on a mate reference or (for a
// negative tlen) a mate position below -1.
platform::Result<DupKey> make_dup_key(const AlignedRead& read);

// The keys seen at one start position. Emptying keeps the capacity, so a chunk allocates only
// while the largest pile of reads at one start grows.
class SeenAtStart {
 public:
  SeenAtStart();

  // Records `key` at `start` and returns true, or returns false when the key was already seen
  // at this start. A new start forgets the keys of the previous one.
  bool insert(const DupKey& key);

 private:
  struct Slot {
    DupKey key;
    std::uint32_t generation = 0;  // the slot is in use when equal to generation_
  };
  void clear();
  void grow();
  std::size_t hash(const DupKey& key) const;
  std::size_t probe(const DupKey& key) const;

  std::array<std::uint64_t, 4> seed_;  // the process's hash key, copied for the hot loop
  bool has_start_ = false;
  std::uint32_t start_ = 0;
  std::uint32_t generation_ = 1;
  std::size_t size_ = 0;
  std::vector<Slot> slots_;  // open addressing, power-of-two size
};

}  // namespace velkin

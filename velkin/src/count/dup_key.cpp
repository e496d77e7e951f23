#include "velkin/src/count/dup_key.hpp"

#include "velkin/src/count/fragment.hpp"

namespace velkin {

platform::Result<DupKey> make_dup_key(const bam1_core_t& record, std::uint32_t start) {
  if (record.mtid < -1)
    return platform::fail("invalid mate reference sequence ID: {}", record.mtid);
  const auto tlen = static_cast<std::int32_t>(record.isize);
  std::uint32_t from = start;
  if (tlen < 0) {
    if (record.mpos < -1) return platform::fail("invalid mate position: {}", record.mpos);
    if (record.mpos != -1) from = static_cast<std::uint32_t>(record.mpos);
  }
  // The key only has to be equal for equal reads; wrapping keeps it defined for any input.
  return DupKey{
      .start = start,
      .far_end = static_cast<std::int32_t>(from + abs_tlen(tlen)),
      .mate_tid = static_cast<std::int32_t>(record.mtid),
      .reverse = static_cast<std::uint8_t>((record.flag & BAM_FREVERSE) != 0 ? 1 : 0),
  };
}

namespace {

std::size_t hash_key(const DupKey& key) {
  std::uint64_t h = key.start;
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(key.far_end);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(key.mate_tid);
  h = h * 0x9E3779B97F4A7C15ull ^ key.reverse;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

void SeenAtStart::clear() {
  size_ = 0;
  if (++generation_ == 0) {
    // After 2^32 clears the stamps repeat: wipe them once.
    for (Slot& slot : slots_) slot.generation = 0;
    generation_ = 1;
  }
}

std::size_t SeenAtStart::probe(const DupKey& key) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_key(key) & mask;
  while (slots_[i].generation == generation_ && !(slots_[i].key == key)) i = (i + 1) & mask;
  return i;
}

void SeenAtStart::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  const std::uint32_t live = generation_;
  generation_ = 1;
  for (const Slot& slot : old) {
    if (slot.generation == live) slots_[probe(slot.key)] = Slot{slot.key, generation_};
  }
}

bool SeenAtStart::insert(const DupKey& key) {
  if (!has_start_ || start_ != key.start) {
    if (has_start_ && size_ > 0) clear();
    has_start_ = true;
    start_ = key.start;
  }
  if ((size_ + 1) * 2 > slots_.size()) grow();
  const std::size_t i = probe(key);
  if (slots_[i].generation == generation_) return false;
  slots_[i] = Slot{key, generation_};
  ++size_;
  return true;
}

}  // namespace velkin

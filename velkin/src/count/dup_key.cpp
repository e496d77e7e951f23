#include "velkin/src/count/dup_key.hpp"

#include <random>

#include "velkin/src/count/fragment.hpp"

namespace velkin {

platform::Result<DupKey> make_dup_key(const AlignedRead& read) {
  if (read.mate_tid < -1) {
    return platform::fail("invalid mate reference sequence ID: {}", read.mate_tid);
  }
  const auto start = static_cast<std::uint32_t>(static_cast<std::int32_t>(read.pos));
  std::uint32_t from = start;
  if (read.tlen < 0) {
    if (read.mate_pos < -1) return platform::fail("invalid mate position: {}", read.mate_pos);
    if (read.mate_pos != -1) from = static_cast<std::uint32_t>(read.mate_pos);
  }
  // The key only has to be equal for equal reads; wrapping keeps it defined for any input.
  return DupKey{
      .start = start,
      .far_end = static_cast<std::int32_t>(from + abs_tlen(read.tlen)),
      .mate_tid = read.mate_tid,
      .reverse = static_cast<std::uint8_t>((read.flag & sam_flag::reverse) != 0 ? 1 : 0),
  };
}

namespace {

// The 128-bit product of a and b folded to 64 bits: every bit of either factor reaches the
// middle of the product, and the fold brings the high half down to the low bits a mask keeps.
std::uint64_t mum(std::uint64_t a, std::uint64_t b) {
  const auto product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The keys come from whoever made the BAM file, and template lengths and mate fields are theirs
// to choose: under a fixed hash, reads picked to share one slot make every insert walk past all
// the keys before it (the time grows with the square of the reads at one start). The hash is
// therefore keyed with words drawn once per process, which the file cannot know. Drawn once, not
// per table: a run over many small references makes one table per chunk.
const std::array<std::uint64_t, 4>& process_seed() {
  static const std::array<std::uint64_t, 4> seed = [] {
    std::random_device device;
    std::array<std::uint64_t, 4> words{};
    for (std::uint64_t& word : words) word = std::uint64_t{device()} << 32 | device();
    return words;
  }();
  return seed;
}

}  // namespace

SeenAtStart::SeenAtStart() : seed_(process_seed()) {}

std::size_t SeenAtStart::hash(const DupKey& key) const {
  const std::uint64_t ends = std::uint64_t{static_cast<std::uint32_t>(key.far_end)} << 32 |
                             static_cast<std::uint32_t>(key.mate_tid);
  const std::uint64_t start_strand = std::uint64_t{key.start} << 1 | key.reverse;
  // Two rounds, so that no bit of the result is a plain function of a few bits of the key.
  return static_cast<std::size_t>(
      mum(mum(ends ^ seed_[0], start_strand ^ seed_[1]) ^ seed_[2], seed_[3]));
}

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
  std::size_t i = hash(key) & mask;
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

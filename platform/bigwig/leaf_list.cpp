#include "platform/bigwig/leaf_list.hpp"

namespace platform::bigwig {

// A block starts either in the chromosome of the block before it, after that block's end, or at
// a base of a later chromosome. The differences wrap around 2^32, so that any block is kept
// exactly.
void LeafList::add(const Leaf& leaf) {
  if (pieces_.empty() || kPieceBytes - pieces_.back().size() < kMostLeafBytes) {
    pieces_.emplace_back().reserve(kPieceBytes);
  }
  const std::uint32_t base = leaf.chrom == last_.chrom ? last_.end : 0;
  number(leaf.chrom - last_.chrom);
  number(leaf.start - base);
  number(leaf.end - leaf.start);
  number(leaf.size);
  last_ = leaf;
  ++count_;
}

void LeafList::number(std::uint32_t value) {
  std::vector<std::uint8_t>& piece = pieces_.back();
  while (value >= 0x80) {
    piece.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  piece.push_back(static_cast<std::uint8_t>(value));
}

LeafList::Leaf LeafList::Reader::next() {
  if (at_ == list_.pieces_[piece_].size()) {
    ++piece_;
    at_ = 0;
  }
  Leaf leaf;
  leaf.chrom = last_.chrom + number();
  const std::uint32_t base = leaf.chrom == last_.chrom ? last_.end : 0;
  leaf.start = base + number();
  leaf.end = leaf.start + number();
  leaf.size = number();
  last_ = leaf;
  return leaf;
}

std::uint32_t LeafList::Reader::number() {
  const std::vector<std::uint8_t>& piece = list_.pieces_[piece_];
  std::uint32_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = piece[at_++];
    value |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return value;
  }
}

}  // namespace platform::bigwig

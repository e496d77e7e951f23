// The blocks that an R-tree of a bigWig file lists, gathered while the blocks are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::bigwig {

// The blocks of one R-tree in file order, each within one chromosome and each right after the one
// before it in the file, so that a block's offset follows from the sizes before it.
//
// A file of many short chromosomes lists a block per chromosome and zoom level, so the blocks are
// kept as differences from the block before (chromosome, gap, length and size as variable-length
// numbers: about 6 bytes a block rather than 16), in pieces that grow without moving.
class LeafList {
 public:
  struct Leaf {
    std::uint32_t chrom = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t size = 0;  // bytes in the file
  };

  void add(const Leaf& leaf);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Reads the blocks of a list, which must not change meanwhile, in order.
  class Reader {
   public:
    explicit Reader(const LeafList& list) : list_(list) {}
    // The next block; called at most size() times.
    Leaf next();

   private:
    std::uint32_t number();

    const LeafList& list_;
    std::size_t piece_ = 0;
    std::size_t at_ = 0;
    Leaf last_;
  };

 private:
  static constexpr std::size_t kPieceBytes = 4096;
  static constexpr std::size_t kMostLeafBytes = 20;  // four numbers of at most 5 bytes

  void number(std::uint32_t value);

  std::vector<std::vector<std::uint8_t>> pieces_;  // a block never spans two
  std::size_t count_ = 0;
  Leaf last_;  // the block added last, which the next is told against
};

}  // namespace platform::bigwig

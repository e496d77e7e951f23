// The bytes of the tree nodes that a walk of a bigWig tree has read.
//
// In a well-formed file every node lies after the node that points to it, and no two nodes share a
// byte. A damaged file whose nodes point backwards, repeat or overlap would let a walk read the
// same bytes again and again, collecting their items each time, until memory runs out. A walk
// refuses a node that starts before the end of its parent, and one whose bytes are taken here
// already, so what it reads, and what it keeps, is bounded by the size of the file.
#pragma once

#include <cstdint>
#include <map>

namespace platform::bigwig {

class NodeSpans {
 public:
  // Takes the bytes [begin, end) of a node; false, taking nothing, when one of them belongs to a
  // node taken before.
  bool take(std::uint64_t begin, std::uint64_t end);

 private:
  std::map<std::uint64_t, std::uint64_t> taken_;  // begin -> end
};

}  // namespace platform::bigwig

#include "platform/bigwig/reader.hpp"

namespace platform::bigwig {

struct Reader::State {
  std::vector<ChromInfo> chroms;
};

Reader::Reader(std::unique_ptr<State> state) : state_(std::move(state)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

Result<Reader> Reader::open(const std::string&) { return fail("NotABigWig"); }

const std::vector<ChromInfo>& Reader::chroms() const { return state_->chroms; }

Result<> Reader::values(std::string_view, std::uint32_t, std::uint32_t, std::span<float>) {
  return fail("NotABigWig");
}

}  // namespace platform::bigwig

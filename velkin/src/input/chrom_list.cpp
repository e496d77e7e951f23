#include "velkin/src/input/chrom_list.hpp"

#include <cerrno>
#include <string_view>
#include <unordered_set>

#include <htslib/bgzf.h>

#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"
#include "velkin/src/input/bam_file.hpp"

namespace velkin {
namespace {

struct HeaderDestroyer {
  void operator()(sam_hdr_t* header) const { sam_hdr_destroy(header); }
};

// Whether a reference name can stand in a track: UTF-8 text without spaces or control characters.
// A tab or line break would split the name's bedGraph lines into others, and bytes that are not
// UTF-8 would give a track name that no record's reference matches.
bool is_track_name(std::string_view name) {
  if (!platform::is_valid_utf8(name)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte <= ' ' || byte == 0x7F) return false;
    // C2 80 to C2 9F encode the C1 controls U+0080 to U+009F.
    if (byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return false;
  }
  return true;
}

// The header's references in header order, lengths cut to their low 32 bits. Fails, naming the
// first such reference, when a name is not UTF-8 text or holds a space or a control character,
// or is the name of an earlier reference: a track has one run of lines per name, and two
// references of one name would give overlapping ones.
platform::Result<ChromList> chrom_list(const sam_hdr_t& header) {
  ChromList chroms;
  const auto count = static_cast<std::size_t>(std::max(header.n_targets, 0));
  chroms.reserve(count);
  std::unordered_set<std::string_view> names;
  names.reserve(count);
  for (int tid = 0; tid < header.n_targets; ++tid) {
    const std::string_view name = header.target_name[tid];
    if (!is_track_name(name)) {
      return platform::fail(
          "invalid reference name {} in the BAM header: a name must be UTF-8 text without spaces "
          "or control characters",
          platform::debug_quote_path(name));
    }
    if (!names.insert(name).second) {
      return platform::fail(
          "reference name {} appears twice in the BAM header: every reference needs a name of "
          "its own",
          platform::debug_quote_path(name));
    }
    chroms.push_back(ChromEntry{
        .name = std::string(name),
        .length = static_cast<std::uint32_t>(sam_hdr_tid2len(&header, tid)),
    });
  }
  return chroms;
}

}  // namespace

platform::Result<ChromList> read_chrom_list(const std::string& bam_path) {
  if (auto index = check_index_readable(bam_path); !index) {
    return platform::fail(std::move(index.error()).context(opening_bam(bam_path)));
  }
  auto file = open_bam_file(bam_path);
  if (!file) return platform::fail(std::move(file.error()).context(opening_bam(bam_path)));
  errno = 0;
  const std::unique_ptr<sam_hdr_t, HeaderDestroyer> header(sam_hdr_read(file->get()));
  if (!header) {
    const BGZF* bgzf = (*file)->fp.bgzf;
    if (bgzf != nullptr && bgzf->errcode != 0) return platform::fail(bgzf_failure(bgzf));
    return platform::fail("invalid BAM header");
  }
  return chrom_list(*header);
}

}  // namespace velkin

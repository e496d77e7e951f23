#include "velkin/src/input/index_check.hpp"

#include <sys/stat.h>

#include <cerrno>

#include <htslib/bgzf.h>

#include "platform/text/utf8.hpp"
#include "velkin/src/input/bam_file.hpp"
#include "velkin/src/input/indexed_bam.hpp"

namespace velkin {

platform::Result<std::optional<std::string>> check_index_matches(const BaiIndex& index,
                                                                 const ChromList& chroms,
                                                                 const std::string& bam_path) {
  const std::size_t listed = index.references.size();
  if (listed != chroms.size()) {
    return platform::fail(
        "index {} does not belong to this BAM file: it lists {} reference sequences, the header {}",
        platform::lossy_utf8(bam_path + ".bai"), listed, chroms.size());
  }
  auto bam = IndexedBam::open(bam_path, index);
  if (!bam) return platform::fail(std::move(bam.error()).context(opening_bam(bam_path)));
  errno = 0;
  const int eof_block = bgzf_check_EOF(bam->file_->fp.bgzf);
  struct stat status;
  if (eof_block < 0 || eof_block > 1 || ::stat(bam_path.c_str(), &status) != 0) {
    return platform::fail(platform::Error::last_os().context(opening_bam(bam_path)));
  }
  const bool has_eof_block = eof_block == 1;
  const IndexFaultAt found = find_index_fault(index, static_cast<std::uint64_t>(status.st_size));
  const std::string_view name =
      found.tid < chroms.size() ? std::string_view(chroms[found.tid].name) : std::string_view();
  switch (found.fault) {
    case IndexFault::none:
      break;
    case IndexFault::past_end:
      // A writer ends every BAM file with the end-of-file block: without it, the file is most
      // likely cut short, and the index lists what was cut off.
      if (!has_eof_block) {
        return platform::fail("BAM file {} is truncated: its index lists records past its end",
                              bam->shown_);
      }
      return platform::fail(bam->index_mismatch("it lists records past the end of the file"));
    case IndexFault::reversed_chunk:
      return platform::fail(bam->index_mismatch(
          fmt::format("it lists a chunk of {} that ends before it begins", name)));
    case IndexFault::linear_past_chunks:
      return platform::fail(bam->index_mismatch(
          fmt::format("its linear index for {} points past the records it lists", name)));
    case IndexFault::linear_out_of_order: {
      // So does the index of an unsorted file that an indexer took as sorted: its records,
      // read from the reference's first chunk on, tell. A failure to seek there leaves the
      // fault found.
      const BaiReference& reference = index.references[found.tid];
      if (bam->seek(reference.first_offset)) {
        if (auto sorted = bam->look_for_disorder(reference.last_offset); !sorted) {
          return platform::fail(std::move(sorted.error()));
        }
      }
      return platform::fail(
          bam->index_mismatch(fmt::format("its linear index for {} goes backwards", name)));
    }
  }
  if (has_eof_block) return std::nullopt;
  return fmt::format("Warning: BAM file {} has no end-of-file marker: it may be truncated\n",
                     bam->shown_);
}

}  // namespace velkin

// The BAI index held against the BAM file before any query.
#pragma once

#include <optional>
#include <string>

#include "platform/error/error.hpp"
#include "velkin/src/input/bai_index.hpp"
#include "velkin/src/input/chrom_list.hpp"

namespace velkin {

// The index must list as many references as the header's `chroms` (else it belongs to another
// file and its queries would silently find nothing), and nothing find_index_fault finds. A chunk
// past the end of a file without the BGZF end-of-file block means the file was cut short; with
// the block, that the index is another file's. Errors carry no context: each names the BAM file
// or the index. Gives the warning line (with its line feed) for a file without the end-of-file
// block, which may be cut short where no chunk shows it, or nothing.
platform::Result<std::optional<std::string>> check_index_matches(const BaiIndex& index,
                                                                 const ChromList& chroms,
                                                                 const std::string& bam_path);

}  // namespace velkin

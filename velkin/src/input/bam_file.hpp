// The BAM file through htslib, for the readers of this folder only: opening and checking it, its
// record buffers, and its failures as error values. No header outside input/ includes this one,
// so that the rest of the program never sees htslib's types.
#pragma once

#include <memory>
#include <string>

#include <htslib/sam.h>

#include "platform/error/error.hpp"
#include "velkin/src/input/aligned_read.hpp"
#include "velkin/src/input/indexed_bam.hpp"

namespace velkin {

using BamFile = std::unique_ptr<htsFile, HtsFileCloser>;

// Whether `path` can be opened for reading; the operating system's error when not.
platform::Result<> check_readable(const std::string& path);

// Whether "{bam}.bai", or "{bam}.csi" when the .bai file does not exist, can be read.
platform::Result<> check_index_readable(const std::string& bam_path);

// Opens the file and checks that it is a BGZF-compressed BAM file. Errors carry no context.
platform::Result<BamFile> open_bam_file(const std::string& bam_path);

// "opening BAM {path}", the context of a failure to open the file.
std::string opening_bam(const std::string& bam_path);

// One reusable record buffer.
platform::Result<BamRecord> new_bam_record();

// The failure of a BGZF stream after a read came up short: the decoder's error when it has one,
// else a record or header cut off by the end of the file.
platform::Error bgzf_failure(const BGZF* bgzf);

// The failure of a read that gave `ret` below -1, or of a record read whole whose reference or
// position lies below -1: such a record must fail, not end a query as another reference would.
platform::Error bad_record(int ret, const bam1_t& record, const BGZF* bgzf);

// The fields of `record` that counting uses.
AlignedRead aligned_read(const bam1_t& record);

}  // namespace velkin

// Score files: opened once up front for their chromosome tables, opened again by every pool thread
// for its own readers, and their sample labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/bigwig/reader.hpp"
#include "platform/container/text_map.hpp"
#include "platform/error/error.hpp"

namespace orsimo {

// Chromosome name, as the bigWig file spells it, to its length.
using ChromLengths = platform::TextMap<std::uint32_t>;

struct ScoreFile {
  std::string path;
  ChromLengths chrom_lengths;
};

// Opens one score file as a bigWig reader. The error names the file: "Opening {}" over "opening
// bigwig {}" over the reader's own error (which carries the system's error). A file that opens but
// is not a readable bigWig file first writes "Error when opening: {quoted path}" to standard error.
platform::Result<platform::bigwig::Reader> open_score_reader(const std::string& path);

// Opens every score file in order, keeps its chromosome table and closes it again.
platform::Result<std::vector<ScoreFile>> open_score_files(const std::vector<std::string>& paths);

// The --samplesLabel values when there is one per score file, else the file stems.
std::vector<std::string> make_sample_labels(
    const std::optional<std::vector<std::string>>& samples_label,
    const std::vector<ScoreFile>& score_files);

}  // namespace orsimo

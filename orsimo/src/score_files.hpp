// Score files: opened once up front for their chromosome tables, and their sample labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/error/error.hpp"

namespace orsimo {

struct ScoreFile {
  std::string path;
  std::unordered_map<std::string, std::uint32_t> chrom_lengths;
};

// Opens every score file in order, keeps its chromosome table and closes it again.
platform::Result<std::vector<ScoreFile>> open_score_files(const std::vector<std::string>& paths);

// The --samplesLabel values when there is one per score file, else the file stems.
std::vector<std::string> make_sample_labels(
    const std::optional<std::vector<std::string>>& samples_label,
    const std::vector<ScoreFile>& score_files);

}  // namespace orsimo

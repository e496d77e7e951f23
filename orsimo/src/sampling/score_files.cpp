#include "orsimo/src/sampling/score_files.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "orsimo/src/path_names.hpp"
#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"

namespace orsimo {
namespace {

// The line a score file that opens but cannot be read as bigWig gets on standard error, at once
// and whatever --quiet says. One write, so that lines of pool threads opening their own readers
// never interleave; a failure to write it is not the run's failure.
void write_unreadable_line(const std::string& path) {
  const std::string line = "Error when opening: " + platform::debug_quote_path(path) + "\n";
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

// Opens one score file for its chromosome table; the reader is closed on return.
platform::Result<ScoreFile> open_score_file(const std::string& path) {
  auto reader = open_score_reader(path);
  if (!reader) return platform::fail(std::move(reader.error()));
  ScoreFile file{path, {}};
  file.chrom_lengths.reserve(reader->chroms().size());
  // A name listed twice keeps its later length.
  for (const auto& chrom : reader->chroms()) file.chrom_lengths[chrom.name] = chrom.length;
  return file;
}

}  // namespace

platform::Result<platform::bigwig::Reader> open_score_reader(const std::string& path) {
  auto reader = platform::bigwig::Reader::open(path);
  if (!reader) {
    if (reader.error().file_opened) write_unreadable_line(path);
    const std::string path_text = platform::lossy_utf8(path);
    return platform::fail(std::move(reader.error().error)
                              .context(fmt::format("opening bigwig {}", path_text))
                              .context(fmt::format("Opening {}", path_text)));
  }
  return std::move(*reader);
}

platform::Result<std::vector<ScoreFile>> open_score_files(const std::vector<std::string>& paths) {
  std::vector<ScoreFile> files;
  files.reserve(paths.size());
  for (const std::string& path : paths) {
    auto file = open_score_file(path);
    if (!file) return platform::fail(std::move(file.error()));
    files.push_back(std::move(*file));
  }
  return files;
}

std::vector<std::string> make_sample_labels(
    const std::optional<std::vector<std::string>>& samples_label,
    const std::vector<ScoreFile>& score_files) {
  if (samples_label && samples_label->size() == score_files.size()) return *samples_label;
  std::vector<std::string> labels;
  labels.reserve(score_files.size());
  for (const ScoreFile& file : score_files) {
    const auto stem = path_file_stem(file.path);
    labels.push_back(stem ? platform::lossy_utf8(*stem) : std::string("sample"));
  }
  return labels;
}

}  // namespace orsimo

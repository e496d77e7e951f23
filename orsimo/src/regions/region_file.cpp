/*
 * Opens BED and GTF region files, adds each file's group label, and recognises '#' label lines;
 * the readers call open_region_file once per file before looping over its lines.
 */
#include "orsimo/src/regions/region_file.hpp"

#include "orsimo/src/path_names.hpp"
#include "platform/text/fields.hpp"
#include "platform/text/utf8.hpp"

namespace orsimo {
namespace {

std::string region_file_label(std::string_view path, bool single_file, bool groups_empty) {
  // "genes" is used only for a lone file when no label exists yet; otherwise the file stem is
  // used, or "group" when there is no stem or it is not valid UTF-8.
  if (single_file && groups_empty) return "genes";
  const auto stem = path_file_stem(path);
  if (!stem || !platform::is_valid_utf8(*stem)) return "group";
  return std::string(*stem);
}

}  // namespace

platform::Result<platform::LineReader> open_region_file(const std::string& path,
                                                        std::string_view kind, bool single_file,
                                                        std::vector<std::string>& groups) {
  std::string label = region_file_label(path, single_file, groups.empty());
  auto reader = platform::LineReader::open(path);
  if (!reader) {
    return platform::fail(
        std::move(reader.error())
            .context(fmt::format("opening {} {}", kind, platform::lossy_utf8(path))));
  }
  // The label is pushed only after a successful open, so a failed file leaves `groups` unchanged.
  groups.push_back(std::move(label));
  return reader;
}

std::optional<std::string_view> comment_label(std::string_view line) {
  if (!line.starts_with('#')) return std::nullopt;
  // A bare "#" or "#   " gives an empty label.
  return platform::trim_white_space(line.substr(1));
}

}  // namespace orsimo

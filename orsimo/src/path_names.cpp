/*
 * Finds the last normal component of a path and splits it into stem and extension. path_file_name
 * scans the slash-separated parts, and the stem and extension functions both reuse it and cut the
 * name at its last dot.
 */
#include "orsimo/src/path_names.hpp"

namespace orsimo {
namespace {

struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;
};

NameParts split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot belongs to the name: ".gtf" is its own stem with no extension, while "a." gives
  // the stem "a" and an empty extension.
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::optional<std::string_view> path_file_name(std::string_view path) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  // Using <= lets the loop also take the part after the last slash. For "a/b/" the parts are "a",
  // "b" and "", so last stays "b".
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    // A "." names the current directory only at the very start of a relative path; elsewhere
    // it adds nothing to the path.
    if (!part.empty() && (part != "." || start == 0)) last = part;
    start = slash + 1;
  }
  // "." is kept only as a leading part, so "." or "./" end here with nothing; "a/.." also gives
  // nothing.
  if (!last || *last == "." || *last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> path_file_stem(std::string_view path) {
  const auto name = path_file_name(path);
  if (!name) return std::nullopt;
  return split_name(*name).stem;
}

std::optional<std::string_view> path_extension(std::string_view path) {
  const auto name = path_file_name(path);
  if (!name) return std::nullopt;
  return split_name(*name).extension;
}

}  // namespace orsimo

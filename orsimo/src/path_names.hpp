// The parts of a path's last component that name things: region-file groups, sample labels and the
// GTF/BED choice all derive from them.
#pragma once

#include <optional>
#include <string_view>

namespace orsimo {

// The last normal component of `path`: trailing separators and "." components are ignored, so
// "a/b.bed/." names "b.bed"; nothing for "", "/", "." or a path ending in "..".
std::optional<std::string_view> path_file_name(std::string_view path);

// The file name up to its last '.'; a name without '.', or whose only '.' is its first byte, is
// its own stem.
std::optional<std::string_view> path_file_stem(std::string_view path);

// The text after the file name's last '.', possibly empty ("a."); nothing for a name without '.'
// or whose only '.' is its first byte (".gtf").
std::optional<std::string_view> path_extension(std::string_view path);

}  // namespace orsimo

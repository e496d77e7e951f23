#include "platform/fs/same_file.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "platform/fs/write_target.hpp"
#include "platform/text/utf8.hpp"

namespace platform {

namespace {

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

// What a path names for the comparison: an existing regular file, the place a new file would be
// created at, or nothing that writing could destroy.
using Identity = std::variant<std::monostate, FileId, std::string>;

std::optional<FileId> existing_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

Identity output_identity(const std::string& path) {
  if (auto id = existing_file(path)) return *id;
  auto target = find_write_target(path);
  if (!target || target->kind == WriteTarget::Kind::direct) return std::monostate{};
  // The existing folders resolved, the rest of the path spelled out plainly; a bare name is taken
  // from the working folder first, or it would stay bare.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(target->path, error);
  if (error) return std::monostate{};
  const auto place = std::filesystem::weakly_canonical(absolute, error);
  return (error ? absolute.lexically_normal() : place).string();
}

}  // namespace

Result<> check_outputs_apart(std::span<const std::string> inputs,
                             std::span<const std::string> outputs) {
  std::vector<std::optional<FileId>> input_ids;
  input_ids.reserve(inputs.size());
  for (const std::string& input : inputs) input_ids.push_back(existing_file(input));
  std::vector<Identity> output_ids;
  output_ids.reserve(outputs.size());
  for (const std::string& output : outputs) output_ids.push_back(output_identity(output));

  for (std::size_t o = 0; o < outputs.size(); ++o) {
    const auto* id = std::get_if<FileId>(&output_ids[o]);
    for (std::size_t i = 0; id != nullptr && i < inputs.size(); ++i) {
      if (input_ids[i] == *id) {
        return fail("output file {} is the same file as input file {}", lossy_utf8(outputs[o]),
                    lossy_utf8(inputs[i]));
      }
    }
    for (std::size_t earlier = 0; earlier < o; ++earlier) {
      if (!std::holds_alternative<std::monostate>(output_ids[o]) &&
          output_ids[earlier] == output_ids[o]) {
        return fail("output files {} and {} are the same file", lossy_utf8(outputs[earlier]),
                    lossy_utf8(outputs[o]));
      }
    }
  }
  return {};
}

}  // namespace platform

/*
 * Lookup and insertion over a Matches' entries, which are kept in a vector and searched linearly
 * by id, plus storage of the chosen subcommand's own matches.
 */
#include "platform/cli/matches.hpp"

namespace platform::cli {

bool Matches::given(std::string_view id) const {
  const Entry* entry = find(id);
  return entry != nullptr && entry->source == Source::command_line;
}

const Matches::Entry* Matches::find(std::string_view id) const {
  for (const Entry& entry : entries_) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// A repeated id returns its existing entry unchanged, so the source stays as first set and later
// values append to the same list.
Matches::Entry& Matches::start(std::string_view id, Source source) {
  for (Entry& entry : entries_) {
    if (entry.id == id) return entry;
  }
  entries_.push_back(Entry{std::string(id), source, {}});
  return entries_.back();
}

void Matches::set_subcommand(std::string name, Matches matches) {
  subcommand_name_ = std::move(name);
  subcommand_ = std::make_shared<const Matches>(std::move(matches));
}

}  // namespace platform::cli

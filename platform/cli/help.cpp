/*
 * Lays out help and usage text for a Command in 100 columns. Option and subcommand rows share one
 * rule: help text starts in a column set by the longest entry, unless any entry's help is too wide
 * there, in which case every help text moves to its own line under a ten-blank indent. Help is
 * word-wrapped greedily, with width counted in UTF-8 code points. Usage comes in two forms: the
 * full one for help, and one listing the required and actually used options for error reports.
 */
#include "platform/cli/help.hpp"

#include <algorithm>

#include "platform/cli/command.hpp"
#include "platform/text/debug_quote.hpp"

namespace platform::cli {
namespace {

// Help lines are laid out for this many columns, as on a terminal of ordinary width.
constexpr std::size_t kWidth = 100;
constexpr std::size_t kTab = 2;
constexpr std::size_t kShortSize = 4;  // "-x, " or its four blanks
constexpr std::string_view kNextLineIndent = "          ";

// Counts every byte that is not a UTF-8 continuation byte, so a two-byte character counts as one
// column.
std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

StyledText suffix(const Arg& arg) {
  StyledText out;
  if (!arg.takes_value()) return out;
  const std::string name = "<" + value_name(arg) + ">";
  // With value name FILE: a list option with min_values 0 shows " [<FILE>...]", other list options
  // " <FILE>...", single options " <FILE>".
  if (arg.multiple_values() && arg.min_values == 0) {
    out.add(" [" + name + "...]");
  } else if (arg.multiple_values()) {
    out.add(" " + name + "...");
  } else {
    out.add(" " + name);
  }
  return out;
}

std::string default_shown(const std::string& text) {
  const bool has_space = std::any_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
  // A default holding any whitespace is passed through debug_quote so its extent stays visible;
  // others are shown as typed.
  return has_space ? debug_quote(text) : text;
}

// The bracketed extras after an option's help: its default.
std::string spec_values(const Arg& arg) {
  if (!arg.takes_value() || !arg.default_text) return "";
  return "[default: " + default_shown(*arg.default_text) + "]";
}

std::string help_with_spec(const Arg& arg) {
  const std::string spec = spec_values(arg);
  if (arg.help.empty()) return spec;
  if (spec.empty()) return arg.help;
  return arg.help + " " + spec;
}

// Greedy word wrap at `width` columns; continuation lines start with `indent`.
std::string wrap(std::string_view text, std::size_t width, std::string_view indent) {
  std::string out;
  std::size_t line_width = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    const std::size_t w = display_width(word);
    // No word is ever split: one wider than the width stays whole on its line, and the first word
    // never starts with a break.
    if (start > 0) {
      // With width 10, after "aaaa bbbb" (width 9) the word "cc" needs 9 + 1 + 2 = 12 > 10, so it
      // starts a new indented line and the count restarts at 0, the indent not counted.
      if (line_width + 1 + w > width) {
        out += '\n';
        out += indent;
        line_width = 0;
      } else {
        out += ' ';
        ++line_width;
      }
    }
    out += word;
    line_width += w;
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

// Help moves to the next line only when the name column takes over 40% of the width and the help
// does not fit in the rest: with longest 40, taken is 44, so help over 56 columns wraps.
bool wraps(std::size_t help_width, std::size_t longest) {
  const std::size_t taken = longest + kTab * 2;
  return kWidth >= taken && static_cast<double>(taken) / static_cast<double>(kWidth) > 0.40 &&
         help_width > kWidth - taken;
}

StyledText option_lines(const std::vector<Arg>& args) {
  // The four columns of the short-name part are added to each usage form; 2 is the smallest width
  // used.
  std::size_t longest = 2;
  for (const Arg& arg : args) longest = std::max(longest, usage_form_text(arg).size() + kShortSize);
  // A single entry that does not fit switches the whole list to next-line layout, keeping all help
  // texts aligned alike.
  const bool next_line = std::any_of(args.begin(), args.end(), [&](const Arg& arg) {
    return wraps(display_width(arg.help) + display_width(spec_values(arg)), longest);
  });
  StyledText out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Arg& arg = args[i];
    if (i > 0) out.add("\n");
    out.add("  ");
    if (arg.short_name != '\0') {
      out.add(std::string("-") + arg.short_name, Style::literal);
      if (!arg.long_name.empty()) out.add(", ");
    } else {
      out.add("    ");
    }
    if (!arg.long_name.empty()) out.add("--" + arg.long_name, Style::literal);
    out.add(suffix(arg));
    const std::string help = help_with_spec(arg);
    if (help.empty()) continue;
    if (next_line) {
      out.add("\n").add(kNextLineIndent);
      out.add(wrap(help, kWidth - kNextLineIndent.size(), kNextLineIndent));
    } else {
      // The help column is longest plus two tabs; used counts the leading blanks, the short-name
      // part and the usage form. Example: longest 20 gives column 24; a usage form of 10 gives
      // used 16 and 8 blanks of padding.
      const std::size_t column = longest + kTab * 2;
      const std::size_t used = kTab + kShortSize + display_width(usage_form_text(arg));
      out.add(std::string(column - used, ' '));
      out.add(wrap(help, kWidth - column, std::string(column, ' ')));
    }
  }
  return out;
}

StyledText subcommand_lines(const Command& command) {
  struct Line {
    std::string name;
    std::string about;
  };
  std::vector<Line> lines;
  for (const Command& sub : command.subcommands()) lines.push_back({sub.name(), sub.about_text()});
  // The help subcommand is always listed last, after the declared ones.
  lines.push_back({"help", std::string(kHelpSubcommandAbout)});
  std::size_t longest = 2;
  for (const Line& line : lines) longest = std::max(longest, display_width(line.name));
  const bool next_line = std::any_of(lines.begin(), lines.end(), [&](const Line& line) {
    return wraps(display_width(line.about), longest);
  });
  StyledText out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.add("\n");
    out.add("  ").add(lines[i].name, Style::literal);
    if (lines[i].about.empty()) continue;
    if (next_line) {
      out.add("\n").add(kNextLineIndent);
      out.add(wrap(lines[i].about, kWidth - kNextLineIndent.size(), kNextLineIndent));
    } else {
      const std::size_t column = longest + kTab * 2;
      // Subtracting the leading blanks and the name makes every about text start at column longest
      // + 4.
      out.add(std::string(column - kTab - display_width(lines[i].name), ' '));
      out.add(wrap(lines[i].about, kWidth - column, std::string(column, ' ')));
    }
  }
  return out;
}

// Only declared options count here, so built-in help and version alone never add the tag.
bool needs_options_tag(const Command& command) {
  return std::any_of(command.declared_args().begin(), command.declared_args().end(),
                     [](const Arg& arg) { return !arg.required; });
}

}  // namespace

std::string value_name(const Arg& arg) {
  if (!arg.value_name.empty()) return arg.value_name;
  std::string out = arg.id;
  for (char& c : out) {
    // Without a value name the id is upper-cased in ASCII: id "output" shows as <OUTPUT>.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

StyledText usage_form(const Arg& arg) {
  StyledText out;
  if (!arg.long_name.empty()) {
    out.add("--" + arg.long_name, Style::literal);
  } else {
    out.add(std::string("-") + arg.short_name, Style::literal);
  }
  return out.add(suffix(arg));
}

std::string usage_form_text(const Arg& arg) {
  return usage_form(arg).plain();
}

StyledText help_usage(const Command& command, std::string_view usage_name) {
  StyledText out;
  out.add(usage_name, Style::literal);
  if (needs_options_tag(command)) out.add(" [OPTIONS]");
  for (const Arg& arg : command.declared_args()) {
    if (arg.required) out.add(" ").add(usage_form(arg));
  }
  if (!command.subcommands().empty()) {
    out.add(command.is_subcommand_required() ? " <COMMAND>" : " [COMMAND]");
  }
  return out;
}

StyledText used_usage(const Command& command, std::string_view usage_name,
                      const std::vector<std::string>& used_ids) {
  // Built from all_args so a used help or version option can appear. Required options come first
  // in declaration order, then used ones in used_ids order, each once; unknown ids are skipped.
  const std::vector<Arg> args = command.all_args();
  std::vector<const Arg*> shown;
  for (const Arg& arg : args) {
    if (arg.required) shown.push_back(&arg);
  }
  for (const std::string& id : used_ids) {
    auto it = std::find_if(args.begin(), args.end(), [&](const Arg& a) { return a.id == id; });
    if (it == args.end()) continue;
    // Comparing pointers works because every entry of shown points into the local vector args.
    if (std::find(shown.begin(), shown.end(), &*it) == shown.end()) shown.push_back(&*it);
  }
  StyledText out;
  out.add(usage_name, Style::literal);
  for (const Arg* arg : shown) out.add(" ").add(usage_form(*arg));
  // Unlike help_usage, an optional subcommand slot is not shown here.
  if (command.is_subcommand_required()) out.add(" <COMMAND>");
  return out;
}

StyledText usage_line(const StyledText& usage) {
  StyledText out;
  return out.add("Usage:", Style::header).add(" ").add(usage);
}

StyledText help_text(const Command& command, std::string_view usage_name) {
  StyledText out;
  if (!command.about_text().empty()) out.add(command.about_text()).add("\n\n");
  out.add(usage_line(help_usage(command, usage_name)));
  if (!command.subcommands().empty()) {
    out.add("\n\n").add("Commands:", Style::header).add("\n").add(subcommand_lines(command));
  }
  // The Options section always lists the built-in help and version after the declared options.
  out.add("\n\n").add("Options:", Style::header).add("\n").add(option_lines(command.all_args()));
  return out.add("\n");
}

StyledText help_subcommand_help(std::string_view usage_name) {
  StyledText out;
  out.add(kHelpSubcommandAbout).add("\n\n");
  out.add(usage_line(StyledText().add(usage_name, Style::literal).add(" [COMMAND]...")));
  out.add("\n\n").add("Arguments:", Style::header).add("\n");
  out.add("  ").add("[COMMAND]...", Style::literal).add("  Print help for the subcommand(s)\n");
  return out;
}

}  // namespace platform::cli

// The parse of an argument vector against a Command: options and their values in the order
// given, then defaults, then the checks that need the whole command line.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/cli/command.hpp"
#include "platform/cli/convert.hpp"
#include "platform/cli/errors.hpp"
#include "platform/cli/help.hpp"
#include "platform/cli/similar.hpp"
#include "platform/text/utf8.hpp"

namespace platform::cli {
namespace {

using Step = std::expected<void, Report>;

// The file name of the program's path, as shown in usage lines; the command's name when the path
// has none that is valid UTF-8.
std::string program_name(std::span<const std::string> args, const std::string& fallback) {
  if (args.empty()) return fallback;
  // Trailing slashes are trimmed but a lone "/" is kept, so "/usr/bin/tool/" yields "tool".
  std::string_view path = args.front();
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A path of only "/" leaves an empty name after the last slash. That name, ".", "..", and names
  // that are not valid UTF-8 all fall back to the command's name.
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return fallback;
  return std::string(name);
}

// When help was asked for, the help text goes to stdout with status 0. When it stands in for
// missing arguments, it goes elsewhere with status 2.
Report help_report(const Command& command, std::string_view usage_name, bool as_error) {
  Report report;
  report.body = help_text(command, usage_name);
  report.to_stdout = !as_error;
  report.status = as_error ? 2 : 0;
  return report;
}

// Parses one command level. It walks the words left to right and records values into matches_. On
// a subcommand word it hands the remaining words to a fresh Parser for that subcommand. Every
// option lookup returns an index into args_, and that index is how options are named throughout.
class Parser {
 public:
  Parser(const Command& command, std::string usage_name)
      : command_(command), usage_name_(std::move(usage_name)), args_(command.all_args()) {}

  ParseResult run(std::span<const std::string> args);

 private:
  Step long_option(std::string_view body, std::span<const std::string> rest);
  Step short_options(std::string_view body);
  Step start_pending(std::size_t index);
  Step react(std::size_t index, std::vector<std::string> values);
  Step apply(std::size_t index, std::vector<std::string> values);
  Step resolve_pending();
  ParseResult run_subcommand(const Command& sub, std::span<const std::string> rest);
  Report help_subcommand(std::span<const std::string> names) const;
  ParseResult finish(bool has_subcommand);

  Report unknown_long(std::string_view name, std::span<const std::string> rest) const;
  Report stray_word(const std::string& word, bool after_double_dash) const;
  Report error(const StyledText& message, std::vector<StyledText> tips = {}) const;
  Report error_with_usage(const StyledText& message, std::vector<StyledText> tips = {}) const;
  Report error_with_used(const StyledText& message, const std::vector<std::string>& used,
                         std::vector<StyledText> tips = {}) const;

  std::optional<std::size_t> find_long(std::string_view name) const;
  std::optional<std::size_t> find_short(std::string_view character) const;
  const Command* find_subcommand(std::string_view name) const;
  std::vector<std::string> subcommand_names() const;
  std::vector<std::string> given_ids() const;

  const Command& command_;
  std::string usage_name_;
  std::vector<Arg> args_;
  Matches matches_;
  // A value-taking option given with nothing attached, together with the plain words collected for
  // it until it is resolved.
  struct Pending {
    std::size_t index;
    std::vector<std::string> values;
  };
  std::optional<Pending> pending_;
  // True only while pending_ is set and the next plain word belongs to it. It is cleared after one
  // word for a single-value option and whenever another option appears.
  bool accepting_values_ = false;
};

// Each error, and each help or version request, returns at once as a Report on the unexpected side
// of the result.
ParseResult Parser::run(std::span<const std::string> args) {
  // With no words after the program name, a command that requires arguments prints its help as an
  // error.
  if (args.empty() && command_.is_arg_required_else_help()) {
    return std::unexpected(help_report(command_, usage_name_, true));
  }
  bool after_double_dash = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!after_double_dash) {
      // Subcommand names and the word "help" are matched before option syntax, but only before
      // "--" and only on commands that have subcommands. The first subcommand word ends this
      // level's loop.
      if (!command_.subcommands().empty()) {
        if (const Command* sub = find_subcommand(arg))
          return run_subcommand(*sub, args.subspan(i + 1));
        if (arg == "help") return std::unexpected(help_subcommand(args.subspan(i + 1)));
      }
      if (arg == "--") {
        after_double_dash = true;
        continue;
      }
      // The remaining words are passed only for suggestions in an error message. An option's
      // values arrive through pending_ on later iterations.
      if (arg.starts_with("--")) {
        if (Step step = long_option(std::string_view(arg).substr(2), args.subspan(i + 1)); !step) {
          return std::unexpected(std::move(step.error()));
        }
        continue;
      }
      // A lone "-" is not an option; it falls through as a plain word.
      if (arg.size() > 1 && arg[0] == '-') {
        if (Step step = short_options(std::string_view(arg).substr(1)); !step) {
          return std::unexpected(std::move(step.error()));
        }
        continue;
      }
      // For example, with "--bam x.bam", "--bam" set pending_ and "x.bam" becomes its value. A
      // multi-value option keeps accepting words until the next option.
      if (accepting_values_) {
        pending_->values.push_back(arg);
        if (!args_[pending_->index].multiple_values()) accepting_values_ = false;
        continue;
      }
    }
    // Neither program declares positional arguments: every other word is an error. A pending
    // option's own problem is not reported then; the stray word is.
    (void)resolve_pending();
    // After "--" every word lands here, as does any plain word when no option is waiting for a
    // value.
    return std::unexpected(stray_word(arg, after_double_dash));
  }
  // The last option may still be waiting, e.g. "--bam" as the final word. It is then applied with
  // no values, so apply reports a missing value.
  if (Step step = resolve_pending(); !step) return std::unexpected(std::move(step.error()));
  return finish(false);
}

// Handles the text after "--". The name is made lossy UTF-8 so that it can be shown in messages.
Step Parser::long_option(std::string_view body, std::span<const std::string> rest) {
  const std::size_t equals = body.find('=');
  const std::string name = lossy_utf8(body.substr(0, equals));
  std::optional<std::string> attached;
  // Only the first '=' splits: "--x=a=b" gives the value "a=b", and "--x=" attaches an empty
  // value.
  if (equals != std::string_view::npos) attached = std::string(body.substr(equals + 1));
  const std::optional<std::size_t> index = find_long(name);
  if (!index) {
    (void)resolve_pending();
    return std::unexpected(unknown_long(name, rest));
  }
  const Arg& arg = args_[*index];
  if (arg.takes_value()) {
    if (!attached) return start_pending(*index);
    // An attached value completes this use, so collection stops. react resolves the option that
    // was waiting before applying this one.
    accepting_values_ = false;
    return react(*index, {std::move(*attached)});
  }
  // A flag given "=value" is an error. Its usage lists the non-required options used so far plus
  // this flag; the required ones are left out because used_usage adds them itself.
  if (attached) {
    std::vector<std::string> used;
    for (const std::string& id : given_ids()) {
      auto it = std::find_if(args_.begin(), args_.end(), [&](const Arg& a) { return a.id == id; });
      if (it != args_.end() && !it->required) used.push_back(id);
    }
    used.push_back(arg.id);
    (void)resolve_pending();
    return std::unexpected(error_with_used(unexpected_value(lossy_utf8(*attached), arg), used));
  }
  accepting_values_ = false;
  return react(*index, {});
}

// Handles a cluster after '-'. Flags are taken one by one, as in "-vq". The first value-taking
// option takes the rest of the cluster as its value, with one leading '=' dropped, so "-ox" and
// "-o=x" both give "x".
Step Parser::short_options(std::string_view body) {
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t invalid;
    // The scan steps by UTF-8 character so that a multibyte character is reported whole. A length
    // of 0 stops it, and the error shows the rest of the cluster in lossy form.
    const std::size_t n = utf8_sequence_length(body.substr(pos), invalid);
    if (n == 0) {
      (void)resolve_pending();
      return std::unexpected(
          error_with_usage(unexpected_argument("-" + lossy_utf8(body.substr(pos)))));
    }
    const std::string_view character = body.substr(pos, n);
    const std::optional<std::size_t> index = find_short(character);
    if (!index) {
      (void)resolve_pending();
      return std::unexpected(error_with_usage(unexpected_argument("-" + std::string(character))));
    }
    pos += n;
    if (!args_[*index].takes_value()) {
      accepting_values_ = false;
      // A flag's failure, such as a repeated once-only flag, stops the cluster; otherwise the scan
      // continues with the next character.
      if (Step step = react(*index, {}); !step) return step;
      continue;
    }
    std::string_view value = body.substr(pos);
    // Nothing follows the letter, so the value comes from the next words, as in "-o out".
    if (value.empty()) return start_pending(*index);
    if (value.front() == '=') value.remove_prefix(1);
    accepting_values_ = false;
    return react(*index, {std::string(value)});
  }
  return {};
}

// Only one option waits at a time, so the previous one is applied first. This one then starts with
// no values and collects the following plain words.
Step Parser::start_pending(std::size_t index) {
  if (Step step = resolve_pending(); !step) return step;
  pending_ = Pending{index, {}};
  accepting_values_ = true;
  return {};
}

// Applies an option whose values are already known, after the waiting one, so that matches_ keeps
// command-line order.
Step Parser::react(std::size_t index, std::vector<std::string> values) {
  if (Step step = resolve_pending(); !step) return step;
  return apply(index, std::move(values));
}

// pending_ is reset before apply so that an error there cannot leave it set. Applying with no
// collected words lets apply report a missing value.
Step Parser::resolve_pending() {
  if (!pending_) return {};
  Pending pending = std::move(*pending_);
  pending_.reset();
  return apply(pending.index, std::move(pending.values));
}

// Records one use of an option. Help and version end the parse at their first use, with status 0
// on stdout, before any other check runs.
Step Parser::apply(std::size_t index, std::vector<std::string> values) {
  const Arg& arg = args_[index];
  if (arg.builtin == Builtin::help)
    return std::unexpected(help_report(command_, usage_name_, false));
  if (arg.builtin == Builtin::version) {
    Report report;
    report.body.add(command_.name() + " " + command_.version_text() + "\n");
    report.to_stdout = true;
    report.status = 0;
    return std::unexpected(std::move(report));
  }
  // Only a use with no values fails here. An option whose per-use minimum is 0, such as a list
  // marked empty_uses, may be used bare.
  if (arg.takes_value() && arg.values_per_use_min() > 0 && values.empty()) {
    return std::unexpected(error(value_required(arg)));
  }
  // given() ignores defaults, which finish adds only later, so this catches only a second use on
  // the command line.
  if (arg.occurs == Occurs::once && matches_.given(arg.id)) {
    return std::unexpected(error_with_usage(used_multiple_times(arg)));
  }
  // Repeated uses of a list option share one entry, so their values append in command-line order.
  Matches::Entry& entry = matches_.start(arg.id, Source::command_line);
  if (!arg.takes_value()) {
    entry.values.emplace_back(true);
    return {};
  }
  // Each word is converted and appended on its own, and the first failure ends the parse. Invalid
  // UTF-8 gets a generic message; other failures name the raw value and the converter's reason.
  for (const std::string& raw : values) {
    if (std::optional<ConvertError> failure = convert_value(arg, raw, entry.values)) {
      if (failure->kind == ConvertFailure::invalid_utf8) {
        return std::unexpected(error_with_usage(StyledText().add(kInvalidUtf8Arguments)));
      }
      return std::unexpected(error(invalid_value(lossy_utf8(raw), arg, failure->reason)));
    }
  }
  return {};
}

// The subcommand parses the remaining words with its own Parser, whose usage name extends this
// one: "tool" with subcommand "run" becomes "tool run". Its error, help or version report passes
// straight up. On success this level still runs finish, which adds its defaults and checks its
// required options.
ParseResult Parser::run_subcommand(const Command& sub, std::span<const std::string> rest) {
  if (Step step = resolve_pending(); !step) return std::unexpected(std::move(step.error()));
  ParseResult result = Parser(sub, usage_name_ + " " + sub.name()).run(rest);
  if (!result) return result;
  matches_.set_subcommand(sub.name(), std::move(*result));
  return finish(true);
}

// Walks the words after "help" down the subcommand tree, so "help a b" gives the help of
// subcommand b of a. A "help" word on a level with subcommands switches to the help of the help
// subcommand itself, after which any further word is unrecognised.
Report Parser::help_subcommand(std::span<const std::string> names) const {
  const Command* target = &command_;
  std::string usage_name = usage_name_;
  bool help_itself = false;
  for (const std::string& name : names) {
    const Command* next = nullptr;
    for (const Command& sub : target->subcommands()) {
      if (!help_itself && sub.name() == name) next = &sub;
    }
    if (next != nullptr) {
      target = next;
      usage_name += " " + name;
      continue;
    }
    if (!help_itself && name == "help" && !target->subcommands().empty()) {
      help_itself = true;
      usage_name += " help";
      continue;
    }
    const StyledText usage = help_itself
                                 ? StyledText().add(usage_name, Style::literal).add(" [COMMAND]...")
                                 : help_usage(*target, usage_name);
    // An unknown word is reported with the usage of the deepest level reached so far.
    return error_report(unrecognized_subcommand(lossy_utf8(name)), {}, usage);
  }
  if (help_itself) return Report{help_subcommand_help(usage_name), true, 0};
  return help_report(*target, usage_name, false);
}

// Completes one level once all its words are read. Flags not given get false, and valued options
// not given get their default_text; both entries are marked default_value. The whole-line checks
// then run in order: required-else-help, required subcommand, missing required options.
ParseResult Parser::finish(bool has_subcommand) {
  for (const Arg& arg : args_) {
    if (arg.builtin != Builtin::none || matches_.find(arg.id) != nullptr) continue;
    if (!arg.takes_value()) {
      matches_.start(arg.id, Source::default_value).values.emplace_back(false);
      continue;
    }
    // An option with neither a value nor a default gets no entry, so get_one and get_many return
    // absent for it.
    if (!arg.default_text) continue;
    std::vector<Value>& values = matches_.start(arg.id, Source::default_value).values;
    // Defaults go through the same conversion as typed values, so a bad default text fails every
    // parse that omits the option.
    if (std::optional<ConvertError> failure = convert_value(arg, *arg.default_text, values)) {
      return std::unexpected(error(invalid_value(*arg.default_text, arg, failure->reason)));
    }
  }
  // Only options given on the command line count here, so defaults do not suppress the help; a
  // line of only "--" still prints it.
  if (!has_subcommand && command_.is_arg_required_else_help() && given_ids().empty()) {
    return std::unexpected(help_report(command_, usage_name_, true));
  }
  if (!has_subcommand && command_.is_subcommand_required()) {
    return std::unexpected(error_with_usage(missing_subcommand(usage_name_, subcommand_names())));
  }
  std::vector<const Arg*> missing;
  for (const Arg& arg : args_) {
    // Missing required options are reported together, in declaration order.
    if (arg.required && !matches_.given(arg.id)) missing.push_back(&arg);
  }
  if (!missing.empty()) {
    return std::unexpected(error_with_used(missing_required(missing), given_ids()));
  }
  return std::move(matches_);
}

// Builds the error for an unknown long name. A similar name on this command becomes the tip and
// joins the options listed as used. Otherwise the subcommands are searched: among those that have
// a similar option and whose name appears in rest, the one named earliest wins.
Report Parser::unknown_long(std::string_view name, std::span<const std::string> rest) const {
  std::vector<std::string> longs;
  for (const Arg& arg : args_) {
    if (!arg.long_name.empty()) longs.push_back(arg.long_name);
  }
  std::vector<std::string> used = given_ids();
  std::vector<StyledText> tips;
  const std::vector<std::string> similar = similar_names(name, longs);
  if (!similar.empty()) {
    // The last similar name is taken, and since it came from longs, find_long always finds it.
    const std::optional<std::size_t> index = find_long(similar.back());
    if (std::find(used.begin(), used.end(), args_[*index].id) == used.end()) {
      used.push_back(args_[*index].id);
    }
    tips.push_back(similar_tip("argument", {"--" + similar.back()}));
  } else {
    // A close option of a subcommand named later on the command line, the nearest one first.
    std::optional<std::size_t> best_position;
    for (const Command& sub : command_.subcommands()) {
      std::vector<std::string> sub_longs;
      for (const Arg& arg : sub.all_args()) {
        if (!arg.long_name.empty()) sub_longs.push_back(arg.long_name);
      }
      const std::vector<std::string> sub_similar = similar_names(name, sub_longs);
      if (sub_similar.empty()) continue;
      const auto it = std::find(rest.begin(), rest.end(), sub.name());
      if (it == rest.end()) continue;
      const std::size_t position = static_cast<std::size_t>(it - rest.begin());
      if (best_position && *best_position <= position) continue;
      best_position = position;
      tips.assign(1, StyledText()
                         .add("'")
                         .add(sub.name() + " --" + sub_similar.back(), Style::valid)
                         .add("' exists"));
    }
  }
  const StyledText message = unexpected_argument("--" + std::string(name));
  // With no options used yet, the general usage is shown instead of the used-options form.
  if (used.empty()) return error_with_usage(message, std::move(tips));
  return error_with_used(message, used, std::move(tips));
}

// After "--" subcommand names are no longer matched, so such a word gets a tip to remove the "--".
// Without subcommands any stray word is an unexpected argument. With them it is an unrecognised
// subcommand, and similar names, "help" included, are suggested.
Report Parser::stray_word(const std::string& word, bool after_double_dash) const {
  const std::string shown = lossy_utf8(word);
  if (after_double_dash && find_subcommand(word) != nullptr) {
    StyledText tip;
    tip.add("subcommand '").add(shown, Style::valid).add("' exists; to use it, remove the '");
    tip.add("--", Style::valid).add("' before it");
    return error_with_usage(unexpected_argument(shown), {tip});
  }
  if (command_.subcommands().empty()) return error_with_usage(unexpected_argument(shown));
  const std::vector<std::string> similar = similar_names(shown, subcommand_names());
  std::vector<StyledText> tips;
  if (!similar.empty()) tips.push_back(similar_tip("subcommand", similar));
  return error_with_usage(unrecognized_subcommand(shown), std::move(tips));
}

Report Parser::error(const StyledText& message, std::vector<StyledText> tips) const {
  return error_report(message, tips, std::nullopt);
}

Report Parser::error_with_usage(const StyledText& message, std::vector<StyledText> tips) const {
  return error_report(message, tips, help_usage(command_, usage_name_));
}

Report Parser::error_with_used(const StyledText& message, const std::vector<std::string>& used,
                               std::vector<StyledText> tips) const {
  return error_report(message, tips, used_usage(command_, usage_name_, used));
}

// Options without a long name are skipped, so an empty name never matches.
std::optional<std::size_t> Parser::find_long(std::string_view name) const {
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (!args_[i].long_name.empty() && args_[i].long_name == name) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> Parser::find_short(std::string_view character) const {
  // Short names are single bytes, so a multibyte character never matches.
  if (character.size() != 1) return std::nullopt;
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (args_[i].short_name != '\0' && args_[i].short_name == character[0]) return i;
  }
  return std::nullopt;
}

const Command* Parser::find_subcommand(std::string_view name) const {
  for (const Command& sub : command_.subcommands()) {
    if (sub.name() == name) return &sub;
  }
  return nullptr;
}

std::vector<std::string> Parser::subcommand_names() const {
  std::vector<std::string> names;
  for (const Command& sub : command_.subcommands()) names.push_back(sub.name());
  // "help" is listed because run accepts it as a subcommand word even though it is not declared.
  names.emplace_back("help");
  return names;
}

// Ids come in first-use order, since an entry is appended on its first use; defaults are left out.
std::vector<std::string> Parser::given_ids() const {
  std::vector<std::string> ids;
  for (const Matches::Entry& entry : matches_.entries()) {
    if (entry.source == Source::command_line) ids.push_back(entry.id);
  }
  return ids;
}

}  // namespace

// args holds the program path first, as argv does. The path names the program in usage lines and
// is skipped before parsing, and an empty vector parses as no words at all.
ParseResult Command::parse(std::span<const std::string> args) const {
  const std::string usage_name = program_name(args, name_);
  return Parser(*this, usage_name).run(args.empty() ? args : args.subspan(1));
}

}  // namespace platform::cli

#include "platform/cli/command.hpp"

#include <string>
#include <vector>

#include "platform/cli/errors.hpp"
#include "platform/cli/help.hpp"

namespace platform::cli {

Command& Command::version(std::string text) {
  version_ = std::move(text);
  return *this;
}

Command& Command::about(std::string text) {
  about_ = std::move(text);
  return *this;
}

Command& Command::arg(Arg arg) {
  args_.push_back(std::move(arg));
  return *this;
}

Command& Command::group(std::string name, std::vector<std::string> ids) {
  groups_.emplace_back(std::move(name), std::move(ids));
  return *this;
}

Command& Command::subcommand(Command command) {
  subcommands_.push_back(std::move(command));
  return *this;
}

Command& Command::subcommand_required(bool required) {
  subcommand_required_ = required;
  return *this;
}

Command& Command::arg_required_else_help(bool required) {
  arg_required_else_help_ = required;
  return *this;
}

std::vector<Arg> Command::all_args() const {
  std::vector<Arg> args = args_;
  args.push_back(Arg{.id = "help",
                     .long_name = "help",
                     .short_name = 'h',
                     .help = "Print help",
                     .builtin = Builtin::help});
  if (!version_.empty()) {
    args.push_back(Arg{.id = "version",
                       .long_name = "version",
                       .short_name = 'V',
                       .help = "Print version",
                       .builtin = Builtin::version});
  }
  return args;
}

Report Command::error(std::string_view message) const {
  return error_report(StyledText().add(message), {}, help_usage(*this, name_));
}

Matches Command::parse_or_exit(int argc, char** argv) const {
  std::vector<std::string> args(argv, argv + argc);
  ParseResult result = parse(args);
  if (!result) exit_with(result.error());
  return std::move(*result);
}

}  // namespace platform::cli

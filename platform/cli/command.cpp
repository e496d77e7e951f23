/*
 * Implements Command's chained setters, each storing its value and returning the same command, and
 * the option list that help and parsing work from. The parser's help option (-h, --help) is always
 * appended after the declared options, and a version option (-V, --version) only when version text
 * has been set.
 */
#include "platform/cli/command.hpp"

#include <string>
#include <vector>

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
  // Appended after the declared options, so it is listed after them in help.
  args.push_back(Arg{.id = "help",
                     .long_name = "help",
                     .short_name = 'h',
                     .help = "Print help",
                     .builtin = Builtin::help});
  // An empty version text means no version option at all.
  if (!version_.empty()) {
    args.push_back(Arg{.id = "version",
                       .long_name = "version",
                       .short_name = 'V',
                       .help = "Print version",
                       .builtin = Builtin::version});
  }
  return args;
}

}  // namespace platform::cli

// A declarative command: options, subcommands, version and about text, parsed from an argument
// vector into Matches or into a Report (help, version or error) that the caller prints.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "platform/cli/arg.hpp"
#include "platform/cli/matches.hpp"
#include "platform/cli/report.hpp"

namespace platform::cli {

using ParseResult = std::expected<Matches, Report>;

class Command {
 public:
  explicit Command(std::string name) : name_(std::move(name)) {}

  Command& version(std::string text);
  Command& about(std::string text);
  Command& arg(Arg arg);
  Command& subcommand(Command command);
  Command& subcommand_required(bool required);
  // With no argument at all, the report is this command's help on standard error, status 2.
  Command& arg_required_else_help(bool required);

  // Parses `args`, whose first element is the program's path (only its file name is shown in
  // usage lines). Help and version requests come back as reports with status 0.
  ParseResult parse(std::span<const std::string> args) const;

  const std::string& name() const { return name_; }
  const std::string& version_text() const { return version_; }
  const std::string& about_text() const { return about_; }
  const std::vector<Arg>& declared_args() const { return args_; }
  const std::vector<Command>& subcommands() const { return subcommands_; }
  bool is_subcommand_required() const { return subcommand_required_; }
  bool is_arg_required_else_help() const { return arg_required_else_help_; }

  // The declared options followed by the ones the parser adds: help, then version when set.
  std::vector<Arg> all_args() const;

 private:
  std::string name_;
  std::string version_;
  std::string about_;
  std::vector<Arg> args_;
  std::vector<Command> subcommands_;
  bool subcommand_required_ = false;
  bool arg_required_else_help_ = false;
};

}  // namespace platform::cli

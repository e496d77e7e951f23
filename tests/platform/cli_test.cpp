/*
 * Tests a command-line parsing library: options and subcommands declared on a Command, parsing of
 * argument vectors into Matches or an error report, and the exact text, stream choice and exit
 * status of those reports. The demo and modes builders return fresh commands, so no test shares
 * parser state with another. Two helpers put a program path in front of the arguments and then
 * either return the Matches (a failed parse counts as a test failure) or flatten the error into an
 * Outcome that rows can compare. Later tests cover declaring the same options from a table over a
 * plain record and filling that record back, choice lookup under letter-case rules, name
 * similarity scoring, and styled text rendered plain or with ANSI codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/cli/choice.hpp"
#include "platform/cli/command.hpp"
#include "platform/cli/help.hpp"
#include "platform/cli/option_table.hpp"
#include "platform/cli/similar.hpp"
#include "platform/cli/styled_text.hpp"

namespace {

namespace cli = platform::cli;
using cli::ValueType;
using enum cli::Traits;

// Every error report ends with this hint, so expected error texts append it. Help and version
// output never carry it.
constexpr const char* kHint = "\nFor more information, try '--help'.\n";

// Builds the single-level command that most tests parse. Each option's default_text goes through
// the same conversion as a typed value. Options with no value_name show their id in upper case in
// help, for example --big <BIG>.
cli::Command demo() {
  cli::Command command("demo");
  command.version("1.2.3").about("A small demonstration");
  command.arg({.id = "input",
               .long_name = "input",
               .short_name = 'i',
               .value_name = "INPUT",
               .type = ValueType::path,
               .required = true,
               .help = "Input file"});
  // The range 0..=255 is what ErrorReports checks: "256" and "+300" are rejected with "is not in
  // 0..=255".
  command.arg({.id = "count",
               .long_name = "count",
               .short_name = 'c',
               .value_name = "COUNT",
               .type = ValueType::integer,
               .range = {0, 255},
               .default_text = "7",
               .help = "How many"});
  command.arg({.id = "big", .long_name = "big", .type = ValueType::unsigned64});
  command.arg(
      {.id = "ratio", .long_name = "ratio", .type = ValueType::float64, .default_text = "1.5"});
  command.arg(
      {.id = "name", .long_name = "name", .type = ValueType::text, .default_text = "two words"});
  // With min_values 0, a bare --tags is a valid use that yields an empty list, and help shows it
  // as [<TAGS>...]. With min_values 1, files shows as <FILES>... and "-F --loud" fails for lack of
  // a value.
  command.arg({.id = "tags",
               .long_name = "tags",
               .short_name = 't',
               .type = ValueType::text,
               .occurs = cli::Occurs::list,
               .min_values = 0});
  command.arg({.id = "files",
               .long_name = "files",
               .short_name = 'F',
               .type = ValueType::path,
               .occurs = cli::Occurs::list,
               .min_values = 1});
  // No type is given here, and the tests treat loud as a flag: it defaults to false, is true when
  // given, may appear once only, and rejects "--loud=yes".
  command.arg({.id = "loud", .long_name = "loud", .short_name = 'l', .help = "Say more"});
  return command;
}

// Two subcommands under a top command that needs one, as a program with modes would declare.
cli::Command modes() {
  // Because of subcommand_required and arg_required_else_help, an empty command line prints the
  // top help, but to stderr with status 2, as the Reports rows expect.
  cli::Command top("modes");
  top.version("0.2.0").about("Modes").subcommand_required(true).arg_required_else_help(true);
  cli::Command fast("fast");
  fast.about("Go fast");
  fast.arg({.id = "speed",
            .long_name = "speed",
            .value_name = "SPEED",
            .type = ValueType::unsigned64,
            .required = true});
  cli::Command slow("slow");
  slow.about("Go slow");
  slow.arg({.id = "pause", .long_name = "pause", .type = ValueType::flag});
  top.subcommand(std::move(fast)).subcommand(std::move(slow));
  return top;
}

// A flattened parse outcome. A successful parse becomes "(parsed)" with status -1, so a row that
// expects an error fails with a readable diff.
struct Outcome {
  std::string text;
  bool to_stdout;
  int status;
};

// parse expects argv[0] to be the program path. Usage lines take the file name from it
// ("/usr/local/bin/demo" gives "demo"), which is why modes() reports usage as "demo" while -V
// still prints "modes 0.2.0".
std::vector<std::string> with_program(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/local/bin/demo");
  return args;
}

Outcome report_of(const cli::Command& command, std::vector<std::string> args) {
  cli::ParseResult result = command.parse(with_program(std::move(args)));
  if (result) return {"(parsed)", false, -1};
  return {result.error().text(), result.error().to_stdout, result.error().status};
}

// On failure the expectation logs the error text and an empty Matches is returned, so the calling
// test keeps running and reports its own mismatches.
cli::Matches parsed(const cli::Command& command, std::vector<std::string> args) {
  cli::ParseResult result = command.parse(with_program(std::move(args)));
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text());
  return result ? std::move(*result) : cli::Matches{};
}

// Covers long options with a separate value or '=', short options with a separate, attached or '='
// value, and options in either order. Every form must give input "a.bam" and count 4.
TEST(CliParse, ValuesInEveryWrittenForm) {
  const cli::Command command = demo();
  const std::vector<std::vector<std::string>> forms = {
      {"--input", "a.bam", "--count", "4"},
      {"--input=a.bam", "--count=4"},
      {"-i", "a.bam", "-c4"},
      {"-ia.bam", "-c=4"},
      {"-c", "4", "-i=a.bam"},
  };
  for (const auto& args : forms) {
    const cli::Matches matches = parsed(command, args);
    EXPECT_EQ(matches.get_one<std::string>("input"), "a.bam") << args[0];
    // The count is declared as an integer, yet it can be read back as uint8_t here and as int64_t,
    // uint32_t or int elsewhere.
    EXPECT_EQ(matches.get_one<std::uint8_t>("count"), 4) << args[0];
  }
}

// Only input appears on the command line. Default texts turn into typed values ("7" gives 7, "1.5"
// gives 1.5), while big has no default and stays nullopt. given() is true only for command-line
// uses, never for defaults. Reading a path as double throws logic_error.
TEST(CliParse, DefaultsPassThroughTheSameConversion) {
  const cli::Matches matches = parsed(demo(), {"-i", "x"});
  EXPECT_EQ(matches.get_one<std::int64_t>("count"), 7);
  EXPECT_EQ(matches.get_one<double>("ratio"), 1.5);
  EXPECT_EQ(matches.get_one<std::string>("name"), "two words");
  EXPECT_EQ(matches.get_one<bool>("loud"), false);
  EXPECT_EQ(matches.get_one<std::uint64_t>("big"), std::nullopt);
  EXPECT_EQ(matches.get_many<std::string>("tags"), std::nullopt);
  EXPECT_TRUE(matches.given("input"));
  EXPECT_FALSE(matches.given("count"));
  EXPECT_FALSE(matches.given("loud"));
  EXPECT_THROW(matches.get_one<double>("input"), std::logic_error);
}

// In "-lc9" the flag -l consumes one letter, then -c takes the rest of the cluster, "9", as its
// value.
TEST(CliParse, FlagsAndClusters) {
  const cli::Matches matches = parsed(demo(), {"-lc9", "-i", "x"});
  EXPECT_EQ(matches.get_one<bool>("loud"), true);
  EXPECT_EQ(matches.get_one<std::uint32_t>("count"), 9u);
}

// A list keeps taking words until the next option, including "b c" and a lone "-". Repeated uses
// append, and a use with no value adds nothing, so the tags become a, "b c", -, d. files shows
// that the separate and '=' forms also accumulate.
TEST(CliParse, ListsTakeValuesUpToTheNextOption) {
  const cli::Matches matches = parsed(demo(), {"-t", "a", "b c", "-", "-i", "x", "--tags", "--tags",
                                               "d", "-F", "f1", "--files=f2", "-l"});
  EXPECT_EQ(matches.get_many<std::string>("tags"),
            (std::vector<std::string>{"a", "b c", "-", "d"}));
  EXPECT_EQ(matches.get_many<std::string>("files"), (std::vector<std::string>{"f1", "f2"}));
  // A use with no value is still a use.
  const cli::Matches empty = parsed(demo(), {"-i", "x", "--tags"});
  EXPECT_EQ(empty.get_many<std::string>("tags"), std::vector<std::string>{});
}

// A leading '+' is accepted and "-0" reads as 0. The full uint64 range fits big. Float parsing
// accepts NaN and infinities. A negative value has to use the '=' form, as the -inf and -1 cases
// show.
TEST(CliParse, NumbersAndTheirLimits) {
  const cli::Command command = demo();
  EXPECT_EQ(parsed(command, {"-i", "x", "--count", "+255"}).get_one<int>("count"), 255);
  EXPECT_EQ(parsed(command, {"-i", "x", "--count=-0"}).get_one<int>("count"), 0);
  EXPECT_EQ(
      parsed(command, {"-i", "x", "--big", "18446744073709551615"}).get_one<std::uint64_t>("big"),
      UINT64_MAX);
  EXPECT_TRUE(std::isnan(*parsed(command, {"-i", "x", "--ratio", "NaN"}).get_one<double>("ratio")));
  EXPECT_EQ(parsed(command, {"-i", "x", "--ratio=-inf"}).get_one<double>("ratio"), -INFINITY);
  // As a separate argument a negative value reads as short options: here -i with the value "nf".
  EXPECT_EQ(report_of(command, {"--ratio", "-inf"}).text,
            std::string("error: a value is required for '--ratio <RATIO>' but none was "
                        "supplied\n") +
                kHint);
  EXPECT_EQ(parsed(command, {"-i", "x", "--ratio=-1"}).get_one<double>("ratio"), -1.0);
}

// A path keeps arbitrary bytes, but text values must be valid UTF-8. The failure uses the generic
// usage line and status 2.
TEST(CliParse, PathsKeepAnyBytesAndTextsNeedUtf8) {
  const std::string bytes = "d\xff\xfe/\x01.bam";
  EXPECT_EQ(parsed(demo(), {"-i", bytes}).get_one<std::string>("input"), bytes);
  const Outcome outcome = report_of(demo(), {"-i", "x", "--name", "ab\xff"});
  EXPECT_EQ(outcome.text,
            std::string("error: invalid UTF-8 was detected in one or more arguments\n\n"
                        "Usage: demo [OPTIONS] --input <INPUT>\n") +
                kHint);
  EXPECT_EQ(outcome.status, 2);
  // Numbers are read as text first.
  EXPECT_EQ(report_of(demo(), {"-i", "x", "--count", "1\xff"}).text, outcome.text);
}

// Each row gives arguments and the expected report without the hint; every report must go to
// stderr with status 2. Missing-required reports list the used options in their usage line
// ("--loud --count <COUNT>"). Value-conversion reports have no usage line. Most
// unexpected-argument reports use the generic usage, except where a tip or a prior flag adds
// options.
TEST(CliParse, ErrorReports) {
  const std::string usage = "\nUsage: demo [OPTIONS] --input <INPUT>\n";
  struct Row {
    std::vector<std::string> args;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{},
       "error: the following required arguments were not provided:\n  --input <INPUT>\n\n"
       "Usage: demo --input <INPUT>\n"},
      {{"--loud", "-c", "3"},
       "error: the following required arguments were not provided:\n  --input <INPUT>\n\n"
       "Usage: demo --input <INPUT> --loud --count <COUNT>\n"},
      {{"-i", "x", "--count", "256"},
       "error: invalid value '256' for '--count <COUNT>': 256 is not in 0..=255\n"},
      {{"-i", "x", "--count=+300"},
       "error: invalid value '+300' for '--count <COUNT>': 300 is not in 0..=255\n"},
      {{"-i", "x", "--count", "0x2"},
       "error: invalid value '0x2' for '--count <COUNT>': invalid digit found in string\n"},
      {{"-i", "x", "--count="},
       "error: invalid value '' for '--count <COUNT>': cannot parse integer from empty string\n"},
      {{"-i", "x", "-c", "99999999999999999999"},
       "error: invalid value '99999999999999999999' for '--count <COUNT>': number too large to "
       "fit in target type\n"},
      {{"-i", "x", "-c=-99999999999999999999"},
       "error: invalid value '-99999999999999999999' for '--count <COUNT>': number too small to "
       "fit in target type\n"},
      {{"-i", "x", "--big=-5"},
       "error: invalid value '-5' for '--big <BIG>': invalid digit found in string\n"},
      {{"-i", "x", "--ratio", "1,5"},
       "error: invalid value '1,5' for '--ratio <RATIO>': invalid float literal\n"},
      {{"-i", "x", "--ratio="},
       "error: invalid value '' for '--ratio <RATIO>': cannot parse float from empty string\n"},
      {{"-i"}, "error: a value is required for '--input <INPUT>' but none was supplied\n"},
      {{"-c", "-l", "-i", "x"},
       "error: a value is required for '--count <COUNT>' but none was supplied\n"},
      {{"-F", "--loud"},
       "error: a value is required for '--files <FILES>...' but none was supplied\n"},
      {{"--count", "-5"}, "error: unexpected argument '-5' found\n" + usage},
      {{"-i", "x", "stray"}, "error: unexpected argument 'stray' found\n" + usage},
      {{"-i", "x", "--", "-l"}, "error: unexpected argument '-l' found\n" + usage},
      {{"-i", "x", "-lx"}, "error: unexpected argument '-x' found\n" + usage},
      {{"--bogus"}, "error: unexpected argument '--bogus' found\n" + usage},
      {{"-l", "--bogus=1"},
       "error: unexpected argument '--bogus' found\n\nUsage: demo --input <INPUT> --loud\n"},
      {{"--cuont", "3"},
       "error: unexpected argument '--cuont' found\n\n"
       "  tip: a similar argument exists: '--count'\n\n"
       "Usage: demo --input <INPUT> --count <COUNT>\n"},
      {{"-i", "x", "-i", "y"},
       "error: the argument '--input <INPUT>' cannot be used multiple times\n" + usage},
      {{"-l", "-i", "x", "--loud"},
       "error: the argument '--loud' cannot be used multiple times\n" + usage},
      {{"-ll"}, "error: the argument '--loud' cannot be used multiple times\n" + usage},
      {{"-i", "x", "--loud=yes"},
       "error: unexpected value 'yes' for '--loud' found; no more were expected\n\n"
       "Usage: demo --input <INPUT> --loud\n"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = report_of(demo(), row.args);
    EXPECT_EQ(outcome.text, row.text + kHint) << ::testing::PrintToString(row.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_FALSE(outcome.to_stdout);
  }
}

// Errors are reported in command-line order, not ranked by kind.
TEST(CliParse, TheFirstProblemOnTheCommandLineIsReported) {
  // The bad count is read when the next option starts, before the unknown one is met.
  EXPECT_EQ(report_of(demo(), {"-c", "x", "--count", "2"}).text,
            std::string("error: invalid value 'x' for '--count <COUNT>': invalid digit found in "
                        "string\n") +
                kHint);
  // A stray word wins over the pending option's own problem.
  EXPECT_EQ(report_of(demo(), {"-c", "x", "y"}).text,
            std::string("error: unexpected argument 'y' found\n\nUsage: demo [OPTIONS] --input "
                        "<INPUT>\n") +
                kHint);
}

// Help aligns descriptions in one column after the widest option spec plus two spaces, shows
// default texts (quoting the text default "two words"), and appends the built-in -h and -V. Help
// and version go to stdout with status 0.
TEST(CliParse, HelpAndVersion) {
  const std::string help =
      "A small demonstration\n"
      "\n"
      "Usage: demo [OPTIONS] --input <INPUT>\n"
      "\n"
      "Options:\n"
      "  -i, --input <INPUT>     Input file\n"
      "  -c, --count <COUNT>     How many [default: 7]\n"
      "      --big <BIG>\n"
      "      --ratio <RATIO>     [default: 1.5]\n"
      "      --name <NAME>       [default: \"two words\"]\n"
      "  -t, --tags [<TAGS>...]\n"
      "  -F, --files <FILES>...\n"
      "  -l, --loud              Say more\n"
      "  -h, --help              Print help\n"
      "  -V, --version           Print version\n";
  const std::string bad_count =
      "error: invalid value '300x' for '--count <COUNT>': invalid digit found in string\n";
  const std::string help_value =
      "error: unexpected value 'x' for '--help' found; no more were expected\n\n"
      "Usage: demo --input <INPUT> --help\n";
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string text;
    bool to_stdout;
    int status;
  };
  // Help stops parsing as soon as it is met, so a later unknown --bogus is never reported. An
  // error already raised earlier still wins over it.
  const Row rows[] = {
      // The count is read when -l starts: the error comes before the help is asked for.
      {"-h after a bad count", {"--count", "300x", "-l", "-h"}, bad_count + kHint, false, 2},
      {"--help after a bad count",
       {"--count", "300x", "-l", "--help"},
       bad_count + kHint,
       false,
       2},
      {"-h before an unknown option", {"-h", "--bogus"}, help, true, 0},
      {"--help before an unknown option", {"--help", "--bogus"}, help, true, 0},
      {"-V", {"-V"}, "demo 1.2.3\n", true, 0},
      {"--version", {"--version"}, "demo 1.2.3\n", true, 0},
      {"--help with a value", {"--help=x"}, help_value + kHint, false, 2},
  };
  for (const Row& row : rows) {
    const Outcome outcome = report_of(demo(), row.args);
    EXPECT_EQ(outcome.text, row.text) << row.what;
    EXPECT_EQ(outcome.to_stdout, row.to_stdout) << row.what;
    EXPECT_EQ(outcome.status, row.status) << row.what;
  }
}

// The usage line names the program by the last path component: "./bin/other", "other" and
// "/opt/other/" (trailing slash) all give "other". An empty argument vector falls back to the
// command's own name.
TEST(CliParse, UsageNamesTheProgramByItsFileName) {
  const cli::Command command = demo();
  for (const char* path : {"./bin/other", "other", "/opt/other/"}) {
    cli::ParseResult result = command.parse(std::vector<std::string>{path, "--bogus"});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text().find("Usage: other [OPTIONS]"), std::string::npos) << path;
  }
  cli::ParseResult result = command.parse(std::vector<std::string>{});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find("Usage: demo --input"), std::string::npos);
}

// demo()'s options as an options record and its table.
struct Settings {
  std::string input;
  std::uint8_t count = 7;
  std::optional<std::uint64_t> big;
  double ratio = 1.5;
  std::string name = "two words";
  std::vector<std::string> tags;
  std::optional<std::vector<std::string>> files;
  bool loud = false;
};

// Each row gives id, member pointer, long name, optional short name, help and traits. The test
// below expects declare to produce args identical to demo's, including range 0..=255 for the
// uint8_t count and default texts such as "7", which the rows do not spell out.
constexpr cli::Option<Settings> kSettings[] = {
    {"input", &Settings::input, "input", 'i', "Input file", path | required},
    {"count", &Settings::count, "count", 'c', "How many"},
    {"big", &Settings::big, "big"},
    {"ratio", &Settings::ratio, "ratio"},
    {"name", &Settings::name, "name"},
    {"tags", &Settings::tags, "tags", 't', "", empty_uses},
    {"files", &Settings::files, "files", 'F', "", path},
    {"loud", &Settings::loud, "loud", 'l', "Say more"},
};

// Flattens every compared field into one printed tuple, so a mismatch shows all fields at once.
// value_name goes through cli::value_name, the displayed form.
std::string described(const cli::Arg& arg) {
  return ::testing::PrintToString(std::make_tuple(
      arg.id, arg.long_name, arg.short_name, cli::value_name(arg), static_cast<int>(arg.type),
      arg.range.low, arg.range.high, static_cast<int>(arg.occurs), arg.min_values, arg.required,
      arg.default_text, arg.help, static_cast<int>(arg.builtin)));
}

TEST(CliOptionTable, DeclaresTheOptionsOfItsRows) {
  cli::Command command("demo");
  command.version("1.2.3").about("A small demonstration");
  cli::declare(command, kSettings);
  const std::vector<cli::Arg> declared = command.all_args();
  const std::vector<cli::Arg> written = demo().all_args();
  ASSERT_EQ(declared.size(), written.size());
  for (std::size_t i = 0; i < declared.size(); ++i) {
    EXPECT_EQ(described(declared[i]), described(written[i]));
    // Value names are the ids in upper case, as the help shows them when none is given.
    EXPECT_EQ(declared[i].value_name, written[i].takes_value() ? cli::value_name(written[i]) : "");
  }
  // The table-built command's help must match demo's help byte for byte.
  EXPECT_EQ(report_of(command, {"--help"}).text, report_of(demo(), {"--help"}).text);
}

// fill copies parsed values into the record, and debug_text prints it as "Name { member: value,
// ... }". Bytes that are not valid UTF-8 are escaped as \xFF, optionals print as None or
// Some(...), and floats keep a fractional part and sign, so -0 prints -0.0.
TEST(CliOptionTable, FillsEveryMemberAndShowsTheRecord) {
  cli::Command command("demo");
  cli::declare(command, kSettings);
  Settings settings;
  // Only input and tags are given here, so count, ratio and name keep their defaults and big and
  // files stay None.
  cli::fill(settings, kSettings, parsed(command, {"-i", "d\xff.bam", "-t", "a", "b"}));
  EXPECT_EQ(cli::debug_text("Settings", kSettings, settings),
            "Settings { input: \"d\\xFF.bam\", count: 7, big: None, ratio: 1.5, name: \"two "
            "words\", tags: [\"a\", \"b\"], files: None, loud: false }");

  Settings given;
  // Sets every member from the command line: an empty name via "--name=", a negative zero ratio,
  // two files with one non-UTF-8 byte, and an empty tags list from a bare --tags.
  cli::fill(given, kSettings,
            parsed(command, {"-i", "x", "-c", "255", "--big", "18446744073709551615", "--ratio=-0",
                             "--name=", "-F", "f 1", "--files", "\xfe", "-l", "--tags"}));
  EXPECT_EQ(cli::debug_text("Settings", kSettings, given),
            "Settings { input: \"x\", count: 255, big: Some(18446744073709551615), ratio: -0.0, "
            "name: \"\", tags: [], files: Some([\"f 1\", \"\\xFE\"]), loud: true }");
}

TEST(CliChoice, EachLetterCaseRule) {
  enum class Mode { fast, slow };
  constexpr cli::Choice<Mode> kLower[] = {
      {"fast", Mode::fast}, {"", Mode::fast}, {"slow", Mode::slow}};
  constexpr cli::Choice<Mode> kUpper[] = {{"FAST", Mode::fast}, {"SLOW", Mode::slow}};
  using cli::LetterCase;
  EXPECT_EQ(cli::choose(kLower, "slow", LetterCase::exact), Mode::slow);
  EXPECT_EQ(cli::choose(kLower, "", LetterCase::exact), Mode::fast);
  EXPECT_EQ(cli::choose(kLower, "Slow", LetterCase::exact).error(), "Slow");
  EXPECT_EQ(cli::choose(kLower, "SlOW", LetterCase::ascii_lower), Mode::slow);
  EXPECT_EQ(cli::choose(kLower, "SL\u00d6W", LetterCase::ascii_lower).error(), "sl\u00d6w");
  EXPECT_EQ(cli::choose(kUpper, "Fast", LetterCase::ascii_upper), Mode::fast);
  EXPECT_EQ(cli::choose(kUpper, "fast ", LetterCase::ascii_upper).error(), "FAST ");
  EXPECT_EQ(cli::choose(kUpper, "\u0131ast", LetterCase::ascii_upper).error(), "\u0131AST");
}

// subcommand() points at the nested Matches of the chosen subcommand, which carries that
// subcommand's own values and defaults.
TEST(CliSubcommands, ChosenSubcommandAndItsValues) {
  const cli::Matches matches = parsed(modes(), {"fast", "--speed", "12"});
  EXPECT_EQ(matches.subcommand_name(), "fast");
  ASSERT_NE(matches.subcommand(), nullptr);
  EXPECT_EQ(matches.subcommand()->get_one<std::uint64_t>("speed"), 12u);
  const cli::Matches slow = parsed(modes(), {"slow"});
  EXPECT_EQ(slow.subcommand()->get_one<bool>("pause"), false);
}

// The top help lists a generated help subcommand. An empty line or a lone "--" prints that help to
// stderr with status 2, while -h and "help" print it to stdout with status 0. Only the top command
// answers -V. Top-level options unknown at the top are rejected even if a subcommand declares
// them, with a tip that names the subcommand's option.
TEST(CliSubcommands, Reports) {
  const std::string top_help =
      "Modes\n"
      "\n"
      "Usage: demo <COMMAND>\n"
      "\n"
      "Commands:\n"
      "  fast  Go fast\n"
      "  slow  Go slow\n"
      "  help  Print this message or the help of the given subcommand(s)\n"
      "\n"
      "Options:\n"
      "  -h, --help     Print help\n"
      "  -V, --version  Print version\n";
  const std::string fast_help =
      "Go fast\n"
      "\n"
      "Usage: demo fast --speed <SPEED>\n"
      "\n"
      "Options:\n"
      "      --speed <SPEED>\n"
      "  -h, --help           Print help\n";
  const std::string top_usage = "\nUsage: demo <COMMAND>\n";
  const std::string fast_usage = "\nUsage: demo fast --speed <SPEED>\n";
  struct Row {
    std::vector<std::string> args;
    std::string text;
    bool to_stdout;
    int status;
  };
  const std::vector<Row> rows = {
      {{}, top_help, false, 2},
      {{"--"}, top_help, false, 2},
      {{"-h"}, top_help, true, 0},
      {{"help"}, top_help, true, 0},
      {{"help", "fast"}, fast_help, true, 0},
      {{"fast", "--help"}, fast_help, true, 0},
      {{"-V"}, "modes 0.2.0\n", true, 0},
      {{"help", "help"},
       "Print this message or the help of the given subcommand(s)\n\n"
       "Usage: demo help [COMMAND]...\n\n"
       "Arguments:\n"
       "  [COMMAND]...  Print help for the subcommand(s)\n",
       true,
       0},
      {{"help", "quick"}, "error: unrecognized subcommand 'quick'\n" + top_usage + kHint, false, 2},
      {{"fast", "-V"}, "error: unexpected argument '-V' found\n" + fast_usage + kHint, false, 2},
      {{"fast"},
       "error: the following required arguments were not provided:\n  --speed <SPEED>\n" +
           fast_usage + kHint,
       false,
       2},
      {{"--speed", "3"},
       "error: unexpected argument '--speed' found\n" + top_usage + kHint,
       false,
       2},
      {{"--sped", "3", "fast"},
       "error: unexpected argument '--sped' found\n\n  tip: 'fast --speed' exists\n" + top_usage +
           kHint,
       false,
       2},
      {{"-x"}, "error: unexpected argument '-x' found\n" + top_usage + kHint, false, 2},
      {{"quick"}, "error: unrecognized subcommand 'quick'\n" + top_usage + kHint, false, 2},
      {{"fst"},
       "error: unrecognized subcommand 'fst'\n\n  tip: a similar subcommand exists: 'fast'\n" +
           top_usage + kHint,
       false,
       2},
      {{"--", "fast"},
       "error: unexpected argument 'fast' found\n\n"
       "  tip: subcommand 'fast' exists; to use it, remove the '--' before it\n" +
           top_usage + kHint,
       false,
       2},
      {{"slow", "--pause", "--speed", "1"},
       "error: unexpected argument '--speed' found\n\nUsage: demo slow --pause\n" +
           std::string(kHint),
       false,
       2},
  };
  for (const Row& row : rows) {
    const Outcome outcome = report_of(modes(), row.args);
    EXPECT_EQ(outcome.text, row.text) << ::testing::PrintToString(row.args);
    EXPECT_EQ(outcome.to_stdout, row.to_stdout) << ::testing::PrintToString(row.args);
    EXPECT_EQ(outcome.status, row.status) << ::testing::PrintToString(row.args);
  }
}

// Jaro score with m matching characters and t half-transpositions is (m/|a| + m/|b| + (m-t)/m)/3.
// For "version" and "verbose", m=5 and t=1, giving (5/7+5/7+4/5)/3 ≈ 0.742857. Two empty strings
// score 1, one empty string scores 0, and strings with no common character score 0.
TEST(CliSimilar, JaroSimilarity) {
  EXPECT_NEAR(cli::jaro_similarity("martha", "marhta"), 0.9444444, 1e-6);
  EXPECT_NEAR(cli::jaro_similarity("dixon", "dicksonx"), 0.7666667, 1e-6);
  EXPECT_NEAR(cli::jaro_similarity("version", "verbose"), (5.0 / 7 + 5.0 / 7 + 4.0 / 5) / 3, 1e-12);
  EXPECT_EQ(cli::jaro_similarity("", ""), 1.0);
  EXPECT_EQ(cli::jaro_similarity("a", ""), 0.0);
  EXPECT_EQ(cli::jaro_similarity("abc", "xyz"), 0.0);
  // Characters, not bytes, are compared.
  EXPECT_EQ(cli::jaro_similarity("é", "é"), 1.0);
}

// Names that score too low ("bam", "verbose") are dropped. The rest are ordered with the closest
// match last, so "bin_size" follows "binSize".
TEST(CliSimilar, BestCandidateIsLast) {
  EXPECT_EQ(cli::similar_names("binsize", {"bam", "binSize", "bin_size", "verbose"}),
            (std::vector<std::string>{"binSize", "bin_size"}));
  EXPECT_TRUE(cli::similar_names("zzz", {"bam", "binSize"}).empty());
}

// plain() drops all styling. ansi() wraps each styled span in its codes and a reset: error as bold
// then red, literal as bold. Unstyled spans appear as they are.
TEST(CliStyle, PlainForPipesAnsiForTerminals) {
  cli::StyledText text;
  text.add("error:", cli::Style::error).add(" plain ").add("--x", cli::Style::literal);
  EXPECT_EQ(text.plain(), "error: plain --x");
  EXPECT_EQ(text.ansi(), "\x1b[1m\x1b[31merror:\x1b[0m plain \x1b[1m--x\x1b[0m");
}

}  // namespace

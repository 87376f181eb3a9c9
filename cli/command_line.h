#pragma once
// A program's command line from one table of options, read as GNU programs
// read theirs (getopt_long): --name VALUE and --name=VALUE, unambiguous
// abbreviations of a name, -- ending the options, -h and --help, --version.
// The table also makes the --help text, so what is parsed and what is
// listed never part.
//
// An error is one line on standard error, naming the option and the
// problem, followed by "Try 'PROGRAM --help' for more information.", and
// exit status 2. Each option may be given once.
//
// To add an option, add a row to the program's table: its name, whether it
// takes a value, the value's name and help for the usage text, and a setter
// that checks the value and stores it.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

enum class Value {
  None,      // --name
  Required,  // --name VALUE or --name=VALUE
  // --name or --name=VALUE: the next word is never its value, as GNU
  // programs read an optional value, so "--demo --gif d.gif" is two options
  Optional,
};

// What a setter says of a value: "" when it is taken, else the problem, for
// example "'x' is not a port: give 1 to 65535".
using Problem = std::string;

template <class Options>
struct OptionRow {
  const char* name;        // without the leading "--"
  Value value;             //
  const char* value_name;  // in the usage text: FILE, PORT ... ("" for none)
  const char* help;        // in the usage text; '\n' goes on in the same column
  // Stores the value (nullptr when none was given) in the options.
  Problem (*set)(Options& options, const char* value);
  const char* section = nullptr;  // a heading in the usage text before this row
};

// How a command line ends before the program runs: a text on standard
// output and status 0 (--help, --version), or an error on standard error
// and status 2.
struct Finish {
  int status = 0;
  std::string text;
};

// The parts of a table that do not depend on the options' type.
struct OptionEntry {
  const char* name;
  Value value;
  const char* value_name;
  const char* help;
  const char* section;
};

struct CommandLineText {
  const char* program;  // "murgolax"
  const char* version;  // "1.0.0"
  const char* before;   // the usage text before the options: synopsis, description
  const char* after;    // the usage text after them ("" for none)
};

// One option found on the command line: its row and its value (nullptr
// when none).
struct Given {
  std::size_t row;
  const char* value;
};

// The usage text: `before`, the options (with -h, --help and --version),
// `after`.
std::string usage_text(const CommandLineText& text, std::span<const OptionEntry> entries);

// The error of a command line: "PROGRAM: MESSAGE" and the line that points
// to --help.
Finish command_line_error(const char* program, const std::string& message);

// Reads argv against the entries: the options in the order given, or how the
// command line ends (help, version, an error).
std::variant<std::vector<Given>, Finish> read_command_line(const CommandLineText& text,
                                                           std::span<const OptionEntry> entries,
                                                           int argc, const char* const* argv);

// A program's whole command line: its text, its table, and the rules
// between options (`check` returns "" or the problem, a whole sentence).
template <class Options>
struct CommandLine {
  CommandLineText text;
  std::span<const OptionRow<Options>> rows;
  Problem (*check)(const Options& options) = nullptr;

  std::vector<OptionEntry> entries() const {
    std::vector<OptionEntry> entries;
    for (const auto& row : rows) {
      entries.push_back({row.name, row.value, row.value_name, row.help, row.section});
    }
    return entries;
  }

  std::string usage() const { return usage_text(text, entries()); }

  std::variant<Options, Finish> parse(int argc, const char* const* argv) const {
    auto read = read_command_line(text, entries(), argc, argv);
    if (auto* finish = std::get_if<Finish>(&read)) return std::move(*finish);
    Options options;
    for (const Given& given : std::get<std::vector<Given>>(read)) {
      const OptionRow<Options>& row = rows[given.row];
      const Problem problem = row.set(options, given.value);
      if (!problem.empty()) {
        return command_line_error(text.program,
                                  "option '--" + std::string(row.name) + "': " + problem);
      }
    }
    if (check != nullptr) {
      const Problem problem = check(options);
      if (!problem.empty()) return command_line_error(text.program, problem);
    }
    return options;
  }
};

// The rules between options, each worded once for both programs:
// "option '--bind' needs '--host'" ("... needs '--computer' or '--demo'"
// with two), "options '--keys' and '--keys-file' exclude each other".
Problem needs(std::string_view option, std::initializer_list<std::string_view> any_of);
Problem exclude(std::initializer_list<std::string_view> options);

// A word of the command line as a message names it: 'WORD' when it is
// plain printable ASCII of at most 40 bytes, else escaped and cut short as
// every message shows text from outside ("a\x1B[2J"), so that an error
// stays one readable line whatever was typed.
std::string shown(std::string_view word);

// A value that is not of its kind, one wording in every program:
// "'x' is no port: give 1 to 65535".
Problem not_a(std::string_view value, std::string_view what, std::string_view give);

// A port from `low` (0: the system chooses one) to 65535, and the problem
// of a text that is none.
std::optional<unsigned short> parse_port(std::string_view text, int low = 1);
Problem bad_port(std::string_view text, int low = 1);

// Setters for the common kinds of value.
template <class Options, bool Options::*field>
Problem set_flag(Options& options, const char*) {
  options.*field = true;
  return {};
}

// A text that must not be empty (a file name, an address).
Problem check_text(const char* value);

template <class Options, std::optional<std::string> Options::*field>
Problem set_text(Options& options, const char* value) {
  Problem problem = check_text(value);
  if (problem.empty()) options.*field = value;
  return problem;
}

// A whole number from `low` to `high`, in decimal digits and nothing else
// (no sign, no blanks); nothing for any other text.
std::optional<long long> parse_whole(std::string_view text, long long low, long long high);

}  // namespace cli

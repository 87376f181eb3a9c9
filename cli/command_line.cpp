#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>

#include "contract/shown_text.h"

namespace cli {

namespace {

// getopt_long's codes: the rows from kFirstRow on, beyond any character.
constexpr int kFirstRow = 256;
constexpr int kVersion = 1;
constexpr std::size_t kHelpColumn = 30;

const char* kHelpHelp = "show this text and exit";
const char* kVersionHelp = "show the version and exit";

std::string left_column(const OptionEntry& entry) {
  std::string left = std::string("      --") + entry.name;
  if (entry.value == Value::Required) left += std::string(" ") + entry.value_name;
  if (entry.value == Value::Optional) left += std::string("[=") + entry.value_name + "]";
  return left;
}

void add_row(std::string& text, const std::string& left, std::string_view help) {
  text += left;
  if (left.size() + 2 > kHelpColumn) {
    text += '\n';
    text.append(kHelpColumn, ' ');
  } else {
    text.append(kHelpColumn - left.size(), ' ');
  }
  for (char c : help) {
    text += c;
    if (c == '\n') text.append(kHelpColumn, ' ');
  }
  text += '\n';
}

// The word a long option was given as, without its value: "--name".
std::string option_word(const char* arg) {
  const std::string_view word(arg);
  return std::string(word.substr(0, word.find('=')));
}

// More than one name starts with what was typed.
bool ambiguous(const std::string& word, std::span<const OptionEntry> entries) {
  if (!word.starts_with("--")) return false;
  const std::string_view typed = std::string_view(word).substr(2);
  std::size_t count = 0;
  for (const char* name : {"help", "version"}) count += std::string_view(name).starts_with(typed);
  for (const OptionEntry& entry : entries) count += std::string_view(entry.name).starts_with(typed);
  return count > 1;
}

// 'a', 'b' and 'c' (or 'a' or 'b'): names quoted and joined.
std::string listed(std::initializer_list<std::string_view> names, const char* last_joint) {
  std::string text;
  std::size_t i = 0;
  for (std::string_view name : names) {
    if (i > 0) text += i + 1 == names.size() ? last_joint : ", ";
    text += "'" + std::string(name) + "'";
    ++i;
  }
  return text;
}

std::string name_of(int code, std::span<const OptionEntry> entries) {
  if (code == 'h') return "--help";
  if (code == kVersion) return "--version";
  return std::string("--") + entries[static_cast<std::size_t>(code - kFirstRow)].name;
}

}  // namespace

std::string usage_text(const CommandLineText& text, std::span<const OptionEntry> entries) {
  std::string usage = text.before;
  usage += "\nOptions:\n";
  bool help_listed = false;
  const auto list_help = [&] {
    add_row(usage, "  -h, --help", kHelpHelp);
    add_row(usage, "      --version", kVersionHelp);
    help_listed = true;
  };
  for (const OptionEntry& entry : entries) {
    if (entry.section != nullptr) {
      if (!help_listed) list_help();
      usage += std::string("\n") + entry.section + "\n";
    }
    add_row(usage, left_column(entry), entry.help);
  }
  if (!help_listed) list_help();
  if (text.after[0] != '\0') usage += std::string("\n") + text.after;
  return usage;
}

Finish command_line_error(const char* program, const std::string& message) {
  return {2, std::string(program) + ": " + message + "\nTry '" + program +
                 " --help' for more information.\n"};
}

std::variant<std::vector<Given>, Finish> read_command_line(const CommandLineText& text,
                                                           std::span<const OptionEntry> entries,
                                                           int argc, const char* const* argv) {
  std::vector<option> longs;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int has_arg = entries[i].value == Value::None       ? no_argument
                        : entries[i].value == Value::Required ? required_argument
                                                              : optional_argument;
    longs.push_back({entries[i].name, has_arg, nullptr, kFirstRow + static_cast<int>(i)});
  }
  longs.push_back({"help", no_argument, nullptr, 'h'});
  longs.push_back({"version", no_argument, nullptr, kVersion});
  longs.push_back({nullptr, 0, nullptr, 0});
  // getopt_long reorders the pointers (never the words): a copy of them.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);

  const auto error = [&](const std::string& message) {
    return command_line_error(text.program, message);
  };
  std::vector<Given> given;
  std::vector<bool> seen(entries.size());
  opterr = 0;
  optind = 0;  // starts afresh, as glibc defines it
  for (;;) {
    const int code = getopt_long(argc, args.data(), ":h", longs.data(), nullptr);
    if (code == -1) break;
    if (code == 'h') return Finish{0, usage_text(text, entries)};
    if (code == kVersion) return Finish{0, std::string(text.program) + " " + text.version + "\n"};
    if (code == ':') return error("option '" + name_of(optopt, entries) + "' needs a value");
    if (code == '?') {
      if (optopt != 0 && optopt != '?') {
        if (optopt == 'h' || optopt == kVersion || optopt >= kFirstRow) {
          return error("option '" + name_of(optopt, entries) + "' takes no value");
        }
        return error(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
      }
      const std::string word = option_word(args[static_cast<std::size_t>(optind - 1)]);
      if (ambiguous(word, entries)) return error("option " + shown(word) + " is ambiguous");
      return error("unknown option " + shown(word));
    }
    const auto row = static_cast<std::size_t>(code - kFirstRow);
    if (seen[row]) return error("option '--" + std::string(entries[row].name) + "' given twice");
    seen[row] = true;
    given.push_back({row, optarg});
  }
  if (optind < argc) {
    return error("unexpected argument " + shown(args[static_cast<std::size_t>(optind)]));
  }
  return given;
}

Problem needs(std::string_view option, std::initializer_list<std::string_view> any_of) {
  return "option '" + std::string(option) + "' needs " + listed(any_of, " or ");
}

Problem exclude(std::initializer_list<std::string_view> options) {
  return "options " + listed(options, " and ") + " exclude each other";
}

Problem check_text(const char* value) {
  if (value == nullptr || *value == '\0') return "the value is empty";
  return {};
}

std::string shown(std::string_view word) {
  constexpr std::size_t kLongest = 40;
  bool plain = word.size() <= kLongest;
  for (char c : word) plain = plain && c >= 32 && c <= 126 && c != '\'';
  return plain ? "'" + std::string(word) + "'" : contract::quoted(word, kLongest);
}

Problem not_a(std::string_view value, std::string_view what, std::string_view give) {
  return shown(value) + " is no " + std::string(what) + ": give " + std::string(give);
}

std::optional<unsigned short> parse_port(std::string_view text, int low) {
  const auto port = parse_whole(text, low, 65535);
  if (!port) return std::nullopt;
  return static_cast<unsigned short>(*port);
}

Problem bad_port(std::string_view text, int low) {
  return not_a(text, "port", std::to_string(low) + " to 65535");
}

std::optional<long long> parse_whole(std::string_view text, long long low, long long high) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace cli

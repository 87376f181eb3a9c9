#include "app/replay_options.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "app/computer_options.h"

namespace app {

namespace {

constexpr const char* kProgram = "murgolax-replay";

constexpr const char* kBefore =
    R"(Usage: murgolax-replay --keys "TOKENS" [OPTION]...
       murgolax-replay --keys-file FILE [OPTION]...

Runs MURGOLAX from program start without a window; its keyboard is a script of
tokens separated by blanks, or a recording made with murgolax --record. Each
key the game reads takes, in order:
  shot:PATH  writes the screen as a PNG to PATH and goes on with the next token;
             a path with blanks goes in quotes: shot:"my shots/a.png" (inside
             them \" is a quote and \\ a backslash)
  idle       no key: the read finds nothing
  idle*N     N reads in a row that find nothing
  X          one printable character, case-sensitive (q , . 4 0 ...)
  space      the space bar
  chr:N      the key with character code N (0..255)
  ext:N      a key without a character, scan code N (0..255), e.g. ext:81
  pause K    Ctrl+Num Lock, then the key token K that ends the pause; K is
             taken away by the pause, so the read finds nothing
  @MS        the time of the next read (ms since the start); the virtual clock
             waits for it, so a recording plays at its recorded tempo
Delays run on a virtual clock. When a read finds no token left, or the game
ends from its closing screen, the screen is written to FINAL.png (if given)
and one line is printed: screen=NAME reads=COUNT; with --gif a line
gif frames=COUNT seconds=LENGTH (the GIF's frames and its length in virtual
seconds) follows, with --hash a line hash=HEX.
)";

constexpr const char* kAfter =
    R"(Exit status: 0 done, 1 the game, a screenshot, the GIF or standard output
failed (a --from-read or --to-read that the run turned out never to reach
among them), 2 a bad command line (a --from-read or --to-read past the
script's reads, two outputs on one file among them), a bad script or one
that cannot be read. A quit signal ends the run by the signal's own action.
)";

cli::Problem set_gif_scale(ReplayOptions& o, const char* value) {
  const std::string_view text(value);
  if (text != "1" && text != "2") return "takes 1 or 2, not " + cli::shown(text);
  o.gif_scale = text == "2" ? 2 : 1;
  return {};
}

cli::Problem set_gif_aspect(ReplayOptions& o, const char* value) {
  const std::string_view text(value);
  if (text != "native" && text != "4:3") {
    return "takes native or 4:3, not " + cli::shown(text);
  }
  o.gif_four_by_three = text == "4:3";
  return {};
}

template <std::optional<long> ReplayOptions::*field>
cli::Problem set_read(ReplayOptions& o, const char* value) {
  const auto read = cli::parse_whole(value, 1, 999'999'999);
  if (!read) return "takes a read number from 1, not " + cli::shown(value);
  o.*field = static_cast<long>(*read);
  return {};
}

// Bytes, or with K, M or G (KiB, MiB or GiB) after the number.
cli::Problem set_gif_max_size(ReplayOptions& o, const char* value) {
  std::string_view text(value);
  int shift = 0;
  for (const auto& [suffix, bits] :
       {std::pair{"KiB", 10}, std::pair{"MiB", 20}, std::pair{"GiB", 30}, std::pair{"K", 10},
        std::pair{"M", 20}, std::pair{"G", 30}}) {
    if (text.ends_with(suffix)) {
      text.remove_suffix(std::string_view(suffix).size());
      shift = bits;
      break;
    }
  }
  const auto number = cli::parse_whole(text, 1, (std::int64_t{1} << 62) >> shift);
  if (!number) {
    return cli::not_a(value, "size", "bytes, or a number and K, M or G");
  }
  o.gif_max_bytes = static_cast<std::uint64_t>(*number) << shift;
  return {};
}

constexpr const char* kComputerSection =
    "The computer as a player, on the virtual clock (each key read lasts 1/60 s,\n"
    "as in the window); at the end of every match one line is printed:\n"
    "match: player N won A-B (A and B the rounds won by players 1 and 2):";

constexpr const char* kGifSection =
    "Animated GIF of the run, on the virtual clock (each exclusive-or put lasts\n"
    "2.5 ms, as in the window; a frame whenever the screen changed and 1/50 s\n"
    "passed):";

const cli::OptionRow<ReplayOptions> kRows[] = {
    {"keys", cli::Value::Required, "TOKENS",
     "the key script (\"\" is valid: stops at the\nfirst read)",
     [](ReplayOptions& o, const char* value) {
       o.keys = value;
       return cli::Problem();
     }},
    {"keys-file", cli::Value::Required, "FILE",
     "the key script or recording in FILE; - reads\nstandard input",
     cli::set_text<ReplayOptions, &ReplayOptions::keys_file>},
    {"png", cli::Value::Required, "PATH", "where to write the last screen",
     cli::set_text<ReplayOptions, &ReplayOptions::png>},
    {"hash", cli::Value::None, "",
     "also prints hash=HEX, the last screen's hash as\n"
     "the window's timing trace (MURGOLAX_TRACE) names\n"
     "its frames",
     cli::set_flag<ReplayOptions, &ReplayOptions::hash>},
    {"gif", cli::Value::Required, "PATH", "where to write it",
     cli::set_text<ReplayOptions, &ReplayOptions::gif>, kGifSection},
    {"gif-loop", cli::Value::None, "", "plays again from the start, for ever",
     cli::set_flag<ReplayOptions, &ReplayOptions::gif_loop>},
    {"gif-scale", cli::Value::Required, "N", "1 (640x350, the default) or 2 (1280x700)",
     set_gif_scale},
    {"gif-aspect", cli::Value::Required, "A", "native (the default) or 4:3 (640x480 or\n1280x960)",
     set_gif_aspect},
    {"from-read", cli::Value::Required, "N", "begins at the N-th key read (counted from 1)",
     set_read<&ReplayOptions::from_read>},
    {"to-read", cli::Value::Required, "M", "ends at the M-th key read (M >= N)",
     set_read<&ReplayOptions::to_read>},
    {"gif-max-size", cli::Value::Required, "SIZE",
     "refuses to write a GIF larger than SIZE bytes\n"
     "(K, M or G after the number: KiB, MiB, GiB;\n"
     "default 1G)",
     set_gif_max_size},
    computer_row<ReplayOptions>("the computer plays player 2: easy, normal (the\n"
                                "default) or hard; the script is player 1's keys,\n"
                                "either set of battle keys",
                                kComputerSection),
    computer_side_row<ReplayOptions>("top: the computer plays player 1 instead (SIDE:\n"
                                     "top, bottom)"),
    demo_row<ReplayOptions>("the computer plays both tanks at these levels\n"
                            "(default hard,normal) and presses the menu keys;\n"
                            "without a script it plays one match from the\n"
                            "title menu to its final result, where the run\n"
                            "ends; a key in the script ends the demo"),
    seed_row<ReplayOptions>("the computer's random numbers\n"
                            "(0..18446744073709551615, default 1): the same\n"
                            "seed plays the same keys"),
};

cli::Problem check(const ReplayOptions& o) {
  if (o.keys && o.keys_file) return cli::exclude({"--keys", "--keys-file"});
  if (!o.keys && !o.keys_file && !o.computer.demo) {
    return "option '--keys' or '--keys-file' is required";
  }
  if (cli::Problem problem = check_computer(o.computer); !problem.empty()) return problem;
  if (!o.gif) {
    const char* stray = o.gif_loop            ? "--gif-loop"
                        : o.gif_scale         ? "--gif-scale"
                        : o.gif_four_by_three ? "--gif-aspect"
                        : o.from_read         ? "--from-read"
                        : o.to_read           ? "--to-read"
                        : o.gif_max_bytes     ? "--gif-max-size"
                                              : nullptr;
    if (stray != nullptr) return cli::needs(stray, {"--gif"});
  }
  if (o.to_read && o.from_read && *o.to_read < *o.from_read) {
    return "option '--to-read' must not come before '--from-read'";
  }
  return {};
}

constexpr cli::CommandLine<ReplayOptions> kCommandLine{
    {kProgram, MURGOLAX_VERSION, kBefore, kAfter}, kRows, check};

}  // namespace

std::variant<ReplayOptions, cli::Finish> parse_replay_options(int argc, const char* const* argv) {
  return kCommandLine.parse(argc, argv);
}

std::string replay_usage() {
  return kCommandLine.usage();
}

cli::Finish replay_option_error(const std::string& message) {
  return cli::command_line_error(kProgram, message);
}

}  // namespace app

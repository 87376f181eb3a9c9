// murgolax-replay: the game without a window, typed by a key script and
// photographed. Exit status 0 when the script or the program ran out, 1 when
// the game or a screenshot failed, 2 for bad options or a bad script.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/computer_match.h"
#include "app/computer_options.h"
#include "app/ending.h"
#include "backends/headless/headless.h"
#include "display/errors.h"
#include "os/output_file.h"
#include "output/gif_clip.h"
#include "output/gif_writer.h"
#include "output/png_writer.h"
#include "replay/key_script.h"
#include "replay/replay.h"
#include "replay/script_file.h"

namespace {

constexpr const char* kName = "murgolax-replay";

constexpr const char* kUsage =
    R"(Usage: murgolax-replay --keys "TOKENS" [--png FINAL.png] [--gif RUN.gif ...]
       murgolax-replay --keys-file FILE [--png FINAL.png] [--gif RUN.gif ...]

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
and one line is printed: screen=NAME reads=COUNT (with --gif, a second one:
gif frames=COUNT seconds=LENGTH, the GIF's frames and its length in virtual
seconds)

Options:
  --keys TOKENS  the key script ("" is valid: stops at the first read)
  --keys-file FILE
                 the key script or recording in FILE; - reads standard input
  --png PATH     where to write the last screen
  --help         shows this text

The computer as a player, on the virtual clock (each key read lasts 1/60 s,
as in the window); at the end of every match one line is printed:
match: player N won A-B (A and B the rounds won by players 1 and 2):
  --computer LEVEL   the computer plays player 2 (easy, normal or hard); the
                     script is player 1's keys, either set of battle keys
  --computer-side S  top: the computer plays player 1 instead (S: top, bottom)
  --demo TOP,BOTTOM  the computer plays both tanks at these levels and presses
                     the menu keys; without a script it plays one match from
                     the title menu to its final result, where the run ends;
                     a key in the script ends the demo
  --seed N           the computer's random numbers (0..18446744073709551615,
                     default 1): the same seed plays the same keys

Animated GIF of the run, on the virtual clock (each exclusive-or put lasts
2.5 ms, as in the window; a frame whenever the screen changed and 1/50 s
passed):
  --gif PATH         where to write it
  --gif-loop         plays again from the start, for ever
  --gif-scale N      1 (640x350, the default) or 2 (1280x700)
  --gif-aspect A     native (the default) or 4:3 (640x480 or 1280x960)
  --from-read N      begins at the N-th key read (counted from 1)
  --to-read M        ends at the M-th key read (M >= N)

Exit status: 0 done, 1 the game or a screenshot failed, 2 bad options or keys.
)";

struct Options {
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  std::optional<std::string> png;
  std::optional<std::string> gif;
  std::optional<std::string> gif_scale;
  std::optional<std::string> gif_aspect;
  std::optional<std::string> from_read;
  std::optional<std::string> to_read;
  std::optional<std::string> computer;
  std::optional<std::string> computer_side;
  std::optional<std::string> demo;
  std::optional<std::string> seed;
  bool gif_loop = false;
};

// What --gif and the options that go with it ask for.
struct GifRequest {
  platform::GifOptions options;
  long from_read = 0;  // 0: from program start
  long to_read = 0;    // 0: to the end of the run
};

int usage_error(const std::string& message) {
  std::cerr << kName << ": " << message << "\nTry '" << kName << " --help'.\n";
  return 2;
}

int failure(const std::string& message) {
  std::cerr << kName << ": " << message << '\n';
  return 1;
}

// What went to standard output must have arrived: a full disk or a closed
// pipe is a failure, not a success.
int flush_output(int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout && std::fflush(stdout) == 0) return status;
  const int error = errno;
  return failure(std::string("cannot write to standard output: ") +
                 (error != 0 ? std::strerror(error) : "write failed"));
}

// Parses argv into `options`; returns an exit status when the program is done
// (help shown, or an error), or nothing to go on.
std::optional<int> parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return flush_output(0);
    }
    if (arg == "--gif-loop") {
      if (options.gif_loop) return usage_error("option '--gif-loop' given twice");
      options.gif_loop = true;
      continue;
    }
    std::optional<std::string>* slot = nullptr;
    if (arg == "--keys") slot = &options.keys;
    if (arg == "--keys-file") slot = &options.keys_file;
    if (arg == "--png") slot = &options.png;
    if (arg == "--gif") slot = &options.gif;
    if (arg == "--gif-scale") slot = &options.gif_scale;
    if (arg == "--gif-aspect") slot = &options.gif_aspect;
    if (arg == "--from-read") slot = &options.from_read;
    if (arg == "--to-read") slot = &options.to_read;
    if (arg == "--computer") slot = &options.computer;
    if (arg == "--computer-side") slot = &options.computer_side;
    if (arg == "--demo") slot = &options.demo;
    if (arg == "--seed") slot = &options.seed;
    if (slot == nullptr) {
      if (arg.starts_with("-")) return usage_error("unknown option '" + std::string(arg) + "'");
      return usage_error("unexpected argument '" + std::string(arg) + "'");
    }
    if (slot->has_value()) return usage_error("option '" + std::string(arg) + "' given twice");
    if (i + 1 == argc) return usage_error("option '" + std::string(arg) + "' needs a value");
    *slot = argv[++i];
  }
  if (options.keys && options.keys_file) {
    return usage_error("options '--keys' and '--keys-file' exclude each other");
  }
  if (!options.keys && !options.keys_file && !options.demo) {
    return usage_error("option '--keys' or '--keys-file' is required");
  }
  if (options.keys_file && options.keys_file->empty()) {
    return usage_error("option '--keys-file' needs a file name");
  }
  if (options.png && options.png->empty()) return usage_error("option '--png' needs a file name");
  return std::nullopt;
}

// A count of 1 to 999,999,999 in decimal digits.
std::optional<long> parse_count(const std::string& text) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Checks the GIF options; returns the exit status of a refusal, or nothing.
std::optional<int> check_gif_options(const Options& options, GifRequest& gif) {
  if (!options.gif) {
    const char* stray = options.gif_loop     ? "--gif-loop"
                        : options.gif_scale  ? "--gif-scale"
                        : options.gif_aspect ? "--gif-aspect"
                        : options.from_read  ? "--from-read"
                        : options.to_read    ? "--to-read"
                                             : nullptr;
    if (stray != nullptr) return usage_error(std::string("option '") + stray + "' needs '--gif'");
    return std::nullopt;
  }
  if (options.gif->empty()) return usage_error("option '--gif' needs a file name");
  gif.options.loop = options.gif_loop;
  if (options.gif_scale) {
    if (*options.gif_scale != "1" && *options.gif_scale != "2") {
      return usage_error("option '--gif-scale' takes 1 or 2, not '" + *options.gif_scale + "'");
    }
    gif.options.scale = *options.gif_scale == "2" ? 2 : 1;
  }
  if (options.gif_aspect) {
    if (*options.gif_aspect != "native" && *options.gif_aspect != "4:3") {
      return usage_error("option '--gif-aspect' takes native or 4:3, not '" + *options.gif_aspect +
                         "'");
    }
    gif.options.four_by_three = *options.gif_aspect == "4:3";
  }
  for (const auto& [name, text, value] :
       {std::tuple{"--from-read", &options.from_read, &gif.from_read},
        std::tuple{"--to-read", &options.to_read, &gif.to_read}}) {
    if (!*text) continue;
    const std::optional<long> count = parse_count(**text);
    if (!count) {
      return usage_error(std::string("option '") + name + "' takes a read number from 1, not '" +
                         **text + "'");
    }
    *value = *count;
  }
  if (gif.to_read != 0 && gif.to_read < gif.from_read) {
    return usage_error("option '--to-read' must not come before '--from-read'");
  }
  return std::nullopt;
}

// Checks the computer's options; returns the exit status of a refusal, or
// nothing. `players` stays without levels when the computer does not play.
std::optional<int> check_computer_options(const Options& options, computer::Players& players) {
  if (options.computer && options.demo) {
    return usage_error("options '--computer' and '--demo' exclude each other");
  }
  if (options.computer_side && !options.computer) {
    return usage_error("option '--computer-side' needs '--computer'");
  }
  if (options.seed && !options.computer && !options.demo) {
    return usage_error("option '--seed' needs '--computer' or '--demo'");
  }
  app::ComputerChoice choice;
  for (const auto& [name, value] :
       {std::pair{"--computer", &options.computer},
        std::pair{"--computer-side", &options.computer_side}, std::pair{"--demo", &options.demo},
        std::pair{"--seed", &options.seed}}) {
    if (!*value) continue;
    const std::string wrong = app::check_computer_value(name, **value);
    if (!wrong.empty()) return usage_error(wrong);
  }
  if (options.computer) choice.versus = computer::parse_level(*options.computer);
  if (options.computer_side) choice.side = app::parse_side(*options.computer_side);
  if (options.demo) choice.demo = app::parse_demo(*options.demo);
  if (options.seed) choice.seed = app::parse_seed(*options.seed);
  players = choice.players(1);
  return std::nullopt;
}

// Records the run as an animated GIF: the virtual clock and the key reads of
// the replay drive the clip.
class GifRecording {
 public:
  GifRecording(const std::string& path, const GifRequest& request)
      : request_(request), writer_(open(path, request.options)), clip_(*writer_) {}

  replay::ClockOptions clock() {
    return replay::ClockOptions{
        platform::kPutTime,
        [this](platform::ScreenView screen, platform::Nanos from, platform::Nanos to) {
          if (request_.from_read == 0) clip_.start(screen, from);
          clip_.shown(screen, from, to);
          now_ = to;
        }};
  }

  void on_read(const display::Display& d) {
    ++reads_;
    const platform::ScreenView screen{d.pixels().data(), &d.palette()};
    if (reads_ == request_.from_read || request_.from_read == 0) clip_.start(screen, now_);
    if (reads_ == request_.to_read) clip_.stop(screen, now_);
  }

  // At the end of the run: the clip's last picture is the last screen.
  void finish(const replay::Outcome& outcome) {
    if (!clip_.started()) {
      throw std::invalid_argument("the run made only " + std::to_string(outcome.key_reads) +
                                  " key reads, so none is read " +
                                  std::to_string(request_.from_read));
    }
    if (request_.to_read > outcome.key_reads) {
      throw std::invalid_argument("the run made only " + std::to_string(outcome.key_reads) +
                                  " key reads, so none is read " +
                                  std::to_string(request_.to_read));
    }
    clip_.stop(platform::ScreenView{outcome.pixels.data(), &outcome.palette}, now_);
  }

  int frames() const { return writer_->frames(); }
  double seconds() const { return std::chrono::duration<double>(clip_.length()).count(); }

 private:
  // A file that cannot be opened is a GIF that cannot be written.
  static std::unique_ptr<platform::GifWriter> open(const std::string& path,
                                                   const platform::GifOptions& options) {
    try {
      return std::make_unique<platform::GifWriter>(path, options);
    } catch (const platform::GifError&) {
      throw;
    } catch (const std::runtime_error& e) {
      throw platform::GifError(e.what());
    }
  }

  GifRequest request_;
  std::unique_ptr<platform::GifWriter> writer_;
  platform::GifClip clip_;
  platform::Nanos now_{0};
  long reads_ = 0;
};

// The key script the options give, and where it came from for its error
// messages. A file that cannot be read is the script's fault (status 2).
struct Script {
  std::string text;
  std::string source;
};

Script load_script(const Options& options) {
  if (!options.keys_file) return {*options.keys, "bad key script"};
  try {
    return {replay::read_script_file(*options.keys_file),
            *options.keys_file == "-" ? "standard input" : *options.keys_file};
  } catch (const replay::ScriptError&) {
    throw;
  } catch (const std::exception& e) {
    throw replay::ScriptError(std::string("cannot read the key script: ") + e.what());
  }
}

// A recording cut off in a line plays up to the line before, with a warning.
void warn_if_cut(const Script& script, const Options& options) {
  try {
    if (const auto cut = replay::check_script(script.text).cut_line) {
      std::cerr << kName << ": warning: " << (options.keys_file ? script.source : "--keys") << ": "
                << replay::cut_warning(*cut) << '\n';
    }
  } catch (const replay::ScriptError& e) {
    throw replay::ScriptError(script.source + ": " + e.what());
  }
}

// Runs the script, into the GIF if there is one, with the computer playing
// as `players` says. A demo without a script ends with its match.
replay::Outcome run_script(const Script& script, GifRecording* gif,
                           const computer::Players& players, bool scripted) {
  try {
    if (players.top || players.bottom) {
      app::ComputerRun run;
      run.players = players;
      run.stop_at_final_result = !scripted;
      if (gif) {
        run.on_read = [gif](const display::Display& d, flow::ScreenId) { gif->on_read(d); };
        run.clock = gif->clock();
      }
      run.on_match = [](const app::MatchResult& match) {
        std::cout << app::match_line(match) << '\n';
      };
      return app::play_computer(script.text, run).outcome;
    }
    if (!gif) return replay::run(script.text);
    return replay::run(
        script.text, [&](const display::Display& d, flow::ScreenId) { gif->on_read(d); }, {},
        gif->clock());
  } catch (const replay::ScriptError& e) {
    throw replay::ScriptError(script.source + ": " + e.what());
  }
}

// The run's last screen, its GIF and the summary lines.
int write_results(const Options& options, const replay::Outcome& outcome, GifRecording* gif) {
  if (gif) {
    try {
      gif->finish(outcome);
    } catch (const std::invalid_argument& e) {
      return usage_error(std::string("option '--from-read' or '--to-read': ") + e.what());
    }
  }
  if (options.png) {
    platform::write_png(*options.png,
                        platform::ScreenView{outcome.pixels.data(), &outcome.palette});
  }
  std::cout << "screen=" << flow::screen_name(outcome.screen) << " reads=" << outcome.key_reads
            << '\n';
  if (gif) std::cout << "gif frames=" << gif->frames() << " seconds=" << gif->seconds() << '\n';
  return flush_output(0);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<int> done = parse_options(argc, argv, options)) return *done;
  GifRequest gif_request;
  if (std::optional<int> done = check_gif_options(options, gif_request)) return *done;
  computer::Players players;
  if (std::optional<int> done = check_computer_options(options, players)) return *done;
  // A demo without a script: nobody types, and the run ends with the match.
  const bool scripted = options.keys || options.keys_file;
  if (!scripted) options.keys = "idle*" + std::to_string(replay::kMaxReads);
  // An interrupted run leaves no temporary file of a screenshot behind.
  platform::remove_temporaries_on_signal();

  try {
    const Script script = load_script(options);
    warn_if_cut(script, options);
    std::unique_ptr<GifRecording> gif;
    if (options.gif) gif = std::make_unique<GifRecording>(*options.gif, gif_request);
    const auto outcome =
        std::make_unique<replay::Outcome>(run_script(script, gif.get(), players, scripted));
    return write_results(options, *outcome, gif.get());
  } catch (...) {
    return app::report(app::ending_of(std::current_exception()), kName);
  }
}

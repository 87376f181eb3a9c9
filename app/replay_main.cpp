// murgolax-replay: the game without a window, typed by a key script and
// photographed. Its command line is app/replay_options.h; its exit statuses
// are app/exit.h's.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/computer_match.h"
#include "app/exit.h"
#include "app/replay_options.h"
#include "backends/headless/headless.h"
#include "cli/finish.h"
#include "contract/screen.h"
#include "contract/shown_text.h"
#include "display/errors.h"
#include "input/key_script_reader.h"
#include "os/output_file.h"
#include "os/output_path.h"
#include "output/gif_clip.h"
#include "output/gif_writer.h"
#include "output/png_writer.h"
#include "replay/replay.h"
#include "replay/script_file.h"

namespace {

constexpr const char* kName = "murgolax-replay";
// Without --seed the computer plays the same keys in every run.
constexpr std::uint64_t kSeed = 1;

// What --gif and the options that go with it ask for.
struct GifRequest {
  output::GifOptions options;
  long from_read = 0;  // 0: from program start
  long to_read = 0;    // 0: to the end of the run
};

GifRequest gif_request(const app::ReplayOptions& options) {
  GifRequest gif;
  gif.options.loop = options.gif_loop;
  gif.options.scale = options.gif_scale.value_or(1);
  gif.options.four_by_three = options.gif_four_by_three.value_or(false);
  gif.options.max_bytes = options.gif_max_bytes.value_or(app::kDefaultGifMaxBytes);
  gif.from_read = options.from_read.value_or(0);
  gif.to_read = options.to_read.value_or(0);
  return gif;
}

int finish(const cli::Finish& finish) {
  return cli::finish(finish, kName);
}

// A --from-read or --to-read that no run of the script reaches: the run
// makes at most one read more than the script holds (the one that finds it
// used up).
std::optional<cli::Finish> check_reads(const GifRequest& gif, std::int64_t script_reads) {
  for (const auto& [name, read] :
       {std::pair{"--from-read", gif.from_read}, std::pair{"--to-read", gif.to_read}}) {
    if (read > script_reads + 1) {
      return app::replay_option_error(
          "option '" + std::string(name) + "': the script has " + std::to_string(script_reads) +
          " key reads, so its run makes no read " + std::to_string(read));
    }
  }
  return std::nullopt;
}

// Two outputs on one file: the later would replace the earlier unseen.
std::optional<cli::Finish> check_outputs(const app::ReplayOptions& options,
                                         const std::vector<std::string>& shots) {
  if (options.png && options.gif && os::same_output(*options.png, *options.gif)) {
    return app::replay_option_error("options '--png' and '--gif' write to one file, " +
                                    contract::shown_path(*options.gif));
  }
  for (const auto& [option, path] :
       {std::pair{"--png", options.png}, std::pair{"--gif", options.gif}}) {
    if (!path) continue;
    for (const std::string& shot : shots) {
      if (os::same_output(*path, shot)) {
        return app::replay_option_error("option '" + std::string(option) +
                                        "' and the script's shot:" + contract::shown_path(shot) +
                                        " write to one file");
      }
    }
  }
  return std::nullopt;
}

// Records the run as an animated GIF: the virtual clock and the key reads of
// the replay drive the clip.
class GifRecording {
 public:
  GifRecording(const std::string& path, const GifRequest& request)
      : path_(path), request_(request), writer_(open(path, request.options)), clip_(*writer_) {}

  replay::ClockOptions clock() {
    return replay::ClockOptions{
        contract::kPutTime,
        [this](contract::ScreenView screen, contract::Nanos from, contract::Nanos to) {
          if (request_.from_read == 0) clip_.start(screen, from);
          clip_.shown(screen, from, to);
          now_ = to;
        }};
  }

  void on_read(const display::Display& d) {
    ++reads_;
    const contract::ScreenView screen{d.pixels().data(), &d.palette()};
    if (reads_ == request_.from_read || request_.from_read == 0) clip_.start(screen, now_);
    if (reads_ == request_.to_read) clip_.stop(screen, now_);
  }

  // At the end of the run: the clip's last picture is the last screen.
  // The program may end before the script does, and a demo without a
  // script makes as many reads as its match takes: a read the run never
  // made is found only now, and the GIF asked for cannot be made (status 1,
  // as any GIF that cannot be written).
  void finish(const replay::Outcome& outcome) {
    for (const auto& [name, read] :
         {std::pair{"--from-read", request_.from_read}, std::pair{"--to-read", request_.to_read}}) {
      if (read > outcome.key_reads) {
        throw output::GifError(contract::shown_path(path_) + ": the run made only " +
                               std::to_string(outcome.key_reads) +
                               " key reads, none of them read " + std::to_string(read) + " (" +
                               name + ")");
      }
    }
    clip_.stop(contract::ScreenView{outcome.pixels.data(), &outcome.palette}, now_);
  }

  int frames() const { return writer_->frames(); }
  // How long the GIF plays, in seconds as plain decimals: "801.02".
  std::string seconds() const {
    const long cs = clip_.played_centiseconds();
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", cs / 100, cs % 100);
    return text;
  }

 private:
  // A file that cannot be opened is a GIF that cannot be written.
  static std::unique_ptr<output::GifWriter> open(const std::string& path,
                                                 const output::GifOptions& options) {
    try {
      return std::make_unique<output::GifWriter>(path, options);
    } catch (const output::GifError&) {
      throw;
    } catch (const std::runtime_error& e) {
      throw output::GifError(e.what());
    }
  }

  std::string path_;
  GifRequest request_;
  std::unique_ptr<output::GifWriter> writer_;
  output::GifClip clip_;
  contract::Nanos now_{0};
  long reads_ = 0;
};

// The key script the options give, and where it came from for its error
// messages. A file that cannot be read is the script's fault (status 2).
struct Script {
  std::string text;
  std::string source;
};

Script load_script(const app::ReplayOptions& options) {
  // A demo without a script: nobody types, and the run ends with the match.
  if (!options.keys && !options.keys_file) {
    return {"idle*" + std::to_string(input::kMaxReads), "bad key script"};
  }
  if (!options.keys_file) return {*options.keys, "bad key script"};
  try {
    return {
        replay::read_script_file(*options.keys_file),
        *options.keys_file == "-" ? "standard input" : contract::shown_path(*options.keys_file)};
  } catch (const input::ScriptError&) {
    throw;
  } catch (const std::exception& e) {
    throw input::ScriptError(std::string("cannot read the key script: ") + e.what());
  }
}

// Checks the whole script; a recording cut off in a line plays up to the
// line before, with a warning. Throws ScriptError naming the source.
input::ScriptCheck check_script(const Script& script, const app::ReplayOptions& options) {
  try {
    const input::ScriptCheck check = input::check_script(script.text);
    if (check.cut_line) {
      std::cerr << kName << ": warning: " << (options.keys_file ? script.source : "--keys") << ": "
                << input::cut_warning(*check.cut_line) << '\n';
    }
    return check;
  } catch (const input::ScriptError& e) {
    throw input::ScriptError(script.source + ": " + e.what());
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
  } catch (const input::ScriptError& e) {
    throw input::ScriptError(script.source + ": " + e.what());
  }
}

// The run's last screen, its GIF and the summary lines.
int write_results(const app::ReplayOptions& options, const replay::Outcome& outcome,
                  GifRecording* gif) {
  if (gif) gif->finish(outcome);
  if (options.png) {
    output::write_png(*options.png, contract::ScreenView{outcome.pixels.data(), &outcome.palette});
  }
  errno = 0;
  std::cout << "screen=" << flow::screen_name(outcome.screen) << " reads=" << outcome.key_reads
            << '\n';
  if (gif) std::cout << "gif frames=" << gif->frames() << " seconds=" << gif->seconds() << '\n';
  if (options.hash) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(contract::screen_hash(
                      contract::ScreenView{outcome.pixels.data(), &outcome.palette})));
    std::cout << "hash=" << hex << '\n';
  }
  return cli::flush_standard_output(0, kName);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = app::parse_replay_options(argc, argv);
  if (const auto* done = std::get_if<cli::Finish>(&parsed)) return finish(*done);
  const app::ReplayOptions& options = std::get<app::ReplayOptions>(parsed);
  const GifRequest request = gif_request(options);
  // An interrupted run leaves no temporary file of a screenshot behind.
  os::remove_temporaries_on_signal();
  os::on_reader_wait([](const std::string& path) {
    std::cerr << kName << ": waiting for a reader on " << contract::shown_path(path) << '\n';
  });

  try {
    const Script script = load_script(options);
    const input::ScriptCheck check = check_script(script, options);
    if (const auto refused = check_outputs(options, check.shots)) return finish(*refused);
    if (options.gif) {
      if (const auto refused = check_reads(request, check.reads)) return finish(*refused);
    }
    std::unique_ptr<GifRecording> gif;
    if (options.gif) gif = std::make_unique<GifRecording>(*options.gif, request);
    const bool scripted = options.keys || options.keys_file;
    const auto outcome = std::make_unique<replay::Outcome>(
        run_script(script, gif.get(), options.computer.players(kSeed), scripted));
    return write_results(options, *outcome, gif.get());
  } catch (const output::GifTooLarge& e) {
    return app::report(app::exit_of(std::make_exception_ptr(output::GifError(
                           std::string(e.what()) + " (--gif-max-size raises the limit)"))),
                       kName);
  } catch (...) {
    return app::report(app::exit_of(std::current_exception()), kName);
  }
}

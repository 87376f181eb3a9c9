// murgolax-replay: the game without a window, typed by a key script and
// photographed. Exit status 0 when the script or the program ran out, 1 when
// the game or a screenshot failed, 2 for bad options or a bad script.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/errors.h"
#include "platform/headless.h"
#include "platform/output_file.h"
#include "platform/png_writer.h"
#include "replay/key_script.h"
#include "replay/replay.h"
#include "replay/script_file.h"

namespace {

constexpr const char* kName = "murgolax-replay";

constexpr const char* kUsage = R"(Usage: murgolax-replay --keys "TOKENS" [--png FINAL.png]
       murgolax-replay --keys-file FILE [--png FINAL.png]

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
  @MS        the time of the next read in a recording; ignored here
Delays run on a virtual clock. When a read finds no token left, or the game
ends from its closing screen, the screen is written to FINAL.png (if given)
and one line is printed: screen=NAME reads=COUNT

Options:
  --keys TOKENS  the key script ("" is valid: stops at the first read)
  --keys-file FILE
                 the key script or recording in FILE; - reads standard input
  --png PATH     where to write the last screen
  --help         shows this text

Exit status: 0 done, 1 the game or a screenshot failed, 2 bad options or keys.
)";

struct Options {
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  std::optional<std::string> png;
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
    std::optional<std::string>* slot = nullptr;
    if (arg == "--keys") slot = &options.keys;
    if (arg == "--keys-file") slot = &options.keys_file;
    if (arg == "--png") slot = &options.png;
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
  if (!options.keys && !options.keys_file) {
    return usage_error("option '--keys' or '--keys-file' is required");
  }
  if (options.keys_file && options.keys_file->empty()) {
    return usage_error("option '--keys-file' needs a file name");
  }
  if (options.png && options.png->empty()) return usage_error("option '--png' needs a file name");
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (std::optional<int> done = parse_options(argc, argv, options)) return *done;
  // An interrupted run leaves no temporary file of a screenshot behind.
  platform::remove_temporaries_on_signal();

  // Where the script came from, for its error messages.
  std::string source = "bad key script";
  if (options.keys_file) {
    try {
      options.keys = replay::read_script_file(*options.keys_file);
    } catch (const replay::ScriptError& e) {
      return usage_error(e.what());
    } catch (const std::exception& e) {
      return usage_error(std::string("cannot read the key script: ") + e.what());
    }
    source = *options.keys_file == "-" ? "standard input" : *options.keys_file;
  }

  auto outcome = std::make_unique<replay::Outcome>();
  try {
    *outcome = replay::run(*options.keys);
  } catch (const replay::ScriptError& e) {
    return usage_error(source + ": " + e.what());
  } catch (const display::Error& e) {
    return failure(e.what());
  } catch (const platform::Stalled&) {
    return failure("the game waits in a pause that no key ends");
  } catch (const std::exception& e) {
    return failure(e.what());
  }

  if (options.png) {
    try {
      platform::write_png(*options.png,
                          platform::ScreenView{outcome->pixels.data(), &outcome->palette});
    } catch (const std::exception& e) {
      return failure(e.what());
    }
  }
  std::cout << "screen=" << flow::screen_name(outcome->screen) << " reads=" << outcome->key_reads
            << '\n';
  return flush_output(0);
}

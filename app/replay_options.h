#pragma once
// The replay tool's command line, from one table (see cli/command_line.h).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/choice/computer_choice.h"
#include "cli/command_line.h"

namespace app {

// 1 GiB: far more than a whole match at any scale (under 2 MB).
inline constexpr std::uint64_t kDefaultGifMaxBytes = std::uint64_t{1} << 30;

struct ReplayOptions {
  std::optional<std::string> keys;       // the key script itself
  std::optional<std::string> keys_file;  // or the file it is in ("-": standard input)
  std::optional<std::string> png;        // the last screen
  bool hash = false;                     // print the last screen's hash
  std::optional<std::string> gif;        // an animated GIF of the run
  bool gif_loop = false;
  std::optional<int> gif_scale;                // 1 or 2
  std::optional<bool> gif_four_by_three;       // --gif-aspect 4:3
  std::optional<long> from_read;               // the GIF from this key read (from 1)
  std::optional<long> to_read;                 // to this one
  std::optional<std::uint64_t> gif_max_bytes;  // the GIF is refused beyond this size
  ComputerChoice computer;                     // --computer, --computer-side, --demo, --seed
  bool operator==(const ReplayOptions&) const = default;
};

std::variant<ReplayOptions, cli::Finish> parse_replay_options(int argc, const char* const* argv);

std::string replay_usage();

// A command line error found once the script is known: "PROGRAM: MESSAGE"
// and the line that points to --help.
cli::Finish replay_option_error(const std::string& message);

}  // namespace app

#pragma once
// The key reads of a script one at a time, each with the time the script
// gives it (see input/key_script_reader.h): a step's `@MS` times its first
// read, and the reads of an `idle*N` are spread evenly from there up to the
// next time given (the trailer's, after the last step of a recording).
//
// Reads the script does not time get the time `untimed_gap` after the read
// before when a gap is given (a watch plays every read at some time), and no
// time without one (a headless replay leaves its clock alone). A time never
// comes before the one of the read before.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/platform.h"
#include "input/key_script_reader.h"

namespace replay {

struct TimedRead {
  input::Step::Kind kind = input::Step::Kind::Idle;  // Idle, Key or Pause
  contract::KeyString key;            // Key: the key read; Pause: the key that ends it
  std::optional<contract::Nanos> at;  // since the recording started
  std::vector<std::string> shots;     // the shots taken at this read, in order
};

class TimedReads {
 public:
  // `text` must outlive this. Throws ScriptError as ScriptReader does.
  explicit TimedReads(std::string_view text,
                      std::optional<contract::Nanos> untimed_gap = std::nullopt);

  // The next read; false when the script is used up, `read.shots` then
  // holding the shots after the last step. Throws ScriptError.
  bool next(TimedRead& read);

  // Once used up: the time a recording's trailer gives its end, if any.
  std::optional<contract::Nanos> end_time() const;

 private:
  bool next_step(input::Step& step, std::vector<std::string>* shots);
  std::optional<contract::Nanos> after_last(std::optional<contract::Nanos> at) const;

  input::ScriptReader reader_;
  std::optional<contract::Nanos> gap_;
  std::optional<contract::Nanos> last_;  // the time of the read before
  std::int64_t run_reads_ = 0;           // the reads of the idle run being played
  std::int64_t run_left_ = 0;            // its reads still to come
  std::optional<contract::Nanos> run_start_;
  std::optional<contract::Nanos> run_end_;
  input::Step ahead_;  // the step after the run, once looked at
  std::vector<std::string> ahead_shots_;
  bool have_ahead_ = false;
};

}  // namespace replay

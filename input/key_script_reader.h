#pragma once
// Key scripts: a keyboard typed ahead of time, one step per non-blocking key
// read, as the replay tool plays them into the headless platform and the
// browser page's test mode types them into the page; read and checked here. A recording of a match
// is a key script too, with a header, times and a trailer.
//
// A script is a text of tokens separated by whitespace. Each key read takes
// tokens in order:
//   shot:PATH  writes the screen the read was handed as a PNG to PATH; the
//              same read goes on with the next token. A path with blanks is
//              quoted: shot:"my shots/a.png", with \" and \\ inside the
//              quotes standing for " and \.
//   idle       the read finds no key and returns ""
//   idle*N     N reads in a row (N >= 1) that each find no key
//   X          one printable non-blank ASCII character: that key (case matters)
//   space      the space bar, " "
//   chr:N      the one-byte key string of code N, N = 0..255 in decimal
//   ext:N      the two-byte key string NUL, N (a key without a character)
//   pause K    Ctrl+Num Lock arriving just before the read, then the key
//              token K typed while paused. The read enters the pause, K ends
//              it and is taken away by it, so the read itself returns "".
//   @MS        the next read was made MS milliseconds after the recording
//              started; times never go back. A headless replay ignores
//              them; a watch (murgolax --watch) keeps their pace.
// So every read uses exactly one `idle`, key or `pause K` step (an `idle*N`
// covers N reads), after any number of shots and times.
//
// A recording opens with a header line and, when the program ended
// normally, closes with a trailer:
//   murgolax-recording 1 PROGRAM VERSION
//   ... tokens ...
//   end reads=N ms=T
// `1` is the version of this token language; the rest of the header line
// names the program that wrote it. The trailer counts the reads recorded
// and gives the time the recording ended. A recording is written in whole
// lines, so a last line without its line end was cut off where the writing
// stopped: it is left out, and the recording plays up to the line before
// (cut_line() says which line). A recording comes from elsewhere and never
// carries `shot:`.
//
// A UTF-8 byte-order mark at the very start is skipped. The whole script is
// checked before anything runs; a bad one is refused with a ScriptError
// naming the line and column.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "contract/key_event.h"

namespace input {

// A script that cannot be played; the message starts "line L, column C: ".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first word of a recording, and the token language it is written in.
inline constexpr std::string_view kRecordingMagic = "murgolax-recording";
inline constexpr int kTokenLanguage = 1;

// The most key reads a script may make: about two days of battle at the
// window's 60 reads a second. Bounds how long a replay can run (a few
// minutes at most, for the title menu's slowest reads).
inline constexpr std::int64_t kMaxReads = 10'000'000;
// The largest time a `@MS` may give: about 31 years.
inline constexpr std::int64_t kMaxMillis = 1'000'000'000'000;

struct Step {
  enum class Kind { Shot, Idle, Key, Pause };
  Kind kind = Kind::Idle;
  std::string path;         // Shot: the file to write
  contract::KeyString key;  // Key: the key typed; Pause: the key that ends the pause
  std::int64_t reads = 1;   // Idle: the reads that find nothing (idle*N)
  std::int64_t at_ms = -1;  // Idle, Key, Pause: the time of its first read, -1 when not given

  bool operator==(const Step&) const = default;
};

using Script = std::vector<Step>;

// A recording's trailer.
struct Trailer {
  std::int64_t reads = 0;
  std::int64_t ms = 0;
};

// Goes through a script step by step without holding more than one step,
// checking as it goes: next() throws ScriptError at the first fault.
class ScriptReader {
 public:
  // `text` must outlive the reader. Checks the header of a recording.
  explicit ScriptReader(std::string_view text);

  // The next step; false at the end of the script.
  bool next(Step& step);

  bool is_recording() const { return recording_; }
  // The trailer, once next() has returned false; none for a plain script
  // or a recording that was cut off.
  const std::optional<Trailer>& trailer() const { return trailer_; }
  // Reads the steps so far cover.
  std::int64_t reads() const { return reads_; }
  // The line of a recording that was cut off and left out, if any.
  std::optional<std::int64_t> cut_line() const { return cut_line_; }

 private:
  struct Token {
    std::string_view text;
    std::int64_t line = 0;
    std::int64_t column = 0;
  };
  bool lex(Token& token);
  [[noreturn]] void reject(const Token& token, const std::string& why) const;
  [[noreturn]] void reject_at(std::int64_t line, std::int64_t column, const std::string& why) const;
  bool key_token(const Token& token, contract::KeyString& key) const;
  std::int64_t number(const Token& token, std::string_view digits, std::int64_t lo,
                      std::int64_t hi) const;
  std::string unquote(const Token& token) const;
  void read_header();
  void read_trailer(const Token& end);
  void take_time(const Token& token);
  void no_time_waiting() const;
  void read_step(const Token& token, Step& step);
  void count_reads(const Token& token, std::int64_t reads);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 1;
  std::size_t line_start_ = 0;
  bool recording_ = false;
  bool done_ = false;
  std::optional<Trailer> trailer_;
  std::int64_t reads_ = 0;
  std::int64_t last_ms_ = 0;
  std::optional<Token> time_;  // a `@MS` waiting for its read
  std::optional<std::int64_t> cut_line_;
};

struct ScriptCheck {
  std::int64_t reads = 0;                // the key reads the script covers
  std::optional<std::int64_t> cut_line;  // see ScriptReader::cut_line()
  std::vector<std::string> shots;        // the files its shots write, each once
};

// Checks a whole script. Throws ScriptError.
ScriptCheck check_script(std::string_view text);
// Checks a whole recording: a script that is no recording (no header, an
// empty file) is refused too. Throws ScriptError.
ScriptCheck check_recording(std::string_view text);
std::int64_t count_reads(std::string_view text);

// The warning for a recording cut off in `line`: "line L: ...", one line.
std::string cut_warning(std::int64_t line);

// All steps of a script, for tests and small scripts. Throws ScriptError.
Script parse_script(std::string_view text);

// The token for what a key read returned: "idle" for "", else a key token.
// A key string no key token stands for (longer than two bytes, or two bytes
// not starting with NUL) is given as ext:0: like it, it is not empty and
// equals no one-character key, which is all the game ever asks of a key.
std::string token_for(const contract::KeyString& key);

}  // namespace input

#include "input/key_script_reader.h"

#include <algorithm>
#include <utility>

#include "contract/shown_text.h"

namespace input {
namespace {

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr std::string_view kQuotedShot = "shot:\"";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The token as messages show it.
std::string quoted(std::string_view token) {
  return contract::quoted(token);
}

}  // namespace

ScriptReader::ScriptReader(std::string_view text) : text_(text) {
  // Some editors start a UTF-8 text with a byte-order mark; columns count
  // from after it.
  if (text_.starts_with(kByteOrderMark)) text_.remove_prefix(kByteOrderMark.size());
  if (text_.starts_with(kRecordingMagic) &&
      (text_.size() == kRecordingMagic.size() || is_separator(text_[kRecordingMagic.size()]))) {
    recording_ = true;
    const std::size_t header_end = text_.find('\n');
    const std::size_t return_at = text_.substr(0, header_end).find('\r');
    if (return_at != std::string_view::npos && return_at + 1 < text_.size() &&
        text_[return_at + 1] != '\n') {
      reject_at(1, static_cast<std::int64_t>(return_at) + 1,
                "the header line ends in a carriage return alone (CR): a recording's lines end "
                "in LF, or CR LF");
    }
    // The recorder writes whole lines: a last line without its line end was
    // cut off (a full disk, a killed program), and what it holds is not
    // read. A cut header leaves nothing to read and is refused below.
    const std::size_t last_break = text_.rfind('\n');
    if (text_.back() != '\n' && last_break != std::string_view::npos) {
      text_ = text_.substr(0, last_break + 1);
      cut_line_ = 1 + std::count(text_.begin(), text_.end(), '\n');
    }
    read_header();
  }
}

void ScriptReader::reject_at(std::int64_t line, std::int64_t column, const std::string& why) const {
  throw ScriptError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                    why);
}

void ScriptReader::reject(const Token& token, const std::string& why) const {
  reject_at(token.line, token.column, "bad token " + quoted(token.text) + ": " + why);
}

// Skips separators, then takes the next token and its place; false at the end of the text. Columns
// count bytes from 1, so a tab counts as one and a UTF-8 character as several.
bool ScriptReader::lex(Token& token) {
  while (pos_ < text_.size() && is_separator(text_[pos_])) {
    if (text_[pos_] == '\n') {
      ++line_;
      line_start_ = pos_ + 1;
    }
    ++pos_;
  }
  const auto column = [&](std::size_t at) {
    return static_cast<std::int64_t>(at - line_start_) + 1;
  };
  if (pos_ == text_.size()) {
    // Only a header line can be left without its line end here.
    if (recording_ && text_.back() != '\n') {
      reject_at(line_, column(pos_), "the recording stops in its header line: it was cut off");
    }
    return false;
  }
  const std::size_t start = pos_;
  token.line = line_;
  token.column = column(start);
  if (text_.substr(start).starts_with(kQuotedShot)) {
    // A quoted path runs to the closing quote, blanks and all.
    std::size_t i = start + kQuotedShot.size();
    while (i < text_.size() && text_[i] != '"' && text_[i] != '\n') {
      // An escaped character is stepped over together with its backslash, so \" does not end the
      // path. A backslash before a line end is no escape, which lets the loop stop at that line
      // end.
      const bool escape = text_[i] == '\\' && i + 1 < text_.size() && text_[i + 1] != '\n';
      i += escape ? 2 : 1;
    }
    if (i >= text_.size() || text_[i] != '"') {
      token.text = text_.substr(start, std::min(i, text_.size()) - start);
      reject(token, "the quoted path has no closing quote on its line");
    }
    pos_ = i + 1;
    token.text = text_.substr(start, pos_ - start);
    if (pos_ < text_.size() && !is_separator(text_[pos_])) {
      reject(token, "a blank must follow the closing quote");
    }
  } else {
    while (pos_ < text_.size() && !is_separator(text_[pos_])) ++pos_;
    token.text = text_.substr(start, pos_ - start);
  }
  // A token that touches the end of the text may be half a token: in a header cut to
  // "murgolax-recording 1" the version could have been longer.
  if (recording_ && pos_ == text_.size()) {
    reject(token, "the recording stops in its header line: it was cut off");
  }
  return true;
}

// Takes decimal digits alone, so a sign or an empty text is refused; leading zeros pass, and 007
// is 7.
std::int64_t ScriptReader::number(const Token& token, std::string_view digits, std::int64_t lo,
                                  std::int64_t hi) const {
  const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
  if (digits.empty()) reject(token, "a number " + range + " must follow");
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') reject(token, "the number must be decimal digits, " + range);
    value = value * 10 + (c - '0');
    // Checking after each digit stops a long number before it can overflow: the largest hi passed
    // in is kMaxMillis, so value stays within about ten times that.
    if (value > hi) reject(token, "the number must be " + range);
  }
  if (value < lo) reject(token, "the number must be " + range);
  return value;
}

// Stores the key string a key token stands for; false for any other token.
bool ScriptReader::key_token(const Token& token, contract::KeyString& key) const {
  const std::string_view t = token.text;
  if (t.size() == 1) {
    auto byte = static_cast<unsigned char>(t[0]);
    if (byte < 33 || byte > 126) return false;
    key.assign(1, t[0]);
    return true;
  }
  if (t == "space") {
    key.assign(1, ' ');
    return true;
  }
  if (t.starts_with("chr:")) {
    key.assign(1, static_cast<char>(number(token, t.substr(4), 0, 255)));
    return true;
  }
  if (t.starts_with("ext:")) {
    key.assign(1, '\0');
    key += static_cast<char>(number(token, t.substr(4), 0, 255));
    return true;
  }
  return false;
}

// Gives the path of a shot token with quotes and escapes taken off: shot:"a\"b.png" becomes
// a"b.png. It relies on lex having found the closing quote, which is cut off here without a look.
std::string ScriptReader::unquote(const Token& token) const {
  std::string path;
  if (token.text.starts_with(kQuotedShot)) {
    const std::string_view inside =
        token.text.substr(kQuotedShot.size(), token.text.size() - kQuotedShot.size() - 1);
    for (std::size_t i = 0; i < inside.size(); ++i) {
      if (inside[i] == '\\') {
        ++i;
        if (i == inside.size() || (inside[i] != '"' && inside[i] != '\\')) {
          reject(token, "inside quotes only \\\" and \\\\ may follow a backslash");
        }
      }
      path += inside[i];
    }
  } else {
    path = std::string(token.text.substr(5));
  }
  if (path.empty()) reject(token, "a file name must follow \"shot:\"");
  // Bytes from 128 up pass, so UTF-8 names are accepted, while a tab that lex let through inside
  // quotes is refused.
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) reject(token, "a file name holds no control characters");
  }
  return path;
}

// Leaves pos_ on the line end of the header, so that the next lex counts the line. A header with a
// version and a blank but no line end gets through here, and the first next() refuses it.
void ScriptReader::read_header() {
  Token magic;
  lex(magic);
  Token version;
  // lex skips line ends too, so a version standing on a later line has to be turned down by its
  // line number.
  if (!lex(version) || version.line != 1) {
    reject_at(1, static_cast<std::int64_t>(kRecordingMagic.size()) + 1,
              "the recording header needs its token language version, " +
                  std::to_string(kTokenLanguage) + ", after \"" + std::string(kRecordingMagic) +
                  "\"");
  }
  // Compared as text, so 01 is refused as well.
  if (version.text != std::to_string(kTokenLanguage)) {
    reject(version, "a recording in token language " + std::string(version.text) +
                        " is not one this program reads (it reads " +
                        std::to_string(kTokenLanguage) + ")");
  }
  // The rest of the line names the program that wrote the recording.
  while (pos_ < text_.size() && text_[pos_] != '\n') {
    auto byte = static_cast<unsigned char>(text_[pos_]);
    if ((byte < 32 && text_[pos_] != '\t' && text_[pos_] != '\r') || byte > 126) {
      reject_at(1, static_cast<std::int64_t>(pos_) + 1,
                "the recording header holds a byte that is not printable text");
    }
    ++pos_;
  }
}

void ScriptReader::count_reads(const Token& token, std::int64_t reads) {
  // reads_ never passes kMaxReads, so the difference is the room left: after 9,999,998 reads
  // idle*2 still fits and idle*3 does not.
  if (reads > kMaxReads - reads_) {
    reject(token, "the script would make more than " + std::to_string(kMaxReads) + " key reads");
  }
  reads_ += reads;
}

void ScriptReader::read_trailer(const Token& end) {
  Token field;
  std::int64_t values[2] = {0, 0};
  const std::string_view names[2] = {"reads=", "ms="};
  for (int i = 0; i < 2; ++i) {
    if (!lex(field) || !field.text.starts_with(names[i])) {
      reject(end, "the trailer goes \"end reads=N ms=T\"");
    }
    values[i] =
        number(field, field.text.substr(names[i].size()), 0, i == 0 ? kMaxReads : kMaxMillis);
  }
  if (values[0] != reads_) {
    reject(end, "the trailer counts " + std::to_string(values[0]) +
                    " reads, but the recording has " + std::to_string(reads_));
  }
  if (values[1] < last_ms_) reject(field, "the recording ends before its last read");
  Token after;
  if (lex(after)) reject(after, "nothing may follow the trailer");
  // The recording ended whole: what was left out after it is no cut line.
  if (cut_line_) reject_at(*cut_line_, 1, "nothing may follow the trailer");
  trailer_ = Trailer{values[0], values[1]};
}

// Holds a time back for the read that follows. A time equal to the one before passes, and a shot
// in between leaves the time waiting, since only read_step clears it.
void ScriptReader::take_time(const Token& token) {
  if (time_) reject(token, "two times in a row: a time goes just before the read it times");
  const std::int64_t ms = number(token, token.text.substr(1), 0, kMaxMillis);
  if (ms < last_ms_) {
    reject(token, "times never go back, and the time before was " + std::to_string(last_ms_));
  }
  last_ms_ = ms;
  time_ = token;
}

void ScriptReader::no_time_waiting() const {
  if (time_) reject(*time_, "a time must be followed by the read it times");
}

// Builds the step for an idle, key or pause token. Each covers the default of one read except
// idle*N: "@100 idle*5" gives reads 5 and at_ms 100.
void ScriptReader::read_step(const Token& token, Step& step) {
  const std::string_view t = token.text;
  if (t == kRecordingMagic) {
    reject(token, "a recording header goes only at the very start of a file");
  }
  if (t == "idle") {
    step.kind = Step::Kind::Idle;
  } else if (t.starts_with("idle*")) {
    step.kind = Step::Kind::Idle;
    step.reads = number(token, t.substr(5), 1, kMaxReads);
  } else if (t == "pause") {
    step.kind = Step::Kind::Pause;
    Token ender;
    if (!lex(ender)) {
      // The fault is laid on "pause", as there is no second token to point at.
      reject(token, "it ends the script, but a key token must follow to end the pause");
    }
    if (!key_token(ender, step.key)) {
      reject(ender, "after \"pause\" a key token must follow to end the pause");
    }
  } else if (key_token(token, step.key)) {
    step.kind = Step::Kind::Key;
  } else {
    reject(token,
           "not a key (one printable character, \"space\", \"chr:N\", \"ext:N\") "
           "nor \"idle\", \"idle*N\", \"pause\", \"@MS\" or \"shot:PATH\"");
  }
  count_reads(token, step.reads);
  if (time_) step.at_ms = last_ms_;
  time_.reset();
}

bool ScriptReader::next(Step& step) {
  if (done_) return false;
  Token token;
  for (;;) {
    // Each pass starts from a blank step, so a caller can reuse one Step even after moving from
    // it.
    step = Step{};
    if (!lex(token)) {
      no_time_waiting();
      done_ = true;
      return false;
    }
    const std::string_view t = token.text;
    // A lone @ is left for read_step, which takes it as that key.
    if (t.size() > 1 && t[0] == '@') {
      take_time(token);
      continue;
    }
    if (t.starts_with("shot:")) {
      // A recording comes from elsewhere: it never chooses files to write.
      if (recording_) reject(token, "a recording takes no screenshots; only a key script does");
      step.kind = Step::Kind::Shot;
      step.path = unquote(token);
      return true;
    }
    // In a plain script "end" has no meaning and falls through to read_step, which refuses it.
    if (t == "end" && recording_) {
      no_time_waiting();
      read_trailer(token);
      done_ = true;
      return false;
    }
    read_step(token, step);
    return true;
  }
}

// All or nothing: a fault anywhere throws, and the steps gathered so far are lost.
Script parse_script(std::string_view text) {
  ScriptReader reader(text);
  Script script;
  Step step;
  while (reader.next(step)) script.push_back(std::move(step));
  return script;
}

std::string token_for(const contract::KeyString& key) {
  if (key.empty()) return "idle";
  if (key.size() == 1) {
    auto byte = static_cast<unsigned char>(key[0]);
    if (byte == ' ') return "space";
    if (byte >= 33 && byte <= 126) return key;
    return "chr:" + std::to_string(byte);
  }
  if (key.size() == 2 && key[0] == '\0') {
    return "ext:" + std::to_string(static_cast<unsigned char>(key[1]));
  }
  return "ext:0";
}

ScriptCheck check_script(std::string_view text) {
  ScriptReader reader(text);
  ScriptCheck check;
  Step step;
  while (reader.next(step)) {
    if (step.kind == Step::Kind::Shot &&
        std::find(check.shots.begin(), check.shots.end(), step.path) == check.shots.end()) {
      check.shots.push_back(std::move(step.path));
    }
  }
  check.reads = reader.reads();
  check.cut_line = reader.cut_line();
  return check;
}

ScriptCheck check_recording(std::string_view text) {
  if (!ScriptReader(text).is_recording()) {
    throw ScriptError(std::string("line 1, column 1: ") +
                      (text.empty() ? "the file is empty" : "the file is a key script") +
                      ", not a recording: a recording starts with \"" +
                      std::string(kRecordingMagic) + "\" (murgolax --record writes one)");
  }
  return check_script(text);
}

std::int64_t count_reads(std::string_view text) {
  return check_script(text).reads;
}

std::string cut_warning(std::int64_t line) {
  return "line " + std::to_string(line) +
         ": the recording is cut off in this line (its writing stopped there); it plays up to " +
         (line > 2 ? "the end of line " + std::to_string(line - 1) : std::string("its header"));
}

}  // namespace input

#include "replay/key_script.h"

#include <utility>

#include "platform/png_writer.h"

namespace replay {
namespace {

using platform::KeyEvent;
using platform::KeyString;

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

// The token in quotes, bytes that would not print shown as \xNN.
std::string quoted(std::string_view token) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : token) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  out += '"';
  return out;
}

[[noreturn]] void reject(std::string_view token, const std::string& why) {
  throw ScriptError("bad token " + quoted(token) + ": " + why);
}

// The code of "chr:N" / "ext:N": decimal digits only, 0..255.
unsigned char code_of(std::string_view token, std::string_view digits) {
  if (digits.empty()) reject(token, "a code 0 to 255 must follow the colon");
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') reject(token, "the code must be a decimal number 0 to 255");
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) reject(token, "the code must be 0 to 255");
  }
  return static_cast<unsigned char>(value);
}

// Stores the key string a key token stands for; false for any other token.
bool key_token(std::string_view token, KeyString& key) {
  if (token.size() == 1) {
    auto byte = static_cast<unsigned char>(token[0]);
    if (byte < 33 || byte > 126) return false;
    key.assign(1, token[0]);
    return true;
  }
  if (token == "space") {
    key.assign(1, ' ');
    return true;
  }
  if (token.starts_with("chr:")) {
    key.assign(1, static_cast<char>(code_of(token, token.substr(4))));
    return true;
  }
  if (token.starts_with("ext:")) {
    key.assign(1, '\0');
    key += static_cast<char>(code_of(token, token.substr(4)));
    return true;
  }
  return false;
}

}  // namespace

Script parse_script(std::string_view text) {
  std::vector<std::string_view> tokens = split(text);
  Script script;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string_view token = tokens[i];
    Step step;
    if (token.starts_with("shot:")) {
      step.kind = Step::Kind::Shot;
      step.path = std::string(token.substr(5));
      if (step.path.empty()) reject(token, "a file name must follow \"shot:\"");
    } else if (token == "idle") {
      step.kind = Step::Kind::Idle;
    } else if (token == "pause") {
      step.kind = Step::Kind::Pause;
      if (i + 1 == tokens.size()) {
        reject(token, "it ends the script, but a key token must follow to end the pause");
      }
      std::string_view ender = tokens[++i];
      if (!key_token(ender, step.key)) {
        reject(ender, "after \"pause\" a key token must follow to end the pause");
      }
    } else if (key_token(token, step.key)) {
      step.kind = Step::Kind::Key;
    } else {
      reject(token,
             "not a key (one printable character, \"space\", \"chr:N\", \"ext:N\") "
             "nor \"idle\", \"pause\" or \"shot:PATH\"");
    }
    script.push_back(std::move(step));
  }
  return script;
}

ScriptPlayer::ScriptPlayer(Script script) : script_(std::move(script)) {}

bool ScriptPlayer::feed(platform::Moment moment, platform::HeadlessPlatform& platform) {
  if (moment == platform::Moment::Paused) {
    if (ending_pause_) {
      ending_pause_ = false;
      platform.push_key(std::move(pause_end_));
    }
    return true;
  }
  if (moment != platform::Moment::KeyRead) return true;
  ++key_reads_;
  while (next_ < script_.size()) {
    const Step& step = script_[next_++];
    switch (step.kind) {
      case Step::Kind::Shot: {
        const platform::ScreenView* screen = platform.last_screen();
        if (screen == nullptr) throw std::runtime_error("no screen to write to " + step.path);
        platform::write_png(step.path, *screen);
        break;  // the same read goes on with the next step
      }
      case Step::Kind::Idle: return true;
      case Step::Kind::Key: platform.push_key(step.key); return true;
      case Step::Kind::Pause:
        platform.push(KeyEvent{KeyEvent::Kind::Pause, {}});
        ending_pause_ = true;
        pause_end_ = step.key;
        return true;
    }
  }
  return false;
}

}  // namespace replay

#include "backends/web/web_script.h"

#include <utility>

namespace backends::web {

WebScript::WebScript(std::string_view text) : steps_(input::parse_script(text)) {
  for (const input::Step& step : steps_) {
    if (step.kind == input::Step::Kind::Shot) {
      throw input::ScriptError("\"shot:" + step.path +
                               "\": the page writes no files, so it takes no shots");
    }
  }
}

WebScript::Typed WebScript::at_key_read() {
  ++key_reads_;
  if (idle_left_ > 0) {
    --idle_left_;
    return {};
  }
  if (next_ == steps_.size()) return {Typed::Kind::UsedUp, {}};
  input::Step& step = steps_[next_++];
  switch (step.kind) {
    case input::Step::Kind::Idle: idle_left_ = step.reads - 1; return {};
    case input::Step::Kind::Key: return {Typed::Kind::Key, std::move(step.key)};
    case input::Step::Kind::Pause:
      pause_end_ = step.key;
      return {Typed::Kind::Pause, std::move(step.key)};
    case input::Step::Kind::Shot: break;  // refused by the constructor
  }
  return {};
}

std::optional<contract::KeyString> WebScript::while_paused() {
  return std::exchange(pause_end_, std::nullopt);
}

}  // namespace backends::web

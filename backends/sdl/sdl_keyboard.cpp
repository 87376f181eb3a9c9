#include "backends/sdl/sdl_keyboard.h"

namespace backends::sdl {

SdlKeyboard::SdlKeyboard(input::KeyRepeat& repeats, bool classic_repeat,
                         const input::KeyBindings& keys)
    : repeats_(repeats), classic_(classic_repeat), keys_(keys) {}

void SdlKeyboard::bind(std::vector<KeyAction>& out, std::size_t from) const {
  for (std::size_t i = from; i < out.size(); ++i) {
    if (out[i].type == KeyAction::Type::Deliver) out[i].event = keys_.translate(out[i].event);
  }
}

void SdlKeyboard::attribute(SDL_Scancode scancode, contract::Nanos t,
                            const std::vector<KeyAction>& out, std::size_t at) {
  if (at >= out.size()) return;
  if (out[at].type == KeyAction::Type::Deliver) repeats_.keystroke(scancode, out[at].event, t);
}

void SdlKeyboard::feed(const SDL_Event& event, contract::Nanos t, std::vector<KeyAction>& out) {
  if (event.type == SDL_WINDOWEVENT) {
    if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) repeats_.release_all();
    return;
  }
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP && event.type != SDL_TEXTINPUT) return;
  if (classic_) {
    const std::size_t before = out.size();
    mapper_.feed(event, out);
    bind(out, before);
    return;
  }
  if (event.type == SDL_TEXTINPUT && drop_text_) {
    drop_text_ = false;
    return;
  }
  drop_text_ = false;
  const SDL_Scancode scancode = event.key.keysym.scancode;
  if (event.type == SDL_KEYDOWN && event.key.repeat != 0 && repeats_.holds(scancode)) {
    drop_text_ = true;
    return;
  }

  // The mapper gives one keystroke per key down, in order, but a key that
  // may produce text only once its text came or the next key event did:
  // the first keystroke after the event is then the waiting key's.
  const std::size_t before = out.size();
  const std::optional<Pending> waiting = pending_;
  mapper_.feed(event, out);
  bind(out, before);
  std::size_t next = before;
  const bool waiting_done = waiting && (event.type == SDL_KEYDOWN || !mapper_.waiting_for_text());
  if (waiting_done) {
    attribute(waiting->scancode, waiting->time, out, next++);
    pending_.reset();
  }
  if (event.type == SDL_KEYDOWN) {
    if (mapper_.waiting_for_text()) {
      pending_ = Pending{scancode, t};
    } else {
      attribute(scancode, t, out, next);
    }
  }
  if (event.type == SDL_KEYUP) repeats_.release(scancode, t);
}

void SdlKeyboard::end_batch(std::vector<KeyAction>& out) {
  const std::size_t before = out.size();
  mapper_.end_batch(out);
  bind(out, before);
  if (pending_ && !mapper_.waiting_for_text()) {
    if (!classic_) attribute(pending_->scancode, pending_->time, out, before);
    pending_.reset();
  }
}

}  // namespace backends::sdl

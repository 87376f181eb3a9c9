#pragma once
// A platform that wraps another and adds to it: the recorder, the watch, the
// computer opponent and online play are layers over a backend. A layer
// forwards everything it does not change, so a call added to the contract
// reaches the backend through every layer without each one repeating it.

#include <string>

#include "contract/platform.h"

namespace contract {

class PlatformLayer : public Platform {
 public:
  explicit PlatformLayer(Platform& inner) : inner_(&inner) {}

  void poll(Moment moment, InputSink& sink, ScreenView screen) override {
    inner_->poll(moment, sink, screen);
  }
  void wait_until(Nanos deadline, Moment moment, InputSink& sink, ScreenView screen) override {
    inner_->wait_until(deadline, moment, sink, screen);
  }
  void key_read(const KeyString& key) override { inner_->key_read(key); }
  Nanos now() override { return inner_->now(); }
  bool wake_on_readable(int descriptor) override { return inner_->wake_on_readable(descriptor); }
  void set_title_note(const std::string& note) override { inner_->set_title_note(note); }
  void close() override { inner_->close(); }

 protected:
  Platform& inner() { return *inner_; }

 private:
  Platform* inner_;
};

}  // namespace contract

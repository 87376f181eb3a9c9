#pragma once
// The title bar while playing by code: how the packets go to the other
// player (direct or relayed) and their round trip, and the check value both
// windows show (docs/online.md), beside what the session puts there.

#include <chrono>
#include <string>

#include "contract/platform_layer.h"
#include "net/rtc/rtc_link.h"

namespace app {

class PathNote : public contract::PlatformLayer {
 public:
  PathNote(contract::Platform& inner, const net::rtc::RtcLink& link)
      : PlatformLayer(inner), link_(link) {}

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override {
    refresh();
    PlatformLayer::poll(moment, sink, screen);
  }
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override {
    refresh();
    PlatformLayer::wait_until(deadline, moment, sink, screen);
  }
  void set_title_note(const std::string& note) override {
    session_note_ = note;
    show();
  }

 private:
  void refresh();  // at most once a second
  void show();

  const net::rtc::RtcLink& link_;
  std::string session_note_, path_note_, shown_ = "-";
  std::chrono::steady_clock::time_point next_{};
};

// "direct, 23 ms, check K7Q D2M" (parts not known yet left out).
std::string path_line(net::rtc::Path path, std::optional<std::chrono::milliseconds> round_trip,
                      const std::string& check);

}  // namespace app

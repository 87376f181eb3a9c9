#pragma once
// The title bar while playing by code: how the packets go to the other
// player (ENet straight to the host, or WebRTC direct or relayed) and their
// round trip, and the check value both windows show (docs/online.md),
// beside what the session puts there.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "contract/platform_layer.h"
#include "net/rtc/member_link.h"

namespace app {

class PathNote : public contract::PlatformLayer {
 public:
  // `report`: the other player's connection, while there is one.
  using Report = std::function<std::optional<net::rtc::PathReport>()>;
  PathNote(contract::Platform& inner, Report report)
      : PlatformLayer(inner), report_(std::move(report)) {}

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

  Report report_;
  std::string session_note_, path_note_, shown_ = "-";
  std::chrono::steady_clock::time_point next_{};
};

// "direct, 23 ms, check K7Q D2M" (parts not known yet left out).
std::string path_line(const net::rtc::PathReport& report);

}  // namespace app

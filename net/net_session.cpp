// What the host and the guest of online play share (see net_play.h).
#include <algorithm>
#include <array>

#include "net/net_play.h"

namespace net {

namespace {

struct Line {
  EndReason reason;
  SessionEnded::Why why;
  const char* before;  // the line, or its part before the detail
  const char* after;   // after the detail; nullptr: the line takes none
};

// Every line online play ends with. LinkLost gives the seconds waited.
constexpr std::array<Line, 7> kLines = {{
    {EndReason::PeerLeft, SessionEnded::Why::PeerLeft, "The other player has left the game.",
     nullptr},
    {EndReason::OutOfStep, SessionEnded::Why::OutOfStep, "The two games are out of step",
     ": the game has stopped."},
    {EndReason::NoAnswer, SessionEnded::Why::Refused, "The host does not answer.", nullptr},
    {EndReason::Refused, SessionEnded::Why::Refused, "The host refuses: ", "."},
    {EndReason::LinkLost, SessionEnded::Why::PeerLeft, "No word from the other player for ",
     " seconds: the game has ended."},
    {EndReason::FellBehind, SessionEnded::Why::PeerLeft,
     "This window fell behind the match and was dropped.", nullptr},
    {EndReason::MatchOver, SessionEnded::Why::PeerLeft, "The match has ended.", nullptr},
}};

const Line& line_of(EndReason reason) {
  return *std::find_if(kLines.begin(), kLines.end(),
                       [reason](const Line& l) { return l.reason == reason; });
}

}  // namespace

std::string end_line(EndReason reason, const std::string& detail, const Timing& timing) {
  const Line& line = line_of(reason);
  if (line.after == nullptr) return line.before;
  if (reason == EndReason::LinkLost) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(timing.silence + timing.resume_within);
    return line.before + std::to_string(seconds.count()) + line.after;
  }
  if (reason == EndReason::OutOfStep) {
    return line.before + (detail.empty() ? std::string() : " (" + detail + ")") + line.after;
  }
  return line.before + detail + line.after;
}

std::string spectator_note(std::size_t count) {
  if (count == 0) return "";
  return std::to_string(count) + (count == 1 ? " spectator" : " spectators");
}

Session::Session(contract::Platform& inner, Link& link, Hello ours, Timing timing)
    : contract::PlatformLayer(inner), link_(link), ours_(std::move(ours)), timing_(timing) {
  window_wakes_ = this->inner().wake_on_readable(link_.descriptor());
}

Session::~Session() {
  stop_waking();
}

void Session::stop_waking() {
  // Nobody serves the link once the session is over: data left on it would
  // end every sleep of the window at once.
  if (window_wakes_) inner().wake_on_readable(-1);
  window_wakes_ = false;
}

namespace {

Alive alive_for(const Link& link, Link::PeerId peer) {
  const auto quiet = link.quiet_for(peer).count();
  return Alive{static_cast<std::uint16_t>(std::clamp<long long>(quiet, 0, 0xffff))};
}

}  // namespace

void Session::keep_alive(const std::vector<Link::PeerId>& peers) {
  const auto t = Clock::now();
  if (t - last_alive_ < kKeepAlive) return;
  for (Link::PeerId peer : peers) link_.send(peer, alive_for(link_, peer));
  link_.flush();
  last_alive_ = t;
}

void Session::say_lost(Link::PeerId peer) {
  link_.send(peer, alive_for(link_, peer));
  link_.flush();
}

void Session::farewell(const std::vector<Link::PeerId>& peers, StopReason stop) {
  if (state_ == State::Closed) return;
  state_ = State::Closed;
  stop_waking();
  for (Link::PeerId peer : peers) link_.send(peer, Stop{stop});
  link_.farewell(kFarewell);
}

void Session::end(EndReason reason, const std::string& detail) {
  state_ = State::Closed;
  stop_waking();
  throw SessionEnded{line_of(reason).why, end_line(reason, detail, timing_)};
}

void Session::serve_window(contract::Moment moment, contract::InputSink& sink,
                           contract::ScreenView screen, contract::Nanos deadline) {
  if (overlay_ != nullptr && !notice_.empty()) screen = overlay_->over(screen, notice_);
  if (deadline == contract::kForever) {
    inner().poll(moment, sink, screen);
  } else {
    inner().wait_until(deadline, moment, sink, screen);
  }
}

void Session::wait_window(contract::Moment moment, contract::InputSink& sink,
                          contract::ScreenView screen, contract::Nanos deadline) {
  if (window_wakes_) {
    const contract::Nanos turn = inner().now() + contract::Nanos(kNetworkTurn);
    serve_window(moment, sink, screen, std::min(deadline, turn));
  } else if (deadline == contract::kForever) {
    serve_window(moment, sink, screen, contract::kForever);
  } else {
    const contract::Nanos step = inner().now() + contract::Nanos(std::chrono::milliseconds(10));
    serve_window(moment, sink, screen, std::min(deadline, step));
  }
}

std::chrono::milliseconds Session::network_wait(std::chrono::milliseconds sleep) const {
  return window_wakes_ ? std::chrono::milliseconds(0) : sleep;
}

std::string Session::lost_notice() const {
  const auto left = timing_.resume_within - (Clock::now() - lost_since_);
  const auto seconds =
      std::max<long>(0, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(left).count()));
  return "connection lost, waiting for the other player (" + std::to_string(seconds) + " s)";
}

}  // namespace net

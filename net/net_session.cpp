#include "net/net_session.h"

#include <algorithm>
#include <array>

namespace net {

namespace {

struct Line {
  EndReason reason;
  SessionEnded::Why why;
  const char* before;  // the line, or its part before the detail
  const char* after;   // after the detail; nullptr: the line takes none
};

// Every line online play ends with. LinkLost gives the seconds waited.
constexpr std::array<Line, 9> kLines = {{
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
    {EndReason::Finished, SessionEnded::Why::Finished, "", nullptr},
    {EndReason::NotTheHost, SessionEnded::Why::Refused, "Not connected: ", "."},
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

std::string paused_line(std::chrono::milliseconds paused_for, const Timing& timing) {
  const auto left = std::chrono::ceil<std::chrono::seconds>(timing.pause_most - paused_for);
  if (left.count() <= 0) return "paused by the other player: any key goes on";
  return "paused by the other player: any key goes on in " + std::to_string(left.count()) + " s";
}

std::string spectator_note(std::size_t count) {
  if (count == 0) return "";
  return std::to_string(count) + (count == 1 ? " spectator" : " spectators");
}

Session::Session(contract::Platform& inner, Link& link, Hello ours, Timing timing)
    : contract::PlatformLayer(inner), link_(link), ours_(std::move(ours)), timing_(timing) {
  const std::optional<int> descriptor = link_.descriptor();
  window_wakes_ = descriptor && this->inner().wake_on_readable(*descriptor);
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

void Session::start_playing() {
  if (state_ == State::Connecting) state_ = State::Playing;
}

void Session::lose() {
  if (state_ != State::Playing) return;
  state_ = State::Lost;
  lost_since_ = Clock::now();
}

void Session::resume() {
  if (state_ == State::Lost) state_ = State::Playing;
}

void Session::finish() {
  state_ = State::Closed;
  stop_waking();
}

bool Session::lost_for_good() const {
  return state_ == State::Lost && Clock::now() - lost_since_ >= timing_.resume_within;
}

std::string Session::notice() const {
  if (state_ != State::Lost) return pause_note_;
  const auto left = timing_.resume_within - (Clock::now() - lost_since_);
  const auto seconds =
      std::max<long>(0, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(left).count()));
  return "connection lost, waiting for the other player (" + std::to_string(seconds) + " s)";
}

namespace {

// What may go and come in the clear, before a peer is sealed.
bool may_pass_clear(const Message& message) {
  return std::holds_alternative<Hello>(message) || std::holds_alternative<Refuse>(message);
}

// Only a keep-alive goes unreliably: nothing else may be lost.
Channel channel_of(const Message& message) {
  return std::holds_alternative<Alive>(message) ? Channel::Unreliable : Channel::Reliable;
}

Alive alive_for(const Link& link, Link::PeerId peer, std::uint32_t reads) {
  const auto quiet = link.quiet_for(peer).count();
  return Alive{static_cast<std::uint16_t>(std::clamp<long long>(quiet, 0, 0xffff)), reads};
}

}  // namespace

std::vector<Session::Incoming> Session::receive(std::chrono::milliseconds wait) {
  std::vector<Incoming> incoming;
  for (Link::Event& e : link_.receive(wait)) {
    if (e.kind != Link::Event::Kind::Received) {
      incoming.push_back({e.kind, e.peer, std::nullopt, false, std::move(e.why)});
      continue;
    }
    std::optional<Message> message = decode(e.bytes);
    if (!message || channel_of(*message) != e.channel || !(e.sealed || may_pass_clear(*message))) {
      ++dropped_;
      message.reset();
    }
    incoming.push_back({e.kind, e.peer, std::move(message), e.sealed, ""});
  }
  return incoming;
}

void Session::send(Link::PeerId peer, const Message& message) {
  if (!link_.sealed(peer) && !may_pass_clear(message)) return;
  link_.send(peer, channel_of(message), encode(message));
}

void Session::keep_alive(const std::vector<Link::PeerId>& peers, std::uint32_t reads) {
  const auto t = Clock::now();
  if (t - last_alive_ < kKeepAlive) return;
  for (Link::PeerId peer : peers) send(peer, alive_for(link_, peer, reads));
  link_.flush();
  last_alive_ = t;
}

void Session::say_lost(Link::PeerId peer, std::uint32_t reads) {
  send(peer, alive_for(link_, peer, reads));
  link_.flush();
}

void Session::farewell(const std::vector<Link::PeerId>& peers, StopReason stop) {
  if (state_ == State::Closed) return;
  finish();
  for (Link::PeerId peer : peers) send(peer, Stop{stop});
  link_.farewell(kFarewell);
}

void Session::end(EndReason reason, const std::string& detail) {
  finish();
  throw SessionEnded{line_of(reason).why, end_line(reason, detail, timing_)};
}

contract::ScreenView Session::overlaid(contract::ScreenView screen) {
  const std::string text = notice();
  return overlay_ != nullptr && !text.empty() ? overlay_->over(screen, text) : screen;
}

void Session::poll_window(contract::Moment moment, contract::InputSink& sink,
                          contract::ScreenView screen) {
  inner().poll(moment, sink, overlaid(screen));
}

void Session::wait_window(contract::Moment moment, contract::InputSink& sink,
                          contract::ScreenView screen, contract::Nanos deadline) {
  if (window_wakes_) {
    const contract::Nanos turn = inner().now() + contract::Nanos(kNetworkTurn);
    inner().wait_until(std::min(deadline, turn), moment, sink, overlaid(screen));
  } else if (deadline == contract::kForever) {
    poll_window(moment, sink, screen);
  } else {
    const contract::Nanos step = inner().now() + contract::Nanos(std::chrono::milliseconds(10));
    inner().wait_until(std::min(deadline, step), moment, sink, overlaid(screen));
  }
}

// When link data wakes the window, the window does the sleeping and the network must not add a
// wait of its own.
std::chrono::milliseconds Session::network_wait(std::chrono::milliseconds sleep) const {
  return window_wakes_ ? std::chrono::milliseconds(0) : sleep;
}

}  // namespace net

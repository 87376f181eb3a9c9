#include "net/rtc/member_link.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "net/key_fingerprint.h"
#include "net/lobby/direct_offer.h"
#include "net/net_errors.h"
#include "net/rtc/certificate.h"

namespace net::rtc {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The session's ids: a WebRTC connection's odd, an ENet one's even.
Link::PeerId from_rtc(Link::PeerId peer) {
  return peer == 0 ? 0 : peer * 2 + 1;
}
Link::PeerId from_enet(Link::PeerId peer) {
  return peer == 0 ? 0 : peer * 2;
}

bool has_sealed(const std::vector<Link::Event>& events) {
  return std::any_of(events.begin(), events.end(),
                     [](const Link::Event& e) { return e.kind == Link::Event::Kind::Sealed; });
}

}  // namespace

PathReport report_of(const RtcLink& link, Link::PeerId peer) {
  return {link.path(peer), link.round_trip(peer), link.check(peer)};
}

PathReport report_of(const EnetLink& enet, const SecureLink& sealed, Link::PeerId peer) {
  PathReport report{Path::Enet, enet.round_trip(peer), ""};
  if (const auto keys = sealed.keys(peer)) report.check = check_of(keys->host, keys->guest);
  return report;
}

MemberLink::MemberLink(std::unique_ptr<RtcLink> rtc, bool typed, std::string link_direct)
    : rtc_(std::move(rtc)), typed_(typed), link_direct_(std::move(link_direct)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw NetError("cannot make an epoll set");
  if (const auto fd = rtc_->descriptor()) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = *fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, *fd, &event);
  }
}

MemberLink::~MemberLink() {
  forget_directs();
  chosen_.reset();
  ::close(epoll_);
}

void MemberLink::watch(const Direct& direct, bool on) {
  const auto fd = direct.enet->descriptor();
  if (!fd) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = *fd;
  ::epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, *fd, &event);
}

void MemberLink::forget_directs() {
  for (const Direct& direct : directs_) watch(direct, false);
  directs_.clear();
}

void MemberLink::open() {
  racing_ = true;
  rtc_failed_ = false;
  carrier_ = Carrier::None;
  rtc_held_.clear();
  if (chosen_) {
    watch(*chosen_, false);
    chosen_.reset();
  }
  forget_directs();
  if (rtc_live_) {
    rtc_->open();
  } else {
    rtc_failed_ = true;
  }
  start_directs();
}

void MemberLink::start_directs() {
  if (!racing_ || rtc_->direct().empty()) return;
  // The same offer again (the host's hello after the lobby took a member
  // back) leaves the attempts it started as they are.
  if (!directs_.empty() && directs_from_ == rtc_->direct()) return;
  directs_from_ = rtc_->direct();
  const auto offer = lobby::parse_direct_offer(rtc_->direct());
  const auto key = offer ? read_key_fingerprint(offer->key) : std::nullopt;
  if (!key) return static_cast<void>(++dropped_);
  if (!link_direct_.empty()) {
    // The key the link carries, which the lobby never saw, decides.
    if (read_key_fingerprint(link_direct_) != key) {
      std::cerr << "murgolax: the lobby offered a direct host of another key than the link's; "
                   "trying only WebRTC\n";
      return;
    }
  } else if (!typed_) {
    return;
  }
  forget_directs();
  for (const lobby::DirectAddress& address : offer->addresses) {
    Direct direct;
    direct.address = address.address + ":" + std::to_string(address.port);
    try {
      direct.enet = EnetLink::connect(address.address, address.port);
    } catch (const NetError&) {
      continue;
    }
    direct.sealed = SecureLink::guest(*direct.enet, key);
    direct.sealed->open();
    direct.started = Clock::now();
    watch(direct, true);
    directs_.push_back(std::move(direct));
  }
}

void MemberLink::choose_rtc(std::vector<Event>& out) {
  carrier_ = Carrier::Rtc;
  racing_ = false;
  forget_directs();
  for (Event& event : rtc_held_) out.push_back(std::move(event));
  rtc_held_.clear();
}

void MemberLink::choose_direct(std::size_t index, std::vector<Event>& out) {
  carrier_ = Carrier::Direct;
  racing_ = false;
  Direct chosen = std::move(directs_[index]);
  directs_.erase(directs_.begin() + static_cast<std::ptrdiff_t>(index));
  forget_directs();
  rtc_held_.clear();
  rtc_->hold();
  for (Event& event : chosen.held) out.push_back(std::move(event));
  chosen.held.clear();
  chosen_ = std::move(chosen);
}

void MemberLink::pump_rtc(std::vector<Event>& out) {
  if (!rtc_live_) return;
  std::vector<Event> events;
  try {
    events = rtc_->receive(0ms);
  } catch (const SessionEnded&) {
    // Once ENet carries the session the lobby's word (a room it closed)
    // no longer counts; before, it is the session's end.
    if (carrier_ != Carrier::Direct) throw;
    rtc_live_ = false;
    return;
  }
  if (rtc_->directs() != directs_seen_) {
    directs_seen_ = rtc_->directs();
    start_directs();
  }
  for (Event& event : events) event.peer = from_rtc(event.peer);
  if (carrier_ == Carrier::Rtc) {
    for (Event& event : events) out.push_back(std::move(event));
    return;
  }
  if (!racing_) return;  // an attempt given up, still reporting
  for (Event& event : events) {
    if (event.kind == Event::Kind::Left && event.peer == 0) {
      rtc_failed_ = true;
    } else {
      rtc_held_.push_back(std::move(event));
    }
  }
  if (has_sealed(rtc_held_)) choose_rtc(out);
}

void MemberLink::pump_directs(std::vector<Event>& out) {
  if (chosen_) {
    for (Event& event : chosen_->sealed->receive(0ms)) {
      event.peer = from_enet(event.peer);
      out.push_back(std::move(event));
    }
  }
  const auto now = Clock::now();
  for (std::size_t i = 0; i < directs_.size();) {
    Direct& direct = directs_[i];
    bool failed = now - direct.started > kDirectTry;
    for (Event& event : direct.sealed->receive(0ms)) {
      if (event.kind == Event::Kind::Left) {
        if (!event.why.empty())
          std::cerr << "murgolax: directly to " << direct.address << ": " << event.why
                    << "; trying through the lobby\n";
        failed = true;
        break;
      }
      if (event.kind == Event::Kind::Joined) direct.peer = event.peer;
      event.peer = from_enet(event.peer);
      direct.held.push_back(std::move(event));
    }
    if (!failed && has_sealed(direct.held) && racing_) return choose_direct(i, out);
    if (failed) {
      watch(direct, false);
      directs_.erase(directs_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void MemberLink::pump(std::vector<Event>& out) {
  pump_rtc(out);
  pump_directs(out);
  if (racing_ && rtc_failed_ && directs_.empty()) {
    // Every way failed: the session tries again (open()) while it may.
    racing_ = false;
    out.push_back(Event{Event::Kind::Left, 0, Channel::Reliable, {}, false, ""});
  }
}

std::vector<Link::Event> MemberLink::receive(std::chrono::milliseconds wait) {
  std::vector<Event> events;
  const auto until = Clock::now() + wait;
  for (;;) {
    pump(events);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (!events.empty() || left.count() <= 0) return events;
    pollfd fd{epoll_, POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<std::chrono::milliseconds>(left, 100ms).count()));
  }
}

Link* MemberLink::owner(PeerId peer) const {
  if (peer == 0) return nullptr;
  if (peer & 1) return carrier_ == Carrier::Rtc ? rtc_.get() : nullptr;
  return carrier_ == Carrier::Direct && chosen_ ? chosen_->sealed.get() : nullptr;
}

void MemberLink::send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  if (Link* link = owner(peer)) link->send(peer >> 1, channel, bytes);
}

void MemberLink::flush() {
  rtc_->flush();
  if (chosen_) chosen_->sealed->flush();
}

void MemberLink::close(PeerId peer) {
  if (Link* link = owner(peer)) link->close(peer >> 1);
}

void MemberLink::drop(PeerId peer) {
  if (Link* link = owner(peer)) link->drop(peer >> 1);
}

void MemberLink::farewell(std::chrono::milliseconds quiet) {
  if (chosen_) chosen_->sealed->farewell(quiet);
  rtc_->farewell(carrier_ == Carrier::Rtc ? quiet : 0ms);
}

std::chrono::milliseconds MemberLink::quiet_for(PeerId peer) const {
  const Link* link = owner(peer);
  return link ? link->quiet_for(peer >> 1) : 0ms;
}

bool MemberLink::in_flight(PeerId peer) const {
  const Link* link = owner(peer);
  return link && link->in_flight(peer >> 1);
}

std::size_t MemberLink::backlog(PeerId peer) const {
  const Link* link = owner(peer);
  return link ? link->backlog(peer >> 1) : 0;
}

bool MemberLink::sealed(PeerId peer) const {
  const Link* link = owner(peer);
  return link && link->sealed(peer >> 1);
}

std::optional<int> MemberLink::descriptor() const {
  return epoll_;
}

long MemberLink::dropped() const {
  return dropped_ + rtc_->dropped() + (chosen_ ? chosen_->sealed->dropped() : 0);
}

std::optional<PathReport> MemberLink::report() const {
  if (carrier_ == Carrier::Rtc) {
    const auto peer = rtc_->player();
    if (!peer) return std::nullopt;
    return report_of(*rtc_, *peer);
  }
  if (carrier_ == Carrier::Direct && chosen_ && chosen_->peer != 0) {
    return report_of(*chosen_->enet, *chosen_->sealed, chosen_->peer);
  }
  return std::nullopt;
}

}  // namespace net::rtc

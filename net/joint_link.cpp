#include "net/joint_link.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

namespace net {

namespace {

using namespace std::chrono_literals;
// Where a part offers no descriptor, the wait looks at the parts this often.
constexpr auto kSlice = 5ms;

}  // namespace

JointLink::JointLink(std::unique_ptr<Link> first, std::unique_ptr<Link> second)
    : parts_{std::move(first), std::move(second)} {
  const auto a = parts_[0]->descriptor(), b = parts_[1]->descriptor();
  if (!a || !b) return;
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return;
  for (int fd : {*a, *b}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(epoll_);
      epoll_ = -1;
      return;
    }
  }
}

JointLink::~JointLink() {
  if (epoll_ >= 0) ::close(epoll_);
}

void JointLink::open() {
  for (auto& part : parts_) part->open();
}

std::vector<Link::Event> JointLink::take() {
  std::vector<Event> events;
  for (PeerId index = 0; index < 2; ++index) {
    for (Event& event : parts_[index]->receive(0ms)) {
      event.peer = event.peer * 2 + index;
      events.push_back(std::move(event));
    }
  }
  return events;
}

std::vector<Link::Event> JointLink::receive(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    std::vector<Event> events = take();
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!events.empty() || left <= 0ms) return events;
    if (epoll_ >= 0) {
      pollfd fd{epoll_, POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    } else {
      ::poll(nullptr, 0,
             static_cast<int>(std::min<std::chrono::milliseconds>(left, kSlice).count()));
    }
  }
}

void JointLink::send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  owner(peer).send(inner(peer), channel, bytes);
}

void JointLink::flush() {
  for (auto& part : parts_) part->flush();
}

void JointLink::close(PeerId peer) {
  owner(peer).close(inner(peer));
}

void JointLink::drop(PeerId peer) {
  owner(peer).drop(inner(peer));
}

void JointLink::admit(PeerId peer) {
  owner(peer).admit(inner(peer));
}

void JointLink::farewell(std::chrono::milliseconds quiet) {
  for (auto& part : parts_) part->farewell(quiet);
}

std::chrono::milliseconds JointLink::quiet_for(PeerId peer) const {
  return owner(peer).quiet_for(inner(peer));
}

bool JointLink::in_flight(PeerId peer) const {
  return owner(peer).in_flight(inner(peer));
}

std::size_t JointLink::backlog(PeerId peer) const {
  return owner(peer).backlog(inner(peer));
}

bool JointLink::sealed(PeerId peer) const {
  return owner(peer).sealed(inner(peer));
}

std::optional<int> JointLink::descriptor() const {
  if (epoll_ < 0) return std::nullopt;
  return epoll_;
}

long JointLink::dropped() const {
  return parts_[0]->dropped() + parts_[1]->dropped();
}

}  // namespace net

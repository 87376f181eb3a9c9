#pragma once
// Two links as one: a host that serves peers over ENet and over WebRTC at
// once, so that the session never knows which transport a peer came by. A
// peer's id says which part holds it (its id there, twice, plus the part's
// index); everything else goes to that part. receive() waits on both parts'
// descriptors, and the joint link's own descriptor (an epoll set of both)
// wakes a window for either.

#include <array>
#include <memory>

#include "net/net_link.h"

namespace net {

class JointLink final : public Link {
 public:
  JointLink(std::unique_ptr<Link> first, std::unique_ptr<Link> second);
  ~JointLink() override;
  JointLink(const JointLink&) = delete;
  JointLink& operator=(const JointLink&) = delete;

  // A part, as it was given (0: the first).
  Link& part(int index) { return *parts_[static_cast<std::size_t>(index)]; }
  // Which part holds a peer (0 or 1), and its id there.
  static int part_of(PeerId peer) { return static_cast<int>(peer & 1); }
  static PeerId inner(PeerId peer) { return peer >> 1; }

  void open() override;
  std::vector<Event> receive(std::chrono::milliseconds wait) override;
  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
  void flush() override;
  void close(PeerId peer) override;
  void drop(PeerId peer) override;
  void admit(PeerId peer) override;
  void farewell(std::chrono::milliseconds quiet) override;
  std::chrono::milliseconds quiet_for(PeerId peer) const override;
  bool in_flight(PeerId peer) const override;
  std::size_t backlog(PeerId peer) const override;
  bool sealed(PeerId peer) const override;
  std::optional<int> descriptor() const override;
  long dropped() const override;

 private:
  // Takes what both parts have now, each peer named by its joint id.
  std::vector<Event> take();
  Link& owner(PeerId peer) const { return *parts_[peer & 1]; }

  std::array<std::unique_ptr<Link>, 2> parts_;
  int epoll_ = -1;  // both parts' descriptors, when both have one
};

}  // namespace net

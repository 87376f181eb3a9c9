#pragma once
// The link of online play in the browser page: WebRTC data channels, set up
// through the lobby that served the page (its WebSocket at /lobby). Built
// with emscripten only; its JavaScript half, page_link.js, holds the
// WebSocket and the RTCPeerConnections and only passes what they say: every
// lobby message and session description is read here, by the lobby's own
// parser (net/lobby), and the conventions are those of the desktop
// (net/lobby/data_channels.h, room_key.h).
//
// The host opens a room and keeps one certificate for it, whose
// fingerprint is its key; each guest or spectator that offers gets a peer
// connection of its own, a peer of this link once both its data channels
// are open. A guest offers to the host; open() after a drop forgets that
// connection and offers a new one (new addresses: a network that changed
// is found anew), through the lobby's WebSocket, which resumes its seat if
// it was lost as well. A guest refuses a host whose certificate is not the
// key it holds (from the link's fragment, or else the lobby's word for it)
// with a Left event that says why.
//
// receive(wait) yields to the browser (ASYNCIFY) until something arrives
// or `wait` has passed; descriptor() names the page's network queue to the
// browser backend, whose sleeps end when it has something
// (WebPlatform::wake_on_readable), so a waiting session sleeps in one place.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/lobby/lobby_wire.h"
#include "net/lobby/room_key.h"
#include "net/net_link.h"

namespace net::web {

class PageLink final : public Link {
 public:
  enum class Role { Host, Guest, Spectator };
  // The host's link: opens a room at once.
  static std::unique_ptr<PageLink> host();
  // A guest's or spectator's link to room `code`; `key` is the host's key
  // when the link's fragment carried it.
  static std::unique_ptr<PageLink> join(std::string code, std::optional<lobby::Fingerprint> key,
                                        bool spectate);
  ~PageLink() override;
  PageLink(const PageLink&) = delete;
  PageLink& operator=(const PageLink&) = delete;

  void open() override;
  std::vector<Event> receive(std::chrono::milliseconds wait) override;
  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
  void flush() override {}
  void close(PeerId peer) override;
  void drop(PeerId peer) override;
  void admit(PeerId) override {}  // the lobby lets only a room's members in
  void farewell(std::chrono::milliseconds quiet) override;
  std::chrono::milliseconds quiet_for(PeerId peer) const override;
  bool in_flight(PeerId peer) const override;
  std::size_t backlog(PeerId peer) const override;
  bool sealed(PeerId peer) const override;
  std::optional<int> descriptor() const override { return 0; }
  long dropped() const override;

  // Why no connection can be had (no lobby, no WebRTC, the lobby refused,
  // a key that is not the host's), once it is known, as one sentence for
  // the player; "" until then.
  const std::string& failure() const { return failure_; }
  // The room's code: the one joined, or for a host the one its room got
  // ("" until then).
  const std::string& room_code() const { return code_; }

 private:
  using Clock = std::chrono::steady_clock;
  // One member's peer connection, by its place in the room
  // (lobby::index_of).
  struct Connection {
    std::uint32_t generation = 0;  // the page's peer connection; 0: none
    PeerId peer = 0;               // once both channels are open
    std::optional<lobby::Fingerprint> theirs;
    Clock::time_point heard{};
    std::string why;  // why this side gave it up, for its Left event
  };

  PageLink(Role role, std::string code, std::optional<lobby::Fingerprint> key);
  void take(int kind, int slot, std::uint32_t generation, int channel, std::string payload,
            std::vector<Event>& events);
  void on_lobby(const lobby::LobbyMessage& message, std::vector<Event>& events);
  void on_welcome(const lobby::Welcome& welcome);
  void on_signal(const lobby::Signal& signal, std::vector<Event>& events);
  void on_description(int slot, std::string sdp);
  void take_seat();
  void tend_lobby(Clock::time_point now);
  void new_peer(std::size_t slot, std::uint32_t generation, bool offer);
  void offer();
  void say(const lobby::MemberMessage& message);
  void fail(const std::string& why);
  // Ends `slot`'s peer connection; its peer, if it had become one, leaves.
  void end_connection(std::size_t slot, std::vector<Event>* events);
  Connection* find(PeerId peer);
  const Connection* find(PeerId peer) const;
  std::string ice_json() const;

  const Role role_;
  std::string code_;
  std::optional<lobby::Fingerprint> link_key_;  // from the link's fragment
  std::optional<lobby::Fingerprint> host_key_;  // the key the host must show
  std::optional<lobby::Fingerprint> ours_;      // this page's certificate
  std::string token_;                           // the seat's, for resume
  std::vector<lobby::IceServer> ice_;
  bool lobby_open_ = false;
  bool seated_ = false;
  bool want_offer_ = false;  // a guest's open() waits for its seat
  bool opened_ = false;      // open() was called before: the next is a restart
  std::array<Connection, lobby::kMaxPeers> connections_{};
  std::uint32_t next_generation_ = 1;
  PeerId next_peer_ = 1;
  Clock::time_point next_tending_{};
  Clock::time_point next_word_ = Clock::now();
  long dropped_ = 0;
  std::string failure_;
};

}  // namespace net::web

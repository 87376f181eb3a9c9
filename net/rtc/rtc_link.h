#pragma once
// The link of play by code (docs/online.md): WebRTC data channels through
// GStreamer's webrtcbin (libnice for ICE, its DTLS and SCTP), set up through
// a lobby (lobby_client.h). The host has one peer connection per member; a
// member (the guest or a spectator) makes its connection and offers, and
// after a drop makes a new one, which gathers its candidates afresh.
//
// The host's key is its DTLS certificate's fingerprint: a member refuses a
// host whose certificate is not the one the code stands for, and each side
// can show the check value of every connection (net/lobby/room_key.h).
//
// webrtcbin works on threads of its own; what they report is queued, and a
// descriptor becomes readable when the queue holds something, so that the
// window can sleep on it with its other descriptors.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/lobby/direct_offer.h"
#include "net/lobby/lobby_wire.h"
#include "net/lobby/room_key.h"
#include "net/net_link.h"
#include "net/rtc/lobby_client.h"

typedef struct _GstElement GstElement;

namespace net::rtc {

struct Happening;  // what webrtcbin's threads report (rtc_link.cpp)

// How a connection's packets go: straight between the two (a host or a
// server-reflexive candidate pair) or through the TURN relay; or, for a
// member that reached the host's direct offer (member_link.h), over ENet.
enum class Path : std::uint8_t { Unknown, Direct, Relayed, Enet };

// What a window shows of a room while its host waits.
struct Room {
  std::string code;
  std::string join;      // the link, with the host's key in its fragment
  std::string spectate;  // likewise
  std::string key;       // the host's key (lobby::key_of)
};

class RtcLink final : public Link {
 public:
  // A host's link: opens a room on the lobby. Throws NetError when the
  // lobby cannot be reached. While its guest is seated the host says a word
  // to it through the lobby every `word_every` (its direct offer, or "-"),
  // since a room that passes nothing expires (10 minutes by default) and
  // with it the guest's way back after a drop; the page's host does the
  // same.
  static std::unique_ptr<RtcLink> host(const LobbyUrl& lobby,
                                       std::chrono::milliseconds word_every = kRoomWord);
  static constexpr std::chrono::milliseconds kRoomWord{4 * 60 * 1000};
  // A member's link: takes the guest's seat (or a spectator's) in the room
  // of `code`. `key`, from a link, is the host's key it must find.
  static std::unique_ptr<RtcLink> member(const LobbyUrl& lobby, const std::string& code,
                                         bool spectate, std::optional<lobby::Fingerprint> key);
  // A host's: the direct offer (net/lobby/direct_offer.h) each member gets
  // in a hello as it joins or comes back, and whose key the links carry.
  void set_direct(const lobby::DirectOffer& offer);
  // A member's: the host's last direct offer ("" while none came), and how
  // many came so far.
  const std::string& direct() const { return direct_; }
  int directs() const { return directs_; }
  // A member's: gives its connection up without a word, and makes none
  // until open() (another link carries the session).
  void hold();
  ~RtcLink() override;
  RtcLink(const RtcLink&) = delete;
  RtcLink& operator=(const RtcLink&) = delete;

  // A member's link starts its connection (once the lobby has welcomed it);
  // later, it gives the connection up and makes a new one.
  void open() override;
  // Everything that has arrived, in order, waiting up to `wait` for the
  // first event. Throws SessionEnded (Refused) when the lobby refuses the
  // code or the host's key is not the one handed over.
  std::vector<Event> receive(std::chrono::milliseconds wait) override;
  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
  void flush() override {}
  void close(PeerId peer) override;
  void drop(PeerId peer) override;
  // A peer by code came through the lobby with a code no stranger guesses:
  // nothing to keep apart.
  void admit(PeerId) override {}
  void farewell(std::chrono::milliseconds quiet) override;

  std::chrono::milliseconds quiet_for(PeerId peer) const override;
  bool in_flight(PeerId peer) const override;
  std::size_t backlog(PeerId peer) const override;
  bool sealed(PeerId peer) const override;
  std::optional<int> descriptor() const override { return wake_fd_; }
  long dropped() const override { return dropped_; }

  // The room, once the lobby has opened it (a host's) or welcomed this
  // member into it.
  const std::optional<Room>& room() const { return room_; }
  // Of a connected peer: the path its packets take, the last round trip
  // measured on the probe channel, and the check value.
  Path path(PeerId peer) const;
  std::optional<std::chrono::milliseconds> round_trip(PeerId peer) const;
  std::string check(PeerId peer) const;
  // The other player's connection: the host's to its guest, a member's to
  // its host; none while there is none.
  std::optional<PeerId> player() const;
  // How many connections have stood so far (a member's: one, and one more
  // after each drop).
  int connections_joined() const { return static_cast<int>(next_peer_) - 1; }

  struct Inbox;  // what webrtcbin's threads report (rtc_link.cpp)

 private:
  struct Connection;
  RtcLink(const LobbyUrl& lobby, bool hosting);
  void connect_lobby(bool resuming);
  void on_lobby(const lobby::LobbyMessage& message, std::vector<Event>& events);
  void on_signal(const lobby::Signal& signal, std::vector<Event>& events);
  void handle(Happening& happening, std::vector<Event>& events);
  Connection& make_connection(lobby::Peer member, bool offer);
  void start_member_connection();
  void end_connection(std::uint64_t serial, std::vector<Event>* events);
  Connection* by_serial(std::uint64_t serial);
  Connection* by_peer(PeerId peer);
  const Connection* by_peer(PeerId peer) const;
  void service(std::vector<Event>& events);
  [[noreturn]] void refuse(const std::string& line);

  LobbyUrl lobby_;
  bool hosting_;
  std::unique_ptr<LobbyClient> client_;
  std::chrono::steady_clock::time_point lobby_retry_{};
  std::shared_ptr<Inbox> inbox_;
  int wake_fd_ = -1;
  GstElement* pipeline_ = nullptr;

  // The lobby's welcome.
  std::optional<Room> room_;
  std::string code_, token_;
  std::vector<lobby::IceServer> ice_;
  lobby::Fingerprint key_{};  // the host's: this side's, or the one a member must find
  std::optional<lobby::Fingerprint> link_key_;  // a member's, from its link
  bool spectate_ = false;
  std::string direct_, direct_key_;  // the offer's text and key (a host's), or the last one heard
  int directs_ = 0;
  std::array<std::string, 2> lobby_links_;  // the welcome's join and spectate links
  bool guest_seated_ = false;               // a host's: the lobby says its guest is there
  std::chrono::milliseconds word_every_ = kRoomWord;
  std::chrono::steady_clock::time_point next_word_{};
  std::string join_code_;
  bool want_open_ = false;
  // A member's restart waits for the lobby to welcome it back.
  bool restart_pending_ = false;
  std::chrono::steady_clock::time_point restart_started_{};

  std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::uint64_t next_serial_ = 1;
  PeerId next_peer_ = 1;
  long dropped_ = 0;
};

}  // namespace net::rtc

#pragma once
// A member's link in play by code (the guest's or a spectator's): its
// WebRTC connection through the lobby (rtc_link.h) and, where the host's
// hello offers them (net/lobby/direct_offer.h), ENet connections straight
// to the host's addresses, sealed as a join by address is (secure_link.h)
// under the host key the room's link names, or for a typed code the
// offer's (the lobby's word, as for the WebRTC key; both windows show a
// check value then). Whichever is sealed first carries the session: on a
// LAN or through a mapped port that is ENet, which needs a round trip or
// two where WebRTC needs the lobby's, ICE's, DTLS's and SCTP's; the others
// are given up, and so is a direct attempt that has not stood within
// kDirectTry. After a drop the member tries both ways again, so that a
// player who left the host's network comes back through the lobby, and one
// who came into it comes back directly.
//
// The session sees one connection at a time: what an attempt says before it
// is chosen is held, and handed on when it is.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/enet_link.h"
#include "net/net_link.h"
#include "net/rtc/rtc_link.h"
#include "net/secure_link.h"

namespace net::rtc {

inline constexpr std::chrono::milliseconds kDirectTry{3000};

// How the session's connection goes, for the title bar.
struct PathReport {
  Path path = Path::Unknown;
  std::optional<std::chrono::milliseconds> round_trip;
  std::string check;  // "" while unknown
};

// What a WebRTC connection reports.
PathReport report_of(const RtcLink& link, Link::PeerId peer);
// What a sealed ENet connection reports.
PathReport report_of(const EnetLink& enet, const SecureLink& sealed, Link::PeerId peer);

class MemberLink final : public Link {
 public:
  // `typed`: the member typed the code, and takes the offer's key;
  // `link_direct`: else the direct key of the room's link ("" for none:
  // then nothing holds the offer's key to anything, and no direct attempt
  // is made).
  MemberLink(std::unique_ptr<RtcLink> rtc, bool typed, std::string link_direct);
  ~MemberLink() override;
  MemberLink(const MemberLink&) = delete;
  MemberLink& operator=(const MemberLink&) = delete;

  void open() override;
  // Throws what the WebRTC link throws (a refused code, a party in the
  // middle) until ENet carries the session; after that the lobby's word no
  // longer counts.
  std::vector<Event> receive(std::chrono::milliseconds wait) override;
  void send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) override;
  void flush() override;
  void close(PeerId peer) override;
  void drop(PeerId peer) override;
  void admit(PeerId) override {}
  void farewell(std::chrono::milliseconds quiet) override;
  std::chrono::milliseconds quiet_for(PeerId peer) const override;
  bool in_flight(PeerId peer) const override;
  std::size_t backlog(PeerId peer) const override;
  bool sealed(PeerId peer) const override;
  std::optional<int> descriptor() const override;
  long dropped() const override;

  const RtcLink& rtc() const { return *rtc_; }
  // The session's connection, while there is one.
  std::optional<PathReport> report() const;

 private:
  struct Direct {
    std::string address;
    std::unique_ptr<EnetLink> enet;
    std::unique_ptr<SecureLink> sealed;  // over `enet`
    std::chrono::steady_clock::time_point started;
    std::vector<Event> held;
    PeerId peer = 0;  // its connection's id in `sealed`
  };
  enum class Carrier { None, Rtc, Direct };

  void start_directs();
  void pump(std::vector<Event>& out);
  void pump_rtc(std::vector<Event>& out);
  void pump_directs(std::vector<Event>& out);
  void choose_rtc(std::vector<Event>& out);
  void choose_direct(std::size_t index, std::vector<Event>& out);
  void watch(const Direct& direct, bool on);
  void forget_directs();
  Link* owner(PeerId peer) const;

  std::unique_ptr<RtcLink> rtc_;
  bool rtc_live_ = true;  // false once the lobby's link refused, after ENet took over
  bool typed_;
  std::string link_direct_;
  bool racing_ = false;      // between open() and a choice
  bool rtc_failed_ = false;  // its attempt of this race failed
  Carrier carrier_ = Carrier::None;
  std::vector<Event> rtc_held_;
  std::vector<Direct> directs_;   // the attempts of this race
  std::optional<Direct> chosen_;  // when ENet carries the session
  int directs_seen_ = 0;          // offers taken from the WebRTC link
  std::string directs_from_;      // the offer the attempts came from
  int epoll_ = -1;
  long dropped_ = 0;
};

}  // namespace net::rtc

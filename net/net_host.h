#pragma once
// The host of online play (net_play.h): its program runs as it would alone;
// it hands every read's result to the guest and the spectators, and adds
// the guest's keys, made player 2's, to its own keyboard.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/net_pause.h"
#include "net/net_session.h"
#include "net/send_policy.h"

namespace net {

inline constexpr std::size_t kMaxSpectators = 8;
inline constexpr std::size_t kMaxBehind = 256 * 1024;  // bytes waiting for a spectator
// A connection that is neither the guest nor a spectator this long after it
// came is dropped.
inline constexpr std::chrono::milliseconds kJoinWithin{2000};

class NetHost final : public Session {
 public:
  // `ours` is this program's hello; a guest must send the same.
  NetHost(contract::Platform& inner, Link& link, Hello ours, Timing timing = {});

  // Serves the network for up to `wait`: greets guests, refuses mismatched
  // ones. True once a player has been welcomed; later players are refused.
  bool accept(std::chrono::milliseconds wait);

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  void key_read(const contract::KeyString& key) override;
  // Tells the guest and the spectators that the game is over, then closes the
  // local platform.
  void close() override;
  std::size_t spectators() const { return spectators_.size(); }

 private:
  // Handles what arrived; the guest's keys go to `sink` (none while
  // accepting). While the guest is lost, holds the game here, showing
  // `screen` under the notice.
  void pump(contract::InputSink* sink, const contract::ScreenView* screen,
            std::chrono::milliseconds wait);
  void handle(const Incoming& incoming, contract::InputSink* sink);
  // What each kind of peer may say; anything else it says is ignored.
  void from_clear(Link::PeerId peer, const std::optional<Message>& message);
  void from_guest(const Message& message, contract::InputSink* sink);
  void from_spectator(Link::PeerId peer, const Message& message);
  void from_newcomer(Link::PeerId peer, const std::optional<Message>& message);
  void on_hello(Link::PeerId peer, const Hello& hello);
  void on_join(Link::PeerId peer, const Join& join);
  void on_left(Link::PeerId peer);
  void refuse(Link::PeerId peer, const std::string& why);
  void lose_guest();
  void drop_spectator(Link::PeerId peer);
  void drop_late_newcomers();
  void hold(const contract::ScreenView& screen);
  void send_reads(std::optional<Reads> reads);
  // Sends the results from read `from` on, as far as they have gone out.
  void send_log(Link::PeerId peer, std::uint32_t from);
  void tell_status();
  bool spectating(Link::PeerId peer) const;
  std::vector<Link::PeerId> audience() const;  // the guest (if there) and the spectators

  // A connection that is neither the guest nor a spectator (yet).
  struct Newcomer {
    Clock::time_point came;
    bool greeted = false;  // its hello matched: its join may follow
    bool refused = false;  // told why not: nothing more it says counts
  };

  Link::PeerId guest_ = 0;
  std::uint64_t secret_ = 0;  // of the player's join
  std::map<Link::PeerId, Newcomer> newcomers_;
  std::vector<Link::PeerId> spectators_;
  PauseRule pause_;
  Status told_{};
  SendPolicy policy_;
  int guest_keys_ = 0;        // key events of the guest so far
  int keys_at_read_ = 0;      // of which had come by the last key read
  std::vector<ReadRun> log_;  // every run sent, from the first read
};

}  // namespace net

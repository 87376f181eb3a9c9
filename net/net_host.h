#pragma once
// The host of online play (net_play.h): its program runs as it would alone;
// it hands every read's result to the guest and its pictures to the
// spectators (net_picture.h), and adds the guest's keys, made player 2's,
// to its own keyboard.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/net_pause.h"
#include "net/net_picture.h"
#include "net/net_session.h"
#include "net/send_policy.h"

namespace net {

inline constexpr std::size_t kMaxSpectators = 8;
inline constexpr std::size_t kMaxBehind = 256 * 1024;  // bytes waiting for a spectator
// Read results kept for a guest that comes back, beyond those it said it
// has: more than a guest can lack (a lost link holds the game).
inline constexpr std::size_t kMaxLog = 65536;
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
  // local platform. When the program ended itself, the spectators get its
  // last picture first.
  void close() override;
  std::size_t spectators() const { return spectators_.size(); }
  // The guest's connection, 0 while there is none.
  Link::PeerId guest() const { return guest_; }
  // Runs of read results kept for a guest that comes back (for the tests).
  std::size_t kept_runs() const { return log_.size(); }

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
  // Forgets the results before read `received`, which the guest has.
  void forget_reads(std::uint32_t received);
  // Brings the spectators' pictures up to `screen`, if one is due; with
  // `last`, every spectator's at once.
  void show_spectators(contract::ScreenView screen, bool last = false);
  // Notes the screen the program is drawing on, and whether it unwinds
  // from this call (then it has not ended itself).
  class Call;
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
  struct Spectator {
    Link::PeerId peer = 0;
    PictureSource::Version shown = PictureSource::kNone;  // the picture it has
  };
  std::vector<Spectator> spectators_;
  PictureSource pictures_;
  Clock::time_point last_look_{};
  contract::ScreenView last_screen_{nullptr, nullptr};  // of the program's last call
  bool unwound_ = false;  // an exception left a call: the program did not end itself
  PauseRule pause_;
  Status told_{};
  SendPolicy policy_;
  int guest_keys_ = 0;       // key events of the guest so far
  int keys_at_read_ = 0;     // of which had come by the last key read
  std::deque<ReadRun> log_;  // the runs sent from read log_first_ on
  std::uint32_t log_first_ = 0;
};

}  // namespace net

#pragma once
// What the host and the guest of online play share (net_play.h): the
// session's state and its transitions, the messages on the link, the
// keep-alive, the silence rule, the last word and the window's turn.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract/platform.h"
#include "contract/platform_layer.h"
#include "net/net_errors.h"
#include "net/net_link.h"
#include "net/net_message.h"
#include "net/net_pause.h"

namespace net {

struct Timing {
  std::chrono::milliseconds silence{2000};           // this quiet: the link is lost, the game holds
  std::chrono::milliseconds resume_within{30000};    // a lost link must be back this soon
  std::chrono::milliseconds pause_most{kPauseMost};  // a pause the other side may end after this
};
inline constexpr std::chrono::milliseconds kKeepAlive{500};  // a keep-alive this often
// The last word waits no longer for an acknowledgement (Link::farewell).
inline constexpr std::chrono::milliseconds kFarewell{200};
// Where the window cannot wake for the network (Platform::wake_on_readable),
// a host's idle key read sleeps this long in the network instead.
inline constexpr std::chrono::milliseconds kIdleWait{5};
// A wait with nothing arriving gives the network a turn this often: the
// keep-alives, the silence rule, a guest's knocking.
inline constexpr std::chrono::milliseconds kNetworkTurn{100};

// Why online play ended; each has its line for the player (end_line()).
enum class EndReason {
  PeerLeft,    // the other side ended the game
  OutOfStep,   // the two pictures or reads differ
  NoAnswer,    // the host never answered
  Refused,     // the host said no, with its reason
  LinkLost,    // the link did not come back in time
  FellBehind,  // a spectator that could not keep up
  MatchOver,   // a spectator's host ended the game
  Finished,    // a spectator's host's program ended itself: nothing to say
  NotTheHost,  // the link found that the other side is not the host it must be
};

// The line for `reason`; `detail` is the host's reason or what went out of step.
std::string end_line(EndReason reason, const std::string& detail, const Timing& timing);

// The notice of a player whose game the other player paused `paused_for`
// ago: how long until a key of theirs goes on.
std::string paused_line(std::chrono::milliseconds paused_for, const Timing& timing);

// The title bar's note for `count` spectators: "" for none.
std::string spectator_note(std::size_t count);

// Draws a line of text over a copy of the game's picture, for the window
// only: what the game drew stays as it was.
class Overlay {
 public:
  virtual ~Overlay() = default;
  virtual contract::ScreenView over(contract::ScreenView game, const std::string& text) = 0;
};

using Clock = std::chrono::steady_clock;

class Session : public contract::PlatformLayer {
 public:
  // Notices ("paused by the other player", a lost link) go over the picture.
  void set_overlay(Overlay* overlay) { overlay_ = overlay; }
  // The notice: while the link is lost, the seconds left for it to come
  // back; else who paused, if anyone ("" for none).
  std::string notice() const;
  // Messages that arrived and were refused: by the link, or as not valid.
  long dropped() const { return dropped_ + link_.dropped(); }

 protected:
  // Where the session is. Only the transitions below change it:
  //   Connecting -> Playing      start_playing(): the first join is in
  //   Playing    -> Lost         lose(): nothing came for Timing::silence
  //   Lost       -> Playing      resume(): the guest is back
  //   any        -> Closed       finish(), farewell(), end()
  enum class State { Connecting, Playing, Lost, Closed };

  Session(contract::Platform& inner, Link& link, Hello ours, Timing timing);
  ~Session() override;

  State state() const { return state_; }
  void start_playing();
  void lose();
  void resume();
  // The session is over, without a word to the other side.
  void finish();
  // Lost for longer than Timing::resume_within.
  bool lost_for_good() const;
  // What the notice says while the link is up: who paused ("" for nobody).
  void set_pause_note(std::string note) { pause_note_ = std::move(note); }

  // What arrived, as messages: a Received event's bytes decoded. What does
  // not decode, came on the wrong channel or in the clear when it must not
  // (see send()), is counted, and comes as no message.
  struct Incoming {
    Link::Event::Kind kind = Link::Event::Kind::Joined;
    Link::PeerId peer = 0;
    std::optional<Message> message;  // for Received
    bool sealed = false;             // for Received: see send()
    std::string why;                 // for Left: see Link::Event
  };
  std::vector<Incoming> receive(std::chrono::milliseconds wait);
  // Queues `message` for `peer`: a keep-alive unreliably, everything else
  // reliably and in order.
  //
  // Only what is sealed (Link::sealed) counts, but for the hello and the
  // refusal: they may pass in the clear, before the keys, so that a peer of
  // an older version, which knows no keys, is told why it is refused, and
  // can tell why it refuses. Nothing else goes to a peer in the clear, and
  // the host and the guest take nothing else that came in the clear.
  void send(Link::PeerId peer, const Message& message);

  // An Alive to each of `peers` when nothing went for kKeepAlive. It goes
  // unreliably and regardless of what else went: it must not wait for resends.
  // Each says how long this side has heard nothing from that peer, and the
  // `reads` it has received.
  void keep_alive(const std::vector<Link::PeerId>& peers, std::uint32_t reads = 0);
  bool silent(Link::PeerId peer) const { return link_.quiet_for(peer) >= timing_.silence; }
  // Whether the other side's `alive` says it has heard nothing from this
  // side for Timing::silence: the link is lost one way, this side's way.
  bool unheard(const Alive& alive) const {
    return std::chrono::milliseconds(alive.quiet_ms) >= timing_.silence;
  }
  // A keep-alive to `peer` at once, before this side gives up its link: when
  // only this side's hearing failed, the other side still hears it and holds
  // the game as well, rather than 2 s later or never.
  void say_lost(Link::PeerId peer, std::uint32_t reads = 0);
  // The last word: `stop` to each of `peers`, and the link's farewell.
  void farewell(const std::vector<Link::PeerId>& peers, StopReason stop);
  [[noreturn]] void end(EndReason reason, const std::string& detail = "");

  // The window's turn: presents `screen` (under the notice, if any) and
  // passes its input to `sink`, without waiting.
  void poll_window(contract::Moment moment, contract::InputSink& sink, contract::ScreenView screen);
  // A wait in the window until input, `deadline` (kForever: none) or, where
  // the window wakes for it, anything arriving from the network; the caller
  // serves the network next, for network_wait(). Where the window cannot
  // wake for the network, the waiting is done there: a poll, or a step of
  // at most 10 ms towards `deadline`.
  void wait_window(contract::Moment moment, contract::InputSink& sink, contract::ScreenView screen,
                   contract::Nanos deadline);
  // 0 where the window wakes for the network, else `sleep`.
  std::chrono::milliseconds network_wait(std::chrono::milliseconds sleep) const;
  bool window_wakes() const { return window_wakes_; }

  Link& link_;
  const Hello ours_;
  const Timing timing_;

 private:
  // The window's sleeps no longer end for the link (the session is over).
  void stop_waking();
  contract::ScreenView overlaid(contract::ScreenView screen);

  State state_ = State::Connecting;
  Clock::time_point lost_since_{};
  std::string pause_note_;
  Overlay* overlay_ = nullptr;
  Clock::time_point last_alive_{};
  long dropped_ = 0;
  bool window_wakes_ = false;  // the window's sleeps end when the link has data
};

}  // namespace net

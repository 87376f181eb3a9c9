#pragma once
// Online play as platforms that wrap the local one.
//
// The host's program runs as it would alone; the host platform hands every
// key read's result to the guest in order (empty reads in runs) and adds the
// guest's keystrokes, made player 2's keys, to its own keyboard as they
// arrive. The guest's program reads exactly the host's results: at each key
// read the guest platform delivers the host's next result, waiting for it
// when it has not arrived, while its own keystrokes go to the host only.
// Both programs therefore draw the same pictures; once a second the host
// sends a hash of its screen at a read, which the guest compares at the same
// read. A pause typed on either side pauses the host's program, and the
// guest's program waits with it; only the side that paused ends it
// (net_pause.h), and the other side's window says who paused.
//
// Spectators join like a guest and get the same results from the first read
// on (so they may come in the middle of a match); they send no keys. At most
// kMaxSpectators; one that falls kMaxBehind behind is dropped with a word.
//
// A drop is not the end: when nothing at all comes from the other side for
// Timing::silence, or the other side's keep-alive says that nothing of this
// side's has come for that long (a line cut one way), both sides hold the game
// and say so in the window; the guest connects again with the secret of its
// join, gets the results it has missed, and play goes on where it was. After
// Timing::resume_within without the guest, or when the other side ends the game
// (a stop), or when the two pictures differ, online play ends: poll() or
// wait_until() throw SessionEnded, after a last word to whoever can still hear
// it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "contract/platform.h"
#include "contract/platform_layer.h"
#include "contract/player_sink.h"
#include "net/net_errors.h"
#include "net/net_link.h"
#include "net/net_message.h"
#include "net/net_pause.h"

namespace net {

struct Timing {
  std::chrono::milliseconds silence{2000};         // this quiet: the link is lost, the game holds
  std::chrono::milliseconds resume_within{30000};  // a lost link must be back this soon
};
inline constexpr std::chrono::milliseconds kKeepAlive{500};  // a keep-alive this often
inline constexpr std::chrono::milliseconds kFarewell{200};   // the last word waits no longer
inline constexpr std::chrono::milliseconds kCheckEvery{1000};
inline constexpr std::chrono::milliseconds kRunFlush{100};  // empty reads wait at most this
// Where the window cannot wake for the network (Platform::wake_on_readable),
// a host's idle key read sleeps this long in the network instead.
inline constexpr std::chrono::milliseconds kIdleWait{5};
// A wait with nothing arriving gives the network a turn this often: the
// keep-alives, the silence rule, a guest's knocking.
inline constexpr std::chrono::milliseconds kNetworkTurn{100};
inline constexpr std::size_t kMaxSpectators = 8;
inline constexpr std::size_t kMaxBehind = 256 * 1024;  // bytes waiting for a spectator

// Why online play ended; each has its line for the player (end_line()).
enum class EndReason {
  PeerLeft,    // the other side ended the game
  OutOfStep,   // the two pictures or reads differ
  NoAnswer,    // the host never answered
  Refused,     // the host said no, with its reason
  LinkLost,    // the link did not come back in time
  FellBehind,  // a spectator that could not keep up
  MatchOver,   // a spectator's host ended the game
};

// The line for `reason`; `detail` is the host's reason or what went out of step.
std::string end_line(EndReason reason, const std::string& detail, const Timing& timing);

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

// What the host and the guest share: the link, the keep-alive, the silence
// rule, the last word and the window's turn.
class Session : public contract::PlatformLayer {
 public:
  // Notices ("paused by the other player", a lost link) go over the picture.
  void set_overlay(Overlay* overlay) { overlay_ = overlay; }
  const std::string& notice() const { return notice_; }

 protected:
  enum class State { Connecting, Playing, Lost, Closed };
  Session(contract::Platform& inner, Link& link, Hello ours, Timing timing);
  ~Session() override;

  // An Alive to each of `peers` when nothing went for kKeepAlive. It goes
  // unreliably and regardless of what else went: it must not wait for resends.
  // Each says how long this side has heard nothing from that peer.
  void keep_alive(const std::vector<Link::PeerId>& peers);
  bool silent(Link::PeerId peer) const { return link_.quiet_for(peer) >= timing_.silence; }
  // Whether the other side's `alive` says it has heard nothing from this
  // side for Timing::silence: the link is lost one way, this side's way.
  bool unheard(const Alive& alive) const {
    return std::chrono::milliseconds(alive.quiet_ms) >= timing_.silence;
  }
  // A keep-alive to `peer` at once, before this side gives up its link: when
  // only this side's hearing failed, the other side still hears it and holds
  // the game as well, rather than 2 s later or never.
  void say_lost(Link::PeerId peer);
  // The last word: `stop` to each of `peers`, then at most kFarewell for it.
  void farewell(const std::vector<Link::PeerId>& peers, StopReason stop);
  [[noreturn]] void end(EndReason reason, const std::string& detail = "");
  // The window's turn: presents `screen` (under the notice, if any) and
  // passes its input to `sink`; waits until `deadline` unless kForever.
  void serve_window(contract::Moment moment, contract::InputSink& sink, contract::ScreenView screen,
                    contract::Nanos deadline);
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
  // The window's sleeps no longer end for the link (the session is over).
  void stop_waking();
  // The notice while the link is lost, with the seconds left.
  std::string lost_notice() const;

  Link& link_;
  Hello ours_;
  Timing timing_;
  State state_ = State::Connecting;
  std::string notice_;
  Clock::time_point lost_since_{};

 private:
  Overlay* overlay_ = nullptr;
  Clock::time_point last_alive_{};
  bool window_wakes_ = false;  // the window's sleeps end when the link has data
};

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
  struct Spectator {
    Link::PeerId peer = 0;
  };
  // Handles what arrived; the guest's keys go to `sink` (none while
  // accepting). While the guest is lost, holds the game here, showing
  // `screen` under the notice.
  void pump(contract::InputSink* sink, const contract::ScreenView* screen,
            std::chrono::milliseconds wait);
  void handle(Link::Event& event, contract::InputSink* sink);
  void on_join(Link::PeerId peer, const Join& join);
  void refuse(Link::PeerId peer, const std::string& why);
  void lose_guest();
  void hold(const contract::ScreenView& screen);
  // Sends the results from read `from` on, as far as they have gone out.
  void send_log(Link::PeerId peer, std::uint32_t from);
  void flush_reads();
  void tell_status();
  std::vector<Link::PeerId> audience() const;  // the guest (if there) and the spectators

  Link::PeerId guest_ = 0;
  std::uint64_t secret_ = 0;           // of the player's join
  std::vector<Link::PeerId> greeted_;  // hellos that matched, waiting for their join
  std::vector<Spectator> spectators_;
  PauseRule pause_;
  Status told_{};
  std::uint32_t reads_ = 0;       // key reads reported so far
  std::uint32_t sent_reads_ = 0;  // of which sent
  std::uint32_t empties_ = 0;     // empty reads since the last run
  int idle_reads_ = 0;            // empty reads in a row
  int guest_keys_ = 0;            // key events of the guest so far
  int keys_at_read_ = 0;          // of which had come by the last key read
  std::vector<ReadRun> runs_;     // not yet sent
  std::vector<ReadRun> log_;      // every run sent, from the first read
  Clock::time_point pending_since_{};
  Clock::time_point last_check_{};
};

class NetGuest final : public Session {
 public:
  NetGuest(contract::Platform& inner, Link& link, Hello ours, Role role = Role::Player,
           Timing timing = {});

  // Serves the handshake for up to `wait`; true once the host has welcomed
  // this guest. Throws SessionEnded (Refused) when the host refuses or
  // cannot be reached.
  bool join(std::chrono::milliseconds wait);

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  // Checks that the read took the host's result.
  void key_read(const contract::KeyString& key) override;
  void close() override;
  std::size_t spectators() const { return status_.spectators; }

 private:
  struct Item {
    enum class Kind { Run, Check, End };
    Kind kind = Kind::Run;
    ReadRun run;
    Check check;
  };
  class Forward;

  // The window's turn with the local keys going to the host.
  void serve_window_to_host(contract::Moment moment, contract::ScreenView screen,
                            contract::Nanos deadline);
  void wait_window_to_host(contract::Moment moment, contract::ScreenView screen,
                           contract::Nanos deadline);
  void pump(std::chrono::milliseconds wait);
  void handle(Link::Event& event);
  void lose_host();
  void queue_end(EndReason reason);
  // Delivers the host's next read result, waiting for it.
  void next_read(contract::InputSink& sink, contract::ScreenView screen);
  [[noreturn]] void out_of_step(const std::string& why);
  void send(const Message& message);
  void show_status();

  Role role_;
  std::uint64_t secret_;
  Link::PeerId host_ = 0;
  std::deque<Item> items_;
  EndReason end_ = EndReason::PeerLeft;  // for an End item
  Status status_{};
  std::uint32_t reads_ = 0;       // key reads made
  std::uint32_t received_ = 0;    // read results received
  contract::KeyString expected_;  // what the current read must take
  bool took_key_ = false;         // the last read took a key
};

}  // namespace net

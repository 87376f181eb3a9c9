#pragma once
// Online play as two platforms that wrap the local one.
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
// guest's program waits with it.
//
// Either side ends online play by throwing SessionEnded from poll() or
// wait_until(): the other side left, or nothing at all came from it for
// kSilence, or the two pictures differ.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "contract/platform.h"
#include "net/net_keys.h"
#include "net/net_link.h"
#include "net/net_message.h"

namespace platform::net {

inline constexpr std::chrono::milliseconds kSilence{5000};    // a peer this quiet is lost
inline constexpr std::chrono::milliseconds kKeepAlive{1000};  // a keep-alive this often
inline constexpr std::chrono::milliseconds kCheckEvery{1000};
inline constexpr std::chrono::milliseconds kRunFlush{100};  // empty reads wait at most this
inline constexpr std::chrono::milliseconds kBusyFlush{5};   // keys at most this
inline constexpr std::chrono::milliseconds kIdleWait{2};    // a host's idle key read sleeps

struct SessionEnded {
  enum class Why { PeerLeft, OutOfStep, Refused };
  Why why = Why::PeerLeft;
  std::string message;  // one line for the player
};

using Clock = std::chrono::steady_clock;

class NetHost final : public Platform {
 public:
  // `ours` is this program's hello; a guest must send the same.
  NetHost(Platform& inner, Link& link, Hello ours);

  // Serves the network for up to `wait`: greets guests, refuses mismatched
  // ones. True once a guest has been welcomed; later guests are refused.
  bool accept(std::chrono::milliseconds wait);

  void poll(Moment moment, InputSink& sink, ScreenView screen) override;
  void wait_until(Nanos deadline, Moment moment, InputSink& sink, ScreenView screen) override;
  void key_read(const KeyString& key) override;
  Nanos now() override { return inner_.now(); }
  // Tells the guest that the game is over, then closes the local platform.
  void close() override;

 private:
  // Handles what arrived; the guest's keys go to `sink` (none while accepting).
  void pump(InputSink* sink, std::chrono::milliseconds wait);
  void greet(Link::PeerId peer, const Hello& hello);
  void flush_reads();
  void send(const Message& message);

  Platform& inner_;
  Link& link_;
  Hello ours_;
  Link::PeerId guest_ = 0;
  bool closed_ = false;
  std::uint32_t reads_ = 0;       // key reads reported so far
  std::uint32_t sent_reads_ = 0;  // of which sent to the guest
  std::uint32_t empties_ = 0;     // empty reads since the last run
  int idle_reads_ = 0;            // empty reads in a row
  std::vector<ReadRun> runs_;     // not yet sent
  Clock::time_point pending_since_{};
  Clock::time_point last_check_{};
  Clock::time_point last_alive_{};  // the last keep-alive sent
};

class NetGuest final : public Platform {
 public:
  NetGuest(Platform& inner, Link& link, Hello ours);

  // Serves the handshake for up to `wait`; true once the host has welcomed
  // this guest. Throws SessionEnded (Refused) when the host refuses or
  // cannot be reached.
  bool join(std::chrono::milliseconds wait);

  void poll(Moment moment, InputSink& sink, ScreenView screen) override;
  void wait_until(Nanos deadline, Moment moment, InputSink& sink, ScreenView screen) override;
  // Checks that the read took the host's result.
  void key_read(const KeyString& key) override;
  Nanos now() override { return inner_.now(); }
  void close() override;

 private:
  struct Item {
    enum class Kind { Run, Check, End };
    Kind kind = Kind::Run;
    ReadRun run;
    Check check;
  };
  class Forward;

  // The local platform's turn: its keystrokes go to the host.
  void local(Moment moment, ScreenView screen, Nanos deadline);
  void pump(std::chrono::milliseconds wait);
  void handle(Link::Event& event);
  // Delivers the host's next read result, waiting for it.
  void next_read(InputSink& sink, ScreenView screen);
  [[noreturn]] void out_of_step(const std::string& why);
  void send(const Message& message);

  Platform& inner_;
  Link& link_;
  Hello ours_;
  Link::PeerId host_ = 1;
  bool welcomed_ = false;
  bool closed_ = false;
  std::deque<Item> items_;
  std::string end_message_;
  std::uint32_t reads_ = 0;         // key reads made
  std::uint32_t received_ = 0;      // read results received
  KeyString expected_;              // what the current read must take
  Clock::time_point last_alive_{};  // the last keep-alive sent
};

}  // namespace platform::net

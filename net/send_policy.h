#pragma once
// When the host sends its key reads' results to the guest and the
// spectators: told every read's result and every poll of the host, with
// the clock, it says what goes out. Nothing else (no link, no window).
//
// A read that takes a key goes out at once, with the empty reads before it,
// so that the guest sees it a round trip later, even while the last packet
// is still unacknowledged (as it nearly always is on a long line): held keys
// come 33 ms apart, too far apart to share a packet by waiting for the next.
// Empty reads wait as one run, at most kRunFlush; they go at once when the
// program turns from key reads to drawing or a delay and nothing is on its
// way. When a key has been typed that a read is about to take, they wait
// for it instead (a packet sent just before would hold it back behind its
// acknowledgement), unless something is on its way anyway. Once in
// kCheckEvery, at a key read, a check of the screen goes behind the reads,
// so that the guest compares the same picture.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "contract/key_event.h"
#include "net/net_message.h"

namespace net {

inline constexpr std::chrono::milliseconds kRunFlush{100};  // empty reads wait at most this
inline constexpr std::chrono::milliseconds kCheckEvery{1000};

class SendPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  // What the host knows at a poll.
  struct Poll {
    bool key_read = false;   // the program polls at a key read
    bool key_typed = false;  // a key came meanwhile (on either side), for a read to take
    bool in_flight = false;  // something sent to the guest waits for its acknowledgement
  };
  // What goes out now.
  struct Send {
    std::optional<Reads> reads;
    bool check = false;  // and behind them a check of the screen at read reads()
    bool operator==(const Send&) const = default;
  };

  // The match starts: the first check is due kCheckEvery after `now`.
  void start(Clock::time_point now) { last_check_ = now; }
  // A key read returned `key`.
  std::optional<Reads> read(const contract::KeyString& key, Clock::time_point now);
  Send poll(const Poll& poll, Clock::time_point now);
  // Everything that waits, at once (before a wait, and at the end).
  std::optional<Reads> flush();

  std::uint32_t reads() const { return reads_; }  // reported so far
  std::uint32_t sent() const { return sent_; }    // of which gone out
  // The last two reads or more found nothing: a polling loop waits for a key.
  bool polling() const { return empty_in_a_row_ >= 2; }

 private:
  std::uint32_t reads_ = 0;    // key reads reported so far
  std::uint32_t sent_ = 0;     // of which sent
  std::uint32_t empties_ = 0;  // empty reads since the last run
  int empty_in_a_row_ = 0;
  std::vector<ReadRun> runs_;  // not yet sent
  Clock::time_point pending_since_{};
  Clock::time_point last_check_{};
};

}  // namespace net

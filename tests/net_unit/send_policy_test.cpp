// When the host sends its reads: runs of reads and polls against what goes out.
#include "net/send_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::SendPolicy;
using std::chrono::milliseconds;

struct Call {
  enum class Kind { Read, Poll, Flush } kind;
  int at_ms = 0;
  std::string key;          // for a read
  SendPolicy::Poll poll{};  // for a poll
};

Call read(int at_ms, std::string key = "") {
  return {Call::Kind::Read, at_ms, std::move(key), {}};
}
// A poll at a key read, or elsewhere (drawing, a delay); `typed`: a key came
// meanwhile; `in_flight`: something sent waits for its acknowledgement.
Call at_read(int at_ms, bool typed = false, bool in_flight = false) {
  return {Call::Kind::Poll, at_ms, "", {true, typed, in_flight}};
}
Call elsewhere(int at_ms, bool typed = false, bool in_flight = false) {
  return {Call::Kind::Poll, at_ms, "", {false, typed, in_flight}};
}
Call flush() {
  return {Call::Kind::Flush, 0, "", {}};
}

// What each call sent: "-" nothing, "[FIRST:RUNS]" the reads from FIRST on,
// each run its empty reads and its key ("2p": two empty reads, then "p");
// "C" a check behind them.
std::string run(const std::vector<Call>& calls) {
  const SendPolicy::Clock::time_point start{};
  SendPolicy policy;
  policy.start(start);
  std::string out;
  for (const Call& c : calls) {
    const auto now = start + milliseconds(c.at_ms);
    SendPolicy::Send sent;
    if (c.kind == Call::Kind::Read) sent.reads = policy.read(c.key, now);
    if (c.kind == Call::Kind::Poll) sent = policy.poll(c.poll, now);
    if (c.kind == Call::Kind::Flush) sent.reads = policy.flush();
    if (sent.reads) {
      out += "[" + std::to_string(sent.reads->first) + ":";
      for (const net::ReadRun& r : sent.reads->runs) out += std::to_string(r.empties) + r.key + ",";
      out.back() = ']';
    }
    if (sent.check) out += "C";
    if (!sent.reads && !sent.check) out += "-";
    out += " ";
  }
  return out;
}

TEST(SendPolicy, CallsAgainstWhatGoesOut) {
  const struct {
    const char* name;
    std::vector<Call> calls;
    std::string want;
  } cases[] = {
      {"a key goes at once, with the empty reads before it",
       {read(0), read(1), read(2, "p"), read(3, "q")},
       "- - [0:2p] [3:0q] "},
      {"at key reads, empty reads wait up to 100 ms",
       {read(0), at_read(50), read(60), at_read(99), at_read(100), at_read(300)},
       "- - - - [0:2] - "},
      {"they go at once when the program turns elsewhere, unless something is in flight",
       {read(0), elsewhere(10, false, true), elsewhere(20)},
       "- - [0:1] "},
      {"a key typed keeps them back for the read that takes it, past 100 ms",
       {read(0), at_read(150, true), elsewhere(151, true), read(152, "p")},
       "- - - [0:1p] "},
      {"but not while something is in flight: then the key would wait anyway",
       {read(0), at_read(150, true, true)},
       "- [0:1] "},
      {"a check at the first key read a second after the start, then a second after it",
       {at_read(999), at_read(1000), at_read(1500), at_read(2000)},
       "- C - C "},
      {"the check goes behind the reads that wait", {read(900), at_read(1000)}, "- [0:1]C "},
      {"no check elsewhere, nor while a key is typed",
       {elsewhere(1000), at_read(1000, true), at_read(1001)},
       "- - C "},
      {"a flush sends what waits, once", {read(0), read(1), flush(), flush()}, "- - [0:2] - "},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.calls), c.want) << c.name;
}

TEST(SendPolicy, TwoEmptyReadsInARowAreAPollingLoop) {
  SendPolicy policy;
  const SendPolicy::Clock::time_point now{};
  policy.read("", now);
  EXPECT_FALSE(policy.polling());
  policy.read("", now);
  EXPECT_TRUE(policy.polling());
  policy.read("p", now);
  EXPECT_FALSE(policy.polling());
  EXPECT_EQ(policy.reads(), 3u);
  EXPECT_EQ(policy.sent(), 3u);
}

}  // namespace

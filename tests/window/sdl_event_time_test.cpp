// Event stamps against the clocks read as a batch starts: an event pushed
// after that reading (a pad read a millisecond later) is not taken for one
// a second old, which a held control would turn into a burst of repeats.
#include "backends/sdl/sdl_event_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using namespace std::chrono_literals;
using backends::sdl::sdl_event_time;
using contract::Nanos;

TEST(SdlEventTimeTest, StampsGiveTimesOnThePlatformsClock) {
  const Nanos t = 5s;
  struct Case {
    Uint32 ticks, stamp;
    Nanos want;
  };
  constexpr Uint32 kTop = UINT32_MAX;
  for (const Case& c : {
           Case{1000, 1000, 5s},         // stamped as the batch started
           Case{1000, 993, 5s - 7ms},    // waiting in the queue for 7 ms
           Case{1000, 1001, 5s},         // pushed 1 ms after the reading
           Case{1000, 1040, 5s},         // and 40 ms after it
           Case{1000, 0, 4s},            // a second old
           Case{90000, 1000, 4s},        // older: no further back than a second
           Case{3, kTop - 1, 5s - 5ms},  // across the counter's wrap
           Case{kTop - 1, 3, 5s},        // pushed after it, across the wrap
       }) {
    EXPECT_EQ(sdl_event_time(t, c.ticks, c.stamp), c.want) << c.ticks << " " << c.stamp;
  }
}

}  // namespace

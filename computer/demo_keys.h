#pragma once
// The menu keys of a demo, pressed as a person looking on at two computer
// players would: "p" at the title menu to start a match, and at a message
// on the status line first "c" (to continue after a round, or any key after
// the final result), then "y" if the message still waits (to play again).

#include "computer/sight.h"
#include "contract/platform.h"

namespace computer {

class DemoKeys {
 public:
  // How long the person looks at a screen before pressing its key, and
  // waits before trying the next one.
  static constexpr contract::Nanos kReadingTime{1'200'000'000};
  // The title menu takes a key once per animation cycle.
  static constexpr contract::Nanos kTitleRetry{3'000'000'000};

  void see(const Sight& sight, contract::Nanos now);
  contract::KeyString act(contract::Nanos now);

 private:
  Scene scene_ = Scene::Other;
  std::uint64_t status_ = 0;
  contract::Nanos since_{0};  // when the screen was first shown as it is
  int tries_ = 0;             // keys pressed at it so far
};

}  // namespace computer

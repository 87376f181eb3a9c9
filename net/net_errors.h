#pragma once
// What online play throws, apart from the rest of net/ so that a program can
// turn it into an exit status without linking the network (app/exit.h).

#include <stdexcept>
#include <string>

namespace net {

// The network cannot be used: the port is taken, the name does not resolve.
class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Online play is over (thrown by the host's and the guest's platforms).
struct SessionEnded {
  // Finished: a spectator's match ended as the host's program did (the
  // window closes with it, without a word).
  enum class Why { PeerLeft, OutOfStep, Refused, Finished };
  Why why = Why::PeerLeft;
  std::string message;  // one line for the player
};

}  // namespace net

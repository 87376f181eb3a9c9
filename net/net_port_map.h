#pragma once
// The host's way through a home router: it asks the router to forward its
// UDP port to this machine, by UPnP IGD or else NAT-PMP, for a lease of
// `lease` that is renewed at half of it while hosting (a host that crashes
// leaves nothing open once the lease runs out), and removes the mapping when
// it ends. Both ways are asked at once, so that a network without a router
// that answers is known after one discovery's wait (kAskFor). The asking
// happens on a thread of its own: the window never waits for a router that
// does not answer, nor does the end for more than half a second: a host that
// ends while the router is still being asked, or does not answer the
// removal, leaves that behind (and a mapping left lapses with its lease).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace net {

inline constexpr std::chrono::seconds kLease{600};
// How long routers have to answer (a UPnP search, a NAT-PMP request).
inline constexpr std::chrono::milliseconds kAskFor{2000};

class PortMapping {
 public:
  // Mapped: the router forwards the port. Refused: a router answered, but
  // forwards nothing (an error, no public address of its own). NoRouter:
  // nothing answered.
  enum class State { Asking, Mapped, Refused, NoRouter };
  explicit PortMapping(std::uint16_t port, std::chrono::seconds lease = kLease);
  ~PortMapping();  // removes the mapping
  PortMapping(const PortMapping&) = delete;
  PortMapping& operator=(const PortMapping&) = delete;

  State state() const;
  // What the router did, to tell the player: "Asking the router ...", the
  // port it forwards and how, what it answered when it refused, or that
  // nothing answered, with what to do for a friend elsewhere.
  std::string line() const;
  // "ADDRESS:PORT" on the router's outside once mapped, else "".
  std::string public_address() const;
  // This machine's address as a UPnP router saw it (the one a friend on the
  // same network joins), once one answered, else "".
  std::string lan_address() const;

 private:
  struct Work;  // what the asking thread shares with this
  std::shared_ptr<Work> work_;
  std::thread thread_;
};

// Whether an IPv4 address in dotted form is one the internet routes to this
// router: not private, shared (carrier-grade NAT), loopback or link-local.
bool is_public_ipv4(const std::string& address);

}  // namespace net

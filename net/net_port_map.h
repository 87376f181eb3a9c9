#pragma once
// The host's way through a home router: it asks the router to forward its
// UDP port to this machine, by UPnP IGD or else NAT-PMP, for a lease of
// `lease` that is renewed at half of it while hosting (a host that crashes
// leaves nothing open once the lease runs out), and removes the mapping when
// it ends. The asking happens on a thread of its own: the window never waits
// for a router that does not answer, nor does the end for more than half a
// second: a host that ends while the router is still being asked, or does
// not answer the removal, leaves that behind (and a mapping left lapses with
// its lease).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace net {

inline constexpr std::chrono::seconds kLease{600};

class PortMapping {
 public:
  enum class State { Asking, Mapped, NoRouter };
  // `key`: the fingerprint of the host's key, for the join line ("": none).
  explicit PortMapping(std::uint16_t port, std::chrono::seconds lease = kLease,
                       std::string key = "");
  ~PortMapping();  // removes the mapping
  PortMapping(const PortMapping&) = delete;
  PortMapping& operator=(const PortMapping&) = delete;

  State state() const;
  // What to tell the player: while asking, "Asking the router ..."; when
  // mapped, the line for the other player (`murgolax --join ADDRESS:PORT#KEY`);
  // else what to forward by hand.
  std::string line() const;
  // "ADDRESS:PORT" on the router's outside once mapped, else "".
  std::string public_address() const;

 private:
  struct Work;  // what the asking thread shares with this
  std::shared_ptr<Work> work_;
  std::thread thread_;
};

}  // namespace net

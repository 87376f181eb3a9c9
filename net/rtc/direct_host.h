#pragma once
// What a host by code offers its members directly (net/lobby/direct_offer.h):
// where its ENet link listens (the address it is bound to, or else each
// IPv4 address of its interfaces that are up, loopback aside) and, once the
// router has mapped the port, the router's outside address first, under the
// fingerprint of its key.

#include <cstdint>
#include <string>
#include <vector>

#include "net/lobby/direct_offer.h"

namespace net::rtc {

// The IPv4 addresses of this machine's interfaces that are up, loopback
// aside, in dotted form.
std::vector<std::string> local_addresses();

// `bind`: the address the host listens on ("" for all); `mapped`: the
// router's "ADDRESS:PORT" ("" while none). At most
// lobby::kMaxDirectAddresses, none that is not dotted IPv4.
lobby::DirectOffer direct_offer(const std::string& bind, std::uint16_t port, const std::string& key,
                                const std::string& mapped, const std::vector<std::string>& locals);

}  // namespace net::rtc

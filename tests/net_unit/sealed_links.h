#pragma once
// The links of the host and the guest as the game makes them, on loopback:
// ENet, sealed.
#include <memory>
#include <optional>
#include <string>

#include "net/enet_link.h"
#include "net/key_exchange.h"
#include "net/secure_link.h"

namespace test_support {

struct HostLink {
  explicit HostLink(std::uint16_t port = 0) : transport(net::EnetLink::listen("127.0.0.1", port)) {}
  std::unique_ptr<net::EnetLink> transport;
  net::KeyPair key;
  std::unique_ptr<net::SecureLink> link = net::SecureLink::host(*transport, key);
  std::uint16_t port() const { return transport->port(); }
  std::string fingerprint() const { return net::key_fingerprint(key.public_key()); }
};

struct GuestLink {
  explicit GuestLink(std::uint16_t port, std::optional<std::string> fingerprint = std::nullopt)
      : transport(net::EnetLink::connect("127.0.0.1", port)),
        link(net::SecureLink::guest(*transport, std::move(fingerprint))) {}
  std::unique_ptr<net::EnetLink> transport;
  std::unique_ptr<net::SecureLink> link;
};

}  // namespace test_support

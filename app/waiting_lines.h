#pragma once
// What the host's waiting screen says of how to reach it by address: the
// line a friend on the same network types and, once the router forwards
// the port, the one a friend elsewhere types, each a line of its own that
// is never broken; what the router did; and the firewall.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct HostAddresses {
  std::uint16_t port = 0;
  std::string key;      // the fingerprint of the host's key
  std::string lan;      // this machine's address on its network, or ""
  std::string outside;  // "ADDRESS:PORT" that the router forwards, or ""
  std::string router;   // the router's line, "" when no router is asked
};

// murgolax --join ADDRESS:PORT#KEY
std::string join_command(const std::string& address_and_port, const std::string& key);

// The paragraphs, each label and its join line one paragraph of two lines.
std::vector<std::string> host_address_lines(const HostAddresses& host);

}  // namespace app

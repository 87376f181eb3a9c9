#pragma once
// The address a friend on the same network joins this machine at: the
// IPv4 address of the interface the default route leaves by, else of the
// first interface that is up and not loopback; "" without any.

#include <string>

namespace net {

std::string lan_address();

}  // namespace net

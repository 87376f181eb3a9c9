#include "net/rtc/direct_host.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace net::rtc {

std::vector<std::string> local_addresses() {
  std::vector<std::string> out;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return out;
  for (const ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
  }
  ::freeifaddrs(all);
  return out;
}

lobby::DirectOffer direct_offer(const std::string& bind, std::uint16_t port, const std::string& key,
                                const std::string& mapped, const std::vector<std::string>& locals) {
  lobby::DirectOffer offer;
  offer.key = key;
  const auto add = [&offer](const std::string& text) {
    // Whatever the offer's reader would refuse is left out here.
    const auto parsed = lobby::parse_direct_offer("enet=" + text + "&key=" + offer.key);
    if (!parsed || offer.addresses.size() == lobby::kMaxDirectAddresses) return;
    if (std::find(offer.addresses.begin(), offer.addresses.end(), parsed->addresses[0]) ==
        offer.addresses.end()) {
      offer.addresses.push_back(parsed->addresses[0]);
    }
  };
  if (!mapped.empty()) add(mapped);
  const std::string suffix = ":" + std::to_string(port);
  if (!bind.empty()) {
    add(bind + suffix);
  } else {
    for (const std::string& local : locals) add(local + suffix);
  }
  return offer;
}

}  // namespace net::rtc

#include "app/waiting_lines.h"

namespace app {

std::string join_command(const std::string& address_and_port, const std::string& key) {
  return "murgolax --join " + address_and_port + (key.empty() ? "" : "#" + key);
}

std::vector<std::string> host_address_lines(const HostAddresses& host) {
  const std::string port = std::to_string(host.port);
  std::vector<std::string> lines;
  lines.push_back("A friend on this network types:\n" +
                  join_command((host.lan.empty() ? "ADDRESS" : host.lan) + ":" + port, host.key));
  if (!host.outside.empty()) {
    lines.push_back("A friend elsewhere types:\n" + join_command(host.outside, host.key));
  }
  lines.push_back("#" + host.key +
                  " is this host's key: with it, nobody in between can pass for this host.");
  if (!host.router.empty()) lines.push_back(host.router);
  lines.push_back("If the other player cannot get in, let UDP port " + port +
                  " through this machine's firewall (e.g. sudo ufw allow " + port + "/udp).");
  return lines;
}

}  // namespace app

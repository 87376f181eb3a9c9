#include "app/online_play.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "app/fingerprint.h"
#include "app/online_notice.h"
#include "display/display.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr const char* kEscape = "\x1b";

}  // namespace

OnlineLayer::OnlineLayer(contract::Platform& local, const GameOptions& options) {
  const net::Hello hello{net::kProtocolVersion, game_fingerprint(), MURGOLAX_VERSION};
  if (options.host) {
    transport_ = net::EnetLink::listen(options.bind.value_or(""), *options.host);
    key_ = std::make_unique<net::KeyPair>();
    link_ = net::SecureLink::host(*transport_, *key_);
    const std::string port = std::to_string(*options.host);
    const std::string key = net::key_fingerprint(key_->public_key());
    waiting_ = {"Waiting for the other player on UDP port " + port + " ...",
                "This host's key is #" + key + ": the other player adds it to the address (" +
                    "murgolax --join ADDRESS:" + port + "#" + key +
                    "), so that nobody in between can pass for this host."};
    std::cerr << "murgolax: this host's key is #" << key << '\n';
    host_.emplace(local, *link_, hello);
    host_->set_overlay(&overlay_);
    if (!options.no_port_mapping) mapping_.emplace(*options.host, net::kLease, key);
    return;
  }
  const bool spectating = options.spectate.has_value();
  const Address& peer = spectating ? *options.spectate : *options.join;
  transport_ = net::EnetLink::connect(peer.host, peer.port);
  link_ = net::SecureLink::guest(*transport_, peer.key);
  waiting_ = {"Connecting to " + peer.host + " port " + std::to_string(peer.port) + " ..."};
  guest_.emplace(local, *link_, hello, spectating ? net::Role::Spectator : net::Role::Player);
  guest_->set_overlay(&overlay_);
}

contract::Platform& OnlineLayer::platform() {
  if (host_) return *host_;
  return *guest_;
}

bool OnlineLayer::wait_for_peer(contract::Platform& local) {
  display::Display notice(local);
  const auto router_line = [this] { return mapping_ ? mapping_->line() : std::string(); };
  std::string shown = router_line();  // the router's line as last shown
  const auto lines = [&] {
    std::vector<std::string> all = waiting_;
    all.push_back(shown);
    all.push_back("Escape gives up.");
    return all;
  };
  show_paragraphs(notice, lines());
  while (!(host_ ? host_->accept(10ms) : guest_->join(10ms))) {
    if (notice.read_key() == kEscape) return false;
    if (router_line() != shown) {
      shown = router_line();
      show_paragraphs(notice, lines());
      std::cerr << "murgolax: " << shown << '\n';
    }
  }
  return true;
}

void show_until_key(contract::Platform& local, const std::string& message) {
  try {
    display::Display d(local);
    show_paragraphs(d, {message, "Press a key."});
    while (d.read_key().empty()) {
    }
  } catch (...) {
    // The window closed, or its display went away, meanwhile: the notice
    // ends with it, and the stack is closed as it is.
  }
}

}  // namespace app

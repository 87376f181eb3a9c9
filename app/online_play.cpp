#include "app/online_play.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "app/fingerprint.h"
#include "app/online_notice.h"
#include "display/display.h"
#include "net/enet_link.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr const char* kEscape = "\x1b";

}  // namespace

OnlineLayer::OnlineLayer(contract::Platform& local, const GameOptions& options) {
  const net::Hello hello{net::kProtocolVersion, game_fingerprint(), MURGOLAX_VERSION};
  if (options.host) {
    link_ = net::EnetLink::listen(options.bind.value_or(""), *options.host);
    waiting_ = "Waiting for the other player on UDP port " + std::to_string(*options.host) + " ...";
    host_.emplace(local, *link_, hello);
    host_->set_overlay(&overlay_);
    if (!options.no_port_mapping) mapping_.emplace(*options.host);
    return;
  }
  const bool spectating = options.spectate.has_value();
  const Address& peer = spectating ? *options.spectate : *options.join;
  link_ = net::EnetLink::connect(peer.host, peer.port);
  waiting_ = "Connecting to " + peer.host + " port " + std::to_string(peer.port) + " ...";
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
  show_paragraphs(notice, {waiting_, shown, "Escape gives up."});
  while (!(host_ ? host_->accept(10ms) : guest_->join(10ms))) {
    if (notice.read_key() == kEscape) return false;
    if (router_line() != shown) {
      shown = router_line();
      show_paragraphs(notice, {waiting_, shown, "Escape gives up."});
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

#include "app/online_play.h"

#include <chrono>

#include "app/fingerprint.h"
#include "display/display.h"

namespace app {

namespace {

namespace net = platform::net;
using namespace std::chrono_literals;

constexpr const char* kEscape = "\x1b";

// A notice on a screen of its own, drawn by a display that is not the game's.
void show(display::Display& d, const std::string& first, const std::string& second) {
  d.switch_to_graphics();
  d.clear();
  d.locate(11, 1);
  d.print_text(first.substr(0, 80), display::Ending::EndLine);
  d.locate(13, 1);
  d.print_text(second.substr(0, 80), display::Ending::EndLine);
}

}  // namespace

OnlineLayer::OnlineLayer(platform::Platform& local, const GameOptions& options) {
  const net::Hello hello{net::kProtocolVersion, replay::game_fingerprint(), MURGOLAX_VERSION};
  if (options.host) {
    link_ = net::Link::listen(options.bind.value_or(""), *options.host);
    waiting_ = "Waiting for the other player on UDP port " + std::to_string(*options.host) + " ...";
    host_.emplace(local, *link_, hello);
    return;
  }
  const Address& peer = *options.join;
  link_ = net::Link::connect(peer.host, peer.port);
  waiting_ = "Connecting to " + peer.host + " port " + std::to_string(peer.port) + " ...";
  guest_.emplace(local, *link_, hello);
}

platform::Platform& OnlineLayer::platform() {
  if (host_) return *host_;
  return *guest_;
}

bool OnlineLayer::wait_for_peer(platform::Platform& local) {
  display::Display notice(local);
  show(notice, waiting_, "Escape gives up.");
  while (!(host_ ? host_->accept(10ms) : guest_->join(10ms))) {
    if (notice.read_key() == kEscape) return false;
  }
  return true;
}

void show_until_key(platform::Platform& local, const std::string& message) {
  try {
    display::Display d(local);
    show(d, message, "Press a key.");
    while (d.read_key().empty()) {
    }
    local.close();
  } catch (const platform::QuitRequested&) {
  }
}

}  // namespace app

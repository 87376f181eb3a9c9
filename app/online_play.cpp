#include "app/online_play.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/fingerprint.h"
#include "app/online_notice.h"
#include "display/display.h"

namespace app {

namespace {

namespace net = platform::net;
using namespace std::chrono_literals;

constexpr const char* kEscape = "\x1b";

// A notice on a screen of its own, drawn by a display that is not the game's:
// `first` in as many lines as it takes, a blank line, then `second`.
void show(display::Display& d, const std::string& first, const std::string& second) {
  d.switch_to_graphics();
  d.clear();
  const std::vector<std::string> lines = wrap(first);
  int row = std::max(1, 11 - static_cast<int>(lines.size()) / 2);
  for (const std::string& line : lines) {
    d.locate(row++, 1);
    d.print_text(line, display::Ending::EndLine);
  }
  d.locate(row + 1, 1);
  d.print_text(second.substr(0, kColumns), display::Ending::EndLine);
}

// HOST or HOST:PORT.
bool split_address(const std::string& text, std::string& host, std::uint16_t& port) {
  port = kDefaultPort;
  const std::size_t colon = text.rfind(':');
  host = text.substr(0, colon);
  if (colon == std::string::npos) return !host.empty();
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int n = std::stoi(digits);
  if (n < 1 || n > 65535) return false;
  port = static_cast<std::uint16_t>(n);
  return !host.empty();
}

}  // namespace

OnlineLayer::OnlineLayer(platform::Platform& local, const GameOptions& options) {
  const net::Hello hello{net::kProtocolVersion, replay::game_fingerprint(), MURGOLAX_VERSION};
  if (options.host) {
    link_ = net::Link::listen(options.bind.value_or(""), *options.host);
    waiting_ = "Waiting for the other player on UDP port " + std::to_string(*options.host) + " ...";
    host_.emplace(local, *link_, hello);
    host_->set_overlay(&overlay_);
    return;
  }
  const bool watching = options.spectate.has_value();
  const std::string& address = watching ? *options.spectate : *options.join;
  std::string host;
  std::uint16_t port = 0;
  if (!split_address(address, host, port)) {
    throw net::NetError(std::string(watching ? "'--spectate " : "'--join ") + address +
                        "': give HOST or HOST:PORT");
  }
  link_ = net::Link::connect(host, port);
  waiting_ = "Connecting to " + host + " port " + std::to_string(port) + " ...";
  guest_.emplace(local, *link_, hello, watching ? net::Role::Watcher : net::Role::Player);
  guest_->set_overlay(&overlay_);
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

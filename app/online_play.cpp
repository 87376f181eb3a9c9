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
    return;
  }
  std::string host;
  std::uint16_t port = 0;
  if (!split_address(*options.join, host, port)) {
    throw net::NetError("'--join " + *options.join + "': give HOST or HOST:PORT");
  }
  link_ = net::Link::connect(host, port);
  waiting_ = "Connecting to " + host + " port " + std::to_string(port) + " ...";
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

#include "app/online_play.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/fingerprint.h"
#include "display/display.h"
#include "display/errors.h"
#include "flow/program.h"
#include "net/net_play.h"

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

// The reason online play ended, until a key is pressed.
void tell(platform::Platform& local, const std::string& message) {
  std::cerr << "murgolax: " << message << '\n';
  try {
    display::Display d(local);
    show(d, message, "Press a key.");
    while (d.read_key().empty()) {
    }
    local.close();
  } catch (const platform::QuitRequested&) {
  }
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

int play_online(platform::Platform& local, const GameOptions& options) {
  const net::Hello hello{net::kProtocolVersion, replay::game_fingerprint(), MURGOLAX_VERSION};
  std::unique_ptr<net::Link> link;
  std::string waiting;
  try {
    if (options.host) {
      link = net::Link::listen(options.bind.value_or(""), *options.host);
      waiting =
          "Waiting for the other player on UDP port " + std::to_string(*options.host) + " ...";
    } else {
      std::string host;
      std::uint16_t port = 0;
      if (!split_address(*options.join, host, port)) {
        std::cerr << "murgolax: '--join " << *options.join << "': give HOST or HOST:PORT\n";
        local.close();
        return 2;
      }
      link = net::Link::connect(host, port);
      waiting = "Connecting to " + host + " port " + std::to_string(port) + " ...";
    }
  } catch (const net::NetError& error) {
    std::cerr << "murgolax: " << error.what() << '\n';
    local.close();
    return 2;
  }

  std::optional<net::NetHost> host;
  std::optional<net::NetGuest> guest;
  platform::Platform* online = nullptr;
  if (options.host) {
    online = &host.emplace(local, *link, hello);
  } else {
    online = &guest.emplace(local, *link, hello);
  }
  try {
    {
      display::Display notice(local);
      show(notice, waiting, "Escape gives up.");
      while (!(host ? host->accept(10ms) : guest->join(10ms))) {
        if (notice.read_key() == kEscape) {
          local.close();
          return 0;
        }
      }
    }
    display::Display display(*online);
    try {
      flow::run_program(display);
    } catch (const display::ProgramEnd& end) {
      return end.status;
    } catch (const display::Error& error) {
      online->close();
      std::cerr << error.what() << '\n';
      return 1;
    }
  } catch (const platform::QuitRequested&) {
    online->close();
    return 0;
  } catch (const net::SessionEnded& ended) {
    tell(local, ended.message);
    return ended.why == net::SessionEnded::Why::PeerLeft ? 0 : 1;
  }
  return 0;
}

}  // namespace app

#pragma once
// Online play in the page: the page's address or its "Play online" panel
// asks to host a room, to join one (#join=CODE, with the host's key when
// the link carried it) or to spectate; the program then runs as the
// desktop's online play does (net/net_play.h), the host's or the guest's
// session over the page's link (net/web/page_link.h), with the same
// waiting screen, notices and end lines. The program ends in the page's
// close(), after the session's last word.

#include <optional>
#include <string>

#include "backends/web/web_platform.h"
#include "contract/platform.h"
#include "net/lobby/room_key.h"

namespace app {

struct WebOnlineRequest {
  enum class Kind { Host, Join, Spectate };
  Kind kind = Kind::Host;
  std::string code;
  std::optional<net::lobby::Fingerprint> key;
};

// What the page asks for: nothing (play on this page alone), or a room. A
// link the page cannot read is refused with its line, shown by play_online.
std::optional<WebOnlineRequest> web_online_request(std::string& refused);

// Plays online over `local` (the page's platform, and what the page puts
// over it); never returns.
[[noreturn]] void play_online(backends::web::WebPlatform& page, contract::Platform& local,
                              const WebOnlineRequest& request);
// Shows `line` and ends the program.
[[noreturn]] void end_online(backends::web::WebPlatform& page, contract::Platform& local,
                             const std::string& line);

}  // namespace app

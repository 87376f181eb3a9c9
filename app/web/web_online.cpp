#include "app/web/web_online.h"

#include <chrono>
#include <memory>
#include <vector>

#include "app/online_notice.h"
#include "app/web/web_fingerprint.h"
#include "contract/platform_layer.h"
#include "display/display.h"
#include "display/errors.h"
#include "flow/program.h"
#include "net/net_errors.h"
#include "net/net_play.h"
#include "net/web/page_link.h"

extern "C" {
// The page's request: "" for none, "host", or its address's fragment
// ("#join=..."); at most `size` bytes copied, its length returned.
int murgolax_web_online_request(char* text, int size);
// The other side is there: the match begins.
void murgolax_web_online_started();
// Online play is over, for the reason `line` says.
void murgolax_web_online_ended(const char* line);
}

namespace {

constexpr const char* kEscape = "\x1b";

// What ends the waiting or the match: online play's end lines, and the
// program's own end.
struct Ending {
  bool ended = false;  // by the program, from its closing screen
  std::string line;    // else why online play is over ("" for nothing)
};

}  // namespace

// The one place online play's endings are caught on the page (the build
// allows catching here and in the script reader only): the waiting for the
// other side, then the match.
extern "C" __attribute__((noinline)) void murgolax_web_online_run(std::function<void()>* run,
                                                                  Ending* ending) {
  try {
    (*run)();
  } catch (const net::SessionEnded& end) {
    ending->line = end.message;
  } catch (const display::ProgramEnd&) {
    ending->ended = true;
  }
}

namespace app {

namespace {

using namespace std::chrono_literals;

// Keeps the page's close(), which never returns, for after the session's
// last word: a session closes what is under it before it says goodbye.
class CloseLater final : public contract::PlatformLayer {
 public:
  using PlatformLayer::PlatformLayer;
  void close() override {}
};

std::string request_text() {
  const int size = murgolax_web_online_request(nullptr, 0);
  if (size <= 0 || size > 1024) return "";
  std::string text(static_cast<std::size_t>(size), '\0');
  murgolax_web_online_request(text.data(), size);
  return text;
}

Ending run_caught(const std::function<void()>& body) {
  std::function<void()> run = body;
  Ending ending;
  murgolax_web_online_run(&run, &ending);
  return ending;
}

}  // namespace

std::optional<WebOnlineRequest> web_online_request(std::string& refused) {
  const std::string text = request_text();
  if (text.empty()) return std::nullopt;
  if (text == "host") return WebOnlineRequest{};
  const std::optional<net::lobby::RoomLink> link = net::lobby::parse_room_fragment(text);
  if (!link) {
    refused = "This link names no room: ask the host for the link again, or type the code.";
    return std::nullopt;
  }
  return WebOnlineRequest{
      link->spectate ? WebOnlineRequest::Kind::Spectate : WebOnlineRequest::Kind::Join, link->code,
      link->key};
}

void end_online(backends::web::WebPlatform& page, contract::Platform& local,
                const std::string& line) {
  murgolax_web_online_ended(line.c_str());
  // The page keeps showing the notice's screen: it lives until the end.
  display::Display notice(local);
  show_paragraphs(notice, {line, "Reload the page to play again."});
  notice.read_key();  // shows it
  page.close();
}

void play_online(backends::web::WebPlatform& page, contract::Platform& local,
                 const WebOnlineRequest& request) {
  CloseLater below(local);
  const bool hosting = request.kind == WebOnlineRequest::Kind::Host;
  const std::unique_ptr<net::web::PageLink> link =
      hosting ? net::web::PageLink::host()
              : net::web::PageLink::join(request.code, request.key,
                                         request.kind == WebOnlineRequest::Kind::Spectate);
  const net::Hello hello{net::kProtocolVersion, web_game_fingerprint(), MURGOLAX_VERSION};
  NoticeOverlay overlay;
  std::optional<net::NetHost> host;
  std::optional<net::NetGuest> guest;
  if (hosting) {
    host.emplace(below, *link, hello);
    host->set_overlay(&overlay);
  } else {
    guest.emplace(below, *link, hello,
                  request.kind == WebOnlineRequest::Kind::Spectate ? net::Role::Spectator
                                                                   : net::Role::Player);
    guest->set_overlay(&overlay);
  }
  contract::Platform& session = hosting ? static_cast<contract::Platform&>(*host) : *guest;

  // The host's screen shows the room's code too, for a phone whose page has
  // no room beside the game for the panel.
  const auto waiting = [&]() -> std::string {
    if (!hosting) return "Connecting to the host of room " + request.code + " ...";
    const std::string& code = link->room_code();
    if (code.empty()) return "Opening a room at the lobby ...";
    return "Room code " + code.substr(0, 3) + " " + code.substr(3) +
           ": the other player types it on their page, or opens the link shown beside the "
           "game. Waiting for them ...";
  };
  bool gave_up = false;
  Ending ending = run_caught([&] {
    display::Display notice(local);
    std::string shown = waiting();
    show_paragraphs(notice, {shown, "Escape gives up."});
    while (!(host ? host->accept(10ms) : guest->join(10ms))) {
      if (waiting() != shown) {
        shown = waiting();
        show_paragraphs(notice, {shown, "Escape gives up."});
      }
      if (!link->failure().empty())
        throw net::SessionEnded{net::SessionEnded::Why::Refused, link->failure()};
      if (notice.read_key() == kEscape) {
        gave_up = true;
        return;
      }
    }
  });
  if (gave_up) end_online(page, local, "You gave up waiting.");
  if (!ending.line.empty()) end_online(page, local, ending.line);

  murgolax_web_online_started();
  // The page shows the program's last screen after it ended: the display
  // outlives the run.
  display::Display display(session);
  ending = run_caught([&] { flow::run_program(display); });
  if (!ending.line.empty()) end_online(page, local, ending.line);
  // The program ended from its closing screen: the session has said its
  // last word; the page shows the last screen.
  page.close();
}

}  // namespace app

#pragma once
// The game played online in its window (--host, --join or --spectate): the
// host's or the guest's platform around the local one, the waiting screen
// while the host waits for the guest (how to join it: waiting_lines.h) or
// the guest connects, and, when online play ends otherwise than by the
// program's own end, its reason in the window until a key is pressed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_options.h"
#include "app/online_notice.h"
#include "app/path_note.h"
#include "app/waiting_lines.h"
#include "contract/platform.h"
#include "net/enet_link.h"
#include "net/joint_link.h"
#include "net/key_exchange.h"
#include "net/net_play.h"
#include "net/net_port_map.h"
#include "net/rtc/member_link.h"
#include "net/rtc/rtc_link.h"
#include "net/secure_link.h"

namespace app {

class OnlineLayer {
 public:
  // Opens the network as the options ask: listens for --host, starts
  // connecting for --join. Throws net::NetError when the network
  // cannot be used.
  OnlineLayer(contract::Platform& local, const GameOptions& options);
  OnlineLayer(const OnlineLayer&) = delete;
  OnlineLayer& operator=(const OnlineLayer&) = delete;

  // The platform the game runs on.
  contract::Platform& platform();

  // Shows the waiting line on `local` until the other player is there
  // (true) or Escape gives up (false). Throws net::SessionEnded
  // when the host refuses or cannot be reached, QuitRequested when the
  // window is closed.
  bool wait_for_peer(contract::Platform& local);

 private:
  // A host by code: the waiting screen's lines once the lobby opened the
  // room, and the room's code, link and QR code on the terminal.
  std::vector<std::string> room_lines();
  // The waiting screen: the room's lines (or the waiting lines), a host's
  // addresses and the router's line, and how to give up.
  std::vector<std::string> screen_lines();
  // A host by code: how its guest's connection goes.
  std::optional<net::rtc::PathReport> host_report() const;
  // A host by code: what it offers its members directly.
  void offer_direct();

  NoticeOverlay overlay_;
  std::unique_ptr<net::EnetLink> transport_;
  std::unique_ptr<net::KeyPair> key_;  // the host's
  std::unique_ptr<net::Link> link_;
  net::SecureLink* secure_ = nullptr;       // a host's, over transport_
  net::rtc::RtcLink* rtc_ = nullptr;        // a host's by code, in link_
  net::rtc::MemberLink* member_ = nullptr;  // a member's by code: link_
  std::string bind_;                        // a host's --bind
  std::optional<PathNote> path_note_;
  std::string lobby_page_;
  bool recording_to_stdout_ = false;
  std::vector<std::string> room_;  // the room's lines, once it is open
  std::optional<net::NetHost> host_;
  std::optional<net::NetGuest> guest_;
  std::optional<net::PortMapping> mapping_;  // the host's, unless --no-port-mapping
  std::vector<std::string> waiting_;         // the lines shown while waiting
  HostAddresses addresses_;                  // a host's, as its waiting screen shows them
  bool bound_ = false;                       // to the address --bind names
};

// Shows why online play ended on `local` until a key is pressed (or the
// window is closed).
void show_until_key(contract::Platform& local, const std::string& message);

}  // namespace app

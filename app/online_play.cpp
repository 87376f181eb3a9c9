#include "app/online_play.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/fingerprint.h"
#include "app/online_file.h"
#include "app/online_notice.h"
#include "app/terminal_qr.h"
#include "app/waiting_lines.h"
#include "display/display.h"
#include "net/joint_link.h"
#include "net/lan_address.h"
#include "net/rtc/direct_host.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr const char* kEscape = "\x1b";

net::rtc::LobbyUrl lobby_url(const std::string& text) {
  auto parsed = net::rtc::parse_lobby_url(text);
  if (auto* problem = std::get_if<std::string>(&parsed)) throw net::NetError(*problem);
  return std::get<net::rtc::LobbyUrl>(parsed);
}

// The lobby --lobby names, or else the settings file ("" for none).
std::string chosen_lobby(const GameOptions& options) {
  if (options.lobby && !options.lobby->empty()) return *options.lobby;
  const std::string file = default_online_file(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  try {
    if (auto lobby = read_lobby(file)) return *lobby;
  } catch (const OnlineFileError& error) {
    throw net::NetError(error.what());
  }
  if (options.lobby) {
    throw net::NetError("option '--lobby' names no lobby, and " +
                        (file.empty() ? std::string("no online.conf") : file) +
                        " names none: give --lobby=URL");
  }
  return "";
}

// A member by code: the lobby, the room and, from a link, the host's key
// and its direct key.
struct Seat {
  net::rtc::LobbyUrl lobby;
  std::string code;
  std::optional<net::lobby::Fingerprint> key;
  bool typed = true;
  std::string direct;
};

std::optional<Seat> seat_by_code(const GameOptions& options) {
  if (!options.room || (!options.join && !options.spectate)) return std::nullopt;
  const std::string& room = *options.room;
  const auto hash = room.find('#');
  if (room.starts_with("http://") || room.starts_with("ws://")) {
    const auto fragment = net::lobby::parse_room_fragment(room.substr(hash));
    if (!fragment) throw net::NetError("'" + room + "' is no room's link");
    return Seat{lobby_url(room.substr(0, hash)), fragment->code, fragment->key, false,
                fragment->direct};
  }
  const std::string lobby = chosen_lobby(options);
  if (lobby.empty()) return std::nullopt;  // a host's name that looks like a code
  return Seat{lobby_url(lobby), room, std::nullopt, true, ""};
}

}  // namespace

OnlineLayer::OnlineLayer(contract::Platform& local, const GameOptions& options)
    : recording_to_stdout_(options.record == "-") {
  const net::Hello hello{net::kProtocolVersion, game_fingerprint(), MURGOLAX_VERSION};
  if (options.host) {
    transport_ = net::EnetLink::listen(options.bind.value_or(""), *options.host);
    key_ = std::make_unique<net::KeyPair>();
    auto secure = net::SecureLink::host(*transport_, *key_);
    secure_ = secure.get();
    link_ = std::move(secure);
    const std::string port = std::to_string(*options.host);
    const std::string key = net::key_fingerprint(key_->public_key());
    waiting_ = {"Waiting for the other player on UDP port " + port + " ..."};
    addresses_.port = *options.host;
    addresses_.key = key;
    bound_ = options.bind && !options.bind->empty() && *options.bind != "0.0.0.0";
    addresses_.lan = bound_ ? *options.bind : net::lan_address();
    std::cerr << "murgolax: this host's key is #" << key << '\n';
    if (!addresses_.lan.empty()) {
      std::cerr << "murgolax: a friend on this network types: "
                << join_command(addresses_.lan + ":" + port, key) << '\n';
    }
    contract::Platform* below = &local;
    if (options.lobby) {
      // Guests by address as ever, and by code through the lobby.
      const net::rtc::LobbyUrl lobby = lobby_url(chosen_lobby(options));
      lobby_page_ = lobby.page();
      auto rtc = net::rtc::RtcLink::host(lobby);
      rtc_ = rtc.get();
      bind_ = options.bind.value_or("");
      offer_direct();
      link_ = std::make_unique<net::JointLink>(std::move(link_), std::move(rtc));
      waiting_.insert(waiting_.begin(), "Opening a room on the lobby at " + lobby_page_ + " ...");
      below = &path_note_.emplace(local, [this] { return host_report(); });
    }
    host_.emplace(*below, *link_, hello);
    host_->set_overlay(&overlay_);
    if (!options.no_port_mapping) mapping_.emplace(*options.host, net::kLease);
    return;
  }
  const bool spectating = options.spectate.has_value();
  if (auto seat = seat_by_code(options)) {
    lobby_page_ = seat->lobby.page();
    auto member = std::make_unique<net::rtc::MemberLink>(
        net::rtc::RtcLink::member(seat->lobby, seat->code, spectating, seat->key), seat->typed,
        seat->direct);
    member_ = member.get();
    link_ = std::move(member);
    waiting_ = {"Joining room " + seat->code + " on the lobby at " + lobby_page_ + " ..."};
    guest_.emplace(path_note_.emplace(local, [this] { return member_->report(); }), *link_, hello,
                   spectating ? net::Role::Spectator : net::Role::Player);
    guest_->set_overlay(&overlay_);
    return;
  }
  const Address& peer = spectating ? *options.spectate : *options.join;
  transport_ = net::EnetLink::connect(peer.host, peer.port);
  link_ = net::SecureLink::guest(*transport_, peer.key);
  waiting_ = {"Connecting to " + peer.host + " port " + std::to_string(peer.port) + " ..."};
  guest_.emplace(local, *link_, hello, spectating ? net::Role::Spectator : net::Role::Player);
  guest_->set_overlay(&overlay_);
}

void OnlineLayer::offer_direct() {
  const std::string mapped = mapping_ ? mapping_->public_address() : "";
  rtc_->set_direct(net::rtc::direct_offer(bind_, transport_->port(),
                                          net::key_fingerprint(key_->public_key()), mapped,
                                          net::rtc::local_addresses()));
}

std::optional<net::rtc::PathReport> OnlineLayer::host_report() const {
  if (!host_ || host_->guest() == 0) return std::nullopt;
  const net::Link::PeerId inner = net::JointLink::inner(host_->guest());
  if (net::JointLink::part_of(host_->guest()) == 1) return net::rtc::report_of(*rtc_, inner);
  return net::rtc::report_of(*transport_, *secure_, inner);
}

contract::Platform& OnlineLayer::platform() {
  if (host_) return *host_;
  return *guest_;
}

std::vector<std::string> OnlineLayer::room_lines() {
  const net::rtc::Room& room = *rtc_->room();
  std::ostream& out = recording_to_stdout_ ? std::cerr : std::cout;
  out << "murgolax: room " << room.code << " on the lobby at " << lobby_page_ << '\n'
      << "murgolax: on a desktop: murgolax --join=" << room.code << " --lobby=" << lobby_page_
      << '\n'
      << "murgolax: or open the link (a spectator: " << room.spectate << "):\n"
      << room.join << '\n'
      << terminal_qr(room.join) << std::flush;
  std::vector<std::string> lines{
      "Room code " + room.code + " on the lobby at " + lobby_page_,
      "A friend anywhere types this, or opens the link the terminal shows (its QR code too, "
      "for a phone):\nmurgolax --join=" +
          room.code + " --lobby=" + lobby_page_};
  // Then how to join by address, without the first line, which said the
  // lobby was being asked.
  lines.insert(lines.end(), waiting_.begin() + 1, waiting_.end());
  return lines;
}

std::vector<std::string> OnlineLayer::screen_lines() {
  std::vector<std::string> lines = room_.empty() ? waiting_ : room_;
  if (host_) {
    if (mapping_) {
      addresses_.router = mapping_->line();
      addresses_.outside = mapping_->public_address();
      // The router knows which of this machine's addresses its network reaches.
      if (const std::string lan = mapping_->lan_address(); !lan.empty() && !bound_) {
        addresses_.lan = lan;
      }
    }
    for (std::string& line : host_address_lines(addresses_)) lines.push_back(std::move(line));
  }
  lines.push_back("Escape gives up.");
  return lines;
}

bool OnlineLayer::wait_for_peer(contract::Platform& local) {
  display::Display notice(local);
  std::vector<std::string> shown = screen_lines();
  show_paragraphs(notice, shown);
  bool room_shown = false;
  const auto router_line = [this] { return mapping_ ? mapping_->line() : std::string(); };
  std::string told = router_line();  // the router's line as last told on the terminal
  while (!(host_ ? host_->accept(10ms) : guest_->join(10ms))) {
    if (notice.read_key() == kEscape) return false;
    if (host_ && rtc_ && rtc_->room() && !room_shown) {
      room_shown = true;
      room_ = room_lines();
    }
    if (std::vector<std::string> now = screen_lines(); now != shown) {
      shown = std::move(now);
      show_paragraphs(notice, shown);
    }
    if (router_line() != told) {
      told = router_line();
      if (rtc_) offer_direct();  // the router's outside address, once mapped
      std::cerr << "murgolax: " << told << '\n';
      if (!addresses_.outside.empty()) {
        std::cerr << "murgolax: a friend elsewhere types: "
                  << join_command(addresses_.outside, addresses_.key) << '\n';
      }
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

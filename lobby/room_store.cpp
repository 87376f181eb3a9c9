#include "lobby/room_store.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

namespace lobby {

std::string closed_by_host() {
  return net::lobby::encode_lobby_message(net::lobby::Closed{"The host closed the room."});
}

std::string expired(int room_life_seconds) {
  const std::string life = room_life_seconds % 60 == 0
                               ? std::to_string(room_life_seconds / 60) + " minutes"
                               : std::to_string(room_life_seconds) + " seconds";
  return net::lobby::encode_lobby_message(
      net::lobby::Closed{"The room was unused for " + life + "."});
}

std::string taken_elsewhere() {
  return net::lobby::encode_lobby_message(
      net::lobby::Closed{"The seat was taken back by a newer connection."});
}

Refused no_room(const std::string& code) {
  return {"no room has the code " + code};
}

Refused no_seat_to_resume(const std::string& code) {
  return {"no seat to resume in room " + code};
}

Refused seat_taken(bool spectator) {
  return {spectator ? "the room has no free spectator seat" : "the room already has a guest"};
}

Refused too_many_wrong_codes(std::chrono::milliseconds left) {
  const auto seconds =
      std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(left).count());
  return {"too many wrong codes from your address: try again in " + std::to_string(seconds) + " s"};
}

std::string room_gone() {
  return "the room is gone";
}

std::string nobody_in(net::lobby::Peer seat) {
  return "the room has no " + net::lobby::peer_name(seat);
}

std::string guess_address(const std::string& address) {
  boost::system::error_code error;
  auto ip = boost::asio::ip::make_address(address, error);
  if (error) return address;
  if (ip.is_v6() && ip.to_v6().is_v4_mapped()) {
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, ip.to_v6()).to_string();
  }
  if (ip.is_v4()) return ip.to_string();
  auto bytes = ip.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace lobby

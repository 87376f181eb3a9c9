#include "lobby/room_store.h"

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

#pragma once
// What comes back from Redis to the lobby, read with care: the answers of
// the lobby's function (redis_script.h) and the events on an instance's
// channel. Each reader accepts only the shape its operation answers with,
// within the wire's limits, and nothing for anything else.

#include <hiredis/hiredis.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lobby/room_store.h"

namespace lobby {

std::optional<std::string_view> reply_text(const redisReply* reply);
std::optional<long long> reply_integer(const redisReply* reply);

// The answer to join (spectator or not) or resume, for `code` and the seat
// token `token`: the seat, or the refusal the member gets.
std::optional<SeatResult> read_seat(const redisReply* reply, const std::string& code,
                                    const std::string& token, bool spectator, bool resumed);

// The answer to attach or drain: the seat has moved on (the room is gone or
// another connection holds it), or its mail, each message one the lobby's
// wire code reads as a message for a member (`dropped` counts the others).
struct Mail {
  bool gone = false;
  std::vector<std::string_view> messages;
  std::size_t dropped = 0;
};
std::optional<Mail> read_mail(const redisReply* reply);

// An event on an instance's channel: seat `seat` of room `code` has mail
// for connection `serial` ("w SERIAL CODE SEAT"), or that connection ends
// with `message` ("e SERIAL MESSAGE").
struct Wake {
  std::uint64_t serial = 0;
  std::string code;
  std::size_t seat = 0;
};
struct Ending {
  std::uint64_t serial = 0;
  std::string message;
};
std::optional<std::variant<Wake, Ending>> read_event(std::string_view text);

}  // namespace lobby

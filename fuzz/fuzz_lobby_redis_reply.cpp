// Anything Redis may answer the lobby, as the bytes of its protocol (read by
// hiredis's own reader), and anything an instance's channel may carry: the
// lobby's readers take only a seat, a refusal, mail or an event within the
// wire's limits, and nothing else.
#include <hiredis/hiredis.h>

#include <cstdlib>
#include <string_view>
#include <variant>

#include "lobby/redis_replies.h"

namespace {

namespace wire = net::lobby;

void check_seat(const redisReply* reply, bool spectator, bool resumed) {
  const std::string code = "ABCDEFG";
  const std::string token(wire::kTokenLength, 'T');
  const auto seat = lobby::read_seat(reply, code, token, spectator, resumed);
  if (!seat) return;
  if (const auto* refused = std::get_if<lobby::Refused>(&*seat)) {
    if (refused->reason.empty() || refused->reason.size() > wire::kMaxText ||
        refused->reason.find('\n') != std::string::npos)
      std::abort();
    return;
  }
  const auto& taken = std::get<lobby::Seat>(*seat);
  const auto index = wire::index_of(taken.peer);
  if (index >= wire::kMaxPeers || taken.key.size() > wire::kMaxKey || taken.code != code ||
      taken.token != token || taken.resumed != resumed)
    std::abort();
  if (!resumed && (spectator ? !wire::is_spectator(taken.peer) : taken.peer != wire::Peer::Guest))
    std::abort();
}

void check_mail(const redisReply* reply) {
  const auto mail = lobby::read_mail(reply);
  if (!mail) return;
  if (mail->messages.size() > lobby::kMailboxKeep || (mail->gone && !mail->messages.empty()))
    std::abort();
  for (std::string_view message : mail->messages) {
    if (!std::holds_alternative<wire::LobbyMessage>(wire::parse_lobby_message(message)))
      std::abort();
  }
}

void check_event(std::string_view text) {
  const auto event = lobby::read_event(text);
  if (!event) return;
  if (const auto* wake = std::get_if<lobby::Wake>(&*event)) {
    if (wire::normalize_code(wake->code) != wake->code || wake->seat >= wire::kMaxPeers)
      std::abort();
    return;
  }
  const auto& ending = std::get<lobby::Ending>(*event);
  if (!std::holds_alternative<wire::LobbyMessage>(wire::parse_lobby_message(ending.message)))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_event(std::string_view(reinterpret_cast<const char*>(data), size));
  redisReader* reader = redisReaderCreate();
  if (reader == nullptr) return 0;
  redisReaderFeed(reader, reinterpret_cast<const char*>(data), size);
  void* reply = nullptr;
  // A few replies at most from one input; a malformed one ends the reading.
  for (int n = 0; n < 8 && redisReaderGetReply(reader, &reply) == REDIS_OK && reply != nullptr;
       ++n) {
    const auto* r = static_cast<const redisReply*>(reply);
    for (bool spectator : {false, true}) {
      check_seat(r, spectator, false);
    }
    check_seat(r, false, true);
    check_mail(r);
    lobby::reply_text(r);
    lobby::reply_integer(r);
    freeReplyObject(reply);
    reply = nullptr;
  }
  redisReaderFree(reader);
  return 0;
}

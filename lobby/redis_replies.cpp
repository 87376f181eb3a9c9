#include "lobby/redis_replies.h"

#include <charconv>

namespace lobby {

namespace wire = net::lobby;

namespace {

// An array whose first element is the text `tag`.
bool tagged(const redisReply* reply, std::string_view tag) {
  return reply != nullptr && reply->type == REDIS_REPLY_ARRAY && reply->elements >= 1 &&
         reply_text(reply->element[0]) == tag;
}

std::optional<std::uint64_t> whole(std::string_view text, std::uint64_t high) {
  std::uint64_t value = 0;
  if (text.empty() || text.size() > 20 || text[0] == '+') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > high) return std::nullopt;
  return value;
}

bool lobby_message(std::string_view text) {
  return text.size() <= wire::kMaxMessage &&
         std::holds_alternative<wire::LobbyMessage>(wire::parse_lobby_message(text));
}

}  // namespace

std::optional<std::string_view> reply_text(const redisReply* reply) {
  if (reply == nullptr || (reply->type != REDIS_REPLY_STRING && reply->type != REDIS_REPLY_STATUS))
    return std::nullopt;
  return std::string_view(reply->str, reply->len);
}

std::optional<long long> reply_integer(const redisReply* reply) {
  if (reply == nullptr || reply->type != REDIS_REPLY_INTEGER) return std::nullopt;
  return reply->integer;
}

std::optional<SeatResult> read_seat(const redisReply* reply, const std::string& code,
                                    const std::string& token, bool spectator, bool resumed) {
  if (tagged(reply, "none") && reply->elements == 1) {
    return resumed ? no_seat_to_resume(code) : no_room(code);
  }
  if (tagged(reply, "full") && reply->elements == 1 && !resumed) return seat_taken(spectator);
  if (tagged(reply, "wait") && reply->elements == 2) {
    // At most a day: the longest window --wrong-codes takes.
    const auto left = reply_integer(reply->element[1]);
    if (left && *left > 0 && *left <= 86'400'000) {
      return too_many_wrong_codes(std::chrono::milliseconds(*left));
    }
  }
  if (tagged(reply, "seat") && reply->elements == 3) {
    const auto index = reply_integer(reply->element[1]);
    const auto key = reply_text(reply->element[2]);
    if (index && key && *index >= 0 && *index < static_cast<long long>(wire::kMaxPeers) &&
        key->size() <= wire::kMaxKey) {
      const auto peer = static_cast<wire::Peer>(*index);
      const bool fits =
          resumed || (spectator ? wire::is_spectator(peer) : peer == wire::Peer::Guest);
      if (fits) return Seat{code, peer, token, std::string(*key), resumed};
    }
  }
  return std::nullopt;
}

std::optional<Mail> read_mail(const redisReply* reply) {
  if (tagged(reply, "gone") && reply->elements == 1) return Mail{true, {}, 0};
  // No more than the mailbox keeps.
  if (!tagged(reply, "ok") || reply->elements > kMailboxKeep + 1) return std::nullopt;
  Mail mail;
  for (std::size_t i = 1; i < reply->elements; ++i) {
    const auto message = reply_text(reply->element[i]);
    if (message && lobby_message(*message)) {
      mail.messages.push_back(*message);
    } else {
      ++mail.dropped;
    }
  }
  return mail;
}

std::optional<std::variant<Wake, Ending>> read_event(std::string_view text) {
  if (text.size() < 4 || text[1] != ' ') return std::nullopt;
  const char kind = text[0];
  text.remove_prefix(2);
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto serial = whole(text.substr(0, space), UINT64_MAX);
  const std::string_view rest = text.substr(space + 1);
  if (!serial) return std::nullopt;
  if (kind == 'w') {
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view code = rest.substr(0, blank);
    const auto seat = whole(rest.substr(blank + 1), wire::kMaxPeers - 1);
    if (!seat || wire::normalize_code(code) != code) return std::nullopt;
    return Wake{*serial, std::string(code), static_cast<std::size_t>(*seat)};
  }
  if (kind == 'e' && lobby_message(rest)) return Ending{*serial, std::string(rest)};
  return std::nullopt;
}

}  // namespace lobby

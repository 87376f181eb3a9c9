#include "net/lobby/lobby_wire.h"

#include <algorithm>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace net::lobby {

namespace {

using Json = nlohmann::json;

// Nesting deeper than the deepest message (welcome's ice: object, array,
// object, array) is dropped while parsing, so that a hostile message cannot
// build a deep tree; the field check then refuses what is missing.
constexpr int kMaxDepth = 4;

bool printable(char c) {
  return c >= 0x20 && c <= 0x7e;
}

bool all_printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), printable);
}

// An SDP: printable lines ended by CRLF or LF, starting with its version.
bool valid_sdp(std::string_view text) {
  if (!text.starts_with("v=0")) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return printable(c) || c == '\r' || c == '\n'; });
}

bool token_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool valid_token(std::string_view text) {
  return text.size() == kTokenLength && std::all_of(text.begin(), text.end(), token_char);
}

// A fingerprint in any of the usual spellings: hex with colons, base32,
// base64 (plain or URL-safe).
bool valid_key(std::string_view text) {
  return text.size() <= kMaxKey && std::all_of(text.begin(), text.end(), [](char c) {
           return token_char(c) || c == ':' || c == '+' || c == '/' || c == '=' || c == '.';
         });
}

bool valid_mid(std::string_view text) {
  return text.size() <= kMaxMid &&
         std::all_of(text.begin(), text.end(), [](char c) { return printable(c) && c != ' '; });
}

const char* signal_type(SignalKind kind) {
  switch (kind) {
    case SignalKind::Offer: return "offer";
    case SignalKind::Answer: return "answer";
    case SignalKind::Candidate: return "candidate";
    case SignalKind::Hello: return "hello";
  }
  return "offer";
}

std::optional<SignalKind> parse_signal_type(std::string_view type) {
  for (SignalKind kind :
       {SignalKind::Offer, SignalKind::Answer, SignalKind::Candidate, SignalKind::Hello}) {
    if (type == signal_type(kind)) return kind;
  }
  return std::nullopt;
}

// The field that holds a signal's text.
const char* signal_field(SignalKind kind) {
  switch (kind) {
    case SignalKind::Offer:
    case SignalKind::Answer: return "sdp";
    case SignalKind::Candidate: return "candidate";
    case SignalKind::Hello: return "hello";
  }
  return "sdp";
}

const char* state_name(MemberState state) {
  switch (state) {
    case MemberState::Joined: return "joined";
    case MemberState::Away: return "away";
    case MemberState::Back: return "back";
    case MemberState::Left: return "left";
  }
  return "joined";
}

// A name from the message, as a refusal quotes it: short, and printable
// (a JSON key or type may hold any character).
std::string quoted(const std::string& name) {
  std::string text = name.substr(0, 32);
  for (char& c : text) {
    if (!printable(c)) c = '?';
  }
  return "'" + text + "'";
}

std::string dump(const Json& json) {
  // Every string put in is checked ASCII; replace never has to act.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads one message object: its type, then each field by name, refusing
// missing, extra and mistyped fields. The first problem found is kept.
class Fields {
 public:
  explicit Fields(const Json& object) : object_(object) {}

  const std::string& problem() const { return problem_; }
  bool ok() const { return problem_.empty(); }

  // A string field of at most `limit` bytes.
  std::string text(const char* name, std::size_t limit, bool optional = false) {
    const Json* value = take(name, optional);
    if (value == nullptr) return {};
    if (!value->is_string()) return fail(std::string("field '") + name + "' is not a string"), "";
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > limit) {
      fail(std::string("field '") + name + "' is over " + std::to_string(limit) + " bytes");
      return {};
    }
    return text;
  }

  bool flag(const char* name) {
    const Json* value = take(name, false);
    if (value == nullptr) return false;
    if (!value->is_boolean())
      return fail(std::string("field '") + name + "' is not true or false"), false;
    return value->get<bool>();
  }

  const Json* array(const char* name, std::size_t limit) {
    const Json* value = take(name, false);
    if (value == nullptr) return nullptr;
    if (!value->is_array()) return fail(std::string("field '") + name + "' is not a list"), nullptr;
    if (value->size() > limit) {
      fail(std::string("field '") + name + "' has over " + std::to_string(limit) + " entries");
      return nullptr;
    }
    return value;
  }

  // Call when every field has been read: anything left is refused.
  void finish() {
    if (!ok()) return;
    for (const auto& [name, value] : object_.items()) {
      if (std::find(seen_.begin(), seen_.end(), name) == seen_.end()) {
        fail("unknown field " + quoted(name));
        return;
      }
    }
  }

  void fail(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
  }

 private:
  const Json* take(const char* name, bool optional) {
    seen_.push_back(name);
    auto found = object_.find(name);
    if (found == object_.end()) {
      if (!optional) fail(std::string("field '") + name + "' is missing");
      return nullptr;
    }
    return &*found;
  }

  const Json& object_;
  std::vector<std::string> seen_{"type"};
  std::string problem_;
};

// The JSON object of a message and its type, or the refusal.
std::variant<Json, Refusal> parse_object(std::string_view text) {
  if (text.size() > kMaxMessage) {
    return Refusal{"message of " + std::to_string(text.size()) + " bytes is over the limit of " +
                   std::to_string(kMaxMessage)};
  }
  Json json = Json::parse(
      text.begin(), text.end(),
      [](int depth, Json::parse_event_t event, Json&) {
        return depth <= kMaxDepth || event == Json::parse_event_t::key;
      },
      /*allow_exceptions=*/false);
  if (json.is_discarded()) return Refusal{"message is not JSON"};
  if (!json.is_object()) return Refusal{"message is not a JSON object"};
  auto type = json.find("type");
  if (type == json.end() || !type->is_string()) return Refusal{"message has no type"};
  return json;
}

std::optional<Peer> peer_field(Fields& fields, const char* name) {
  const std::string text = fields.text(name, 16);
  if (!fields.ok()) return std::nullopt;
  auto peer = parse_peer(text);
  if (!peer) fields.fail(std::string("field '") + name + "' names no member");
  return peer;
}

// The signal of type `kind`, whose peer is in field `peer_name` ("to" or
// "from").
Signal read_signal(Fields& fields, SignalKind kind, const char* peer_name) {
  Signal signal;
  signal.kind = kind;
  if (auto peer = peer_field(fields, peer_name)) signal.peer = *peer;
  switch (kind) {
    case SignalKind::Offer:
    case SignalKind::Answer:
      signal.text = fields.text("sdp", kMaxSdp);
      if (fields.ok() && !valid_sdp(signal.text))
        fields.fail("field 'sdp' is not a session description");
      break;
    case SignalKind::Candidate:
      signal.text = fields.text("candidate", kMaxCandidate);
      signal.mid = fields.text("mid", kMaxMid);
      if (fields.ok() && !signal.text.empty() &&
          (!signal.text.starts_with("candidate:") || !all_printable(signal.text))) {
        fields.fail("field 'candidate' is not an ICE candidate");
      }
      if (fields.ok() && !valid_mid(signal.mid)) fields.fail("field 'mid' is not a media id");
      break;
    case SignalKind::Hello:
      signal.text = fields.text("hello", kMaxHello);
      if (fields.ok() && !all_printable(signal.text)) fields.fail("field 'hello' is not printable");
      break;
  }
  return signal;
}

std::string read_code(Fields& fields) {
  const std::string text = fields.text("code", 16);
  if (!fields.ok()) return {};
  auto code = normalize_code(text);
  if (!code) fields.fail("field 'code' is not a room code");
  return code.value_or("");
}

template <class Message>
std::variant<Message, Refusal> finish(Fields& fields, Message message) {
  fields.finish();
  if (!fields.ok()) return Refusal{fields.problem()};
  return message;
}

template <class Message, class Parsed>
std::variant<Message, Refusal> widen(std::variant<Parsed, Refusal> parsed) {
  if (auto* refusal = std::get_if<Refusal>(&parsed)) return std::move(*refusal);
  return Message(std::move(std::get<Parsed>(parsed)));
}

Json signal_json(const Signal& signal, const char* peer_field) {
  Json json = {{"type", signal_type(signal.kind)}, {peer_field, peer_name(signal.peer)}};
  json[signal_field(signal.kind)] = signal.text;
  if (signal.kind == SignalKind::Candidate) json["mid"] = signal.mid;
  return json;
}

std::vector<IceServer> read_ice(Fields& fields) {
  std::vector<IceServer> servers;
  const Json* list = fields.array("ice", kMaxIceServers);
  if (list == nullptr) return servers;
  for (const Json& entry : *list) {
    if (!entry.is_object()) return fields.fail("field 'ice' holds a non-object"), servers;
    Fields server_fields(entry);
    // The server's own fields are read as a message's, without a type.
    IceServer server;
    server.username = server_fields.text("username", kMaxIceText, true);
    server.credential = server_fields.text("credential", kMaxIceText, true);
    if (const Json* urls = server_fields.array("urls", kMaxIceUrls)) {
      for (const Json& url : *urls) {
        if (!url.is_string() || url.get_ref<const std::string&>().size() > kMaxIceText ||
            !all_printable(url.get_ref<const std::string&>())) {
          server_fields.fail("an ICE server's URL is not a short text");
          break;
        }
        server.urls.push_back(url.get<std::string>());
      }
    }
    server_fields.finish();
    if (server_fields.ok() &&
        (!all_printable(server.username) || !all_printable(server.credential))) {
      server_fields.fail("an ICE server's credentials are not printable");
    }
    if (!server_fields.ok()) return fields.fail("field 'ice': " + server_fields.problem()), servers;
    servers.push_back(std::move(server));
  }
  return servers;
}

Json ice_json(const std::vector<IceServer>& servers) {
  Json list = Json::array();
  for (const IceServer& server : servers) {
    Json entry = {{"urls", server.urls}};
    if (!server.username.empty()) entry["username"] = server.username;
    if (!server.credential.empty()) entry["credential"] = server.credential;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

std::string peer_name(Peer peer) {
  if (peer == Peer::Host) return "host";
  if (peer == Peer::Guest) return "guest";
  return "spectator-" + std::to_string(index_of(peer) - 1);
}

std::optional<Peer> parse_peer(std::string_view name) {
  if (name == "host") return Peer::Host;
  if (name == "guest") return Peer::Guest;
  constexpr std::string_view kSpectator = "spectator-";
  if (name.size() == kSpectator.size() + 1 && name.starts_with(kSpectator)) {
    const char digit = name.back();
    if (digit >= '1' && static_cast<std::size_t>(digit - '0') <= kMaxSpectators) {
      return spectator(static_cast<std::size_t>(digit - '0'));
    }
  }
  return std::nullopt;
}

std::optional<std::string> normalize_code(std::string_view text) {
  if (text.size() != kCodeLength) return std::nullopt;
  std::string code(text);
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (kCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
  }
  return code;
}

std::variant<MemberMessage, Refusal> parse_member_message(std::string_view text) {
  auto parsed = parse_object(text);
  if (auto* refusal = std::get_if<Refusal>(&parsed)) return std::move(*refusal);
  const Json& json = std::get<Json>(parsed);
  const std::string& type = json["type"].get_ref<const std::string&>();
  Fields fields(json);
  if (type == "host") {
    Host host{fields.text("key", kMaxKey, true)};
    if (fields.ok() && !valid_key(host.key)) fields.fail("field 'key' is not a key fingerprint");
    return widen<MemberMessage>(finish(fields, host));
  }
  if (type == "join") return widen<MemberMessage>(finish(fields, Join{read_code(fields)}));
  if (type == "spectate") return widen<MemberMessage>(finish(fields, Spectate{read_code(fields)}));
  if (type == "resume") {
    Resume resume;
    resume.code = read_code(fields);
    resume.token = fields.text("token", kTokenLength);
    if (fields.ok() && !valid_token(resume.token))
      fields.fail("field 'token' is not a seat's token");
    return widen<MemberMessage>(finish(fields, resume));
  }
  if (type == "leave") return widen<MemberMessage>(finish(fields, Leave{}));
  if (auto kind = parse_signal_type(type)) {
    return widen<MemberMessage>(finish(fields, read_signal(fields, *kind, "to")));
  }
  return Refusal{"unknown message type " + quoted(type)};
}

std::variant<LobbyMessage, Refusal> parse_lobby_message(std::string_view text) {
  auto parsed = parse_object(text);
  if (auto* refusal = std::get_if<Refusal>(&parsed)) return std::move(*refusal);
  const Json& json = std::get<Json>(parsed);
  const std::string& type = json["type"].get_ref<const std::string&>();
  Fields fields(json);
  if (type == "welcome") {
    Welcome welcome;
    welcome.code = read_code(fields);
    if (auto you = peer_field(fields, "you")) welcome.you = *you;
    welcome.token = fields.text("token", kTokenLength);
    if (fields.ok() && !valid_token(welcome.token))
      fields.fail("field 'token' is not a seat's token");
    welcome.key = fields.text("key", kMaxKey);
    if (fields.ok() && !valid_key(welcome.key)) fields.fail("field 'key' is not a key fingerprint");
    welcome.join = fields.text("join", kMaxLink);
    welcome.spectate = fields.text("spectate", kMaxLink);
    if (fields.ok() && (!all_printable(welcome.join) || !all_printable(welcome.spectate))) {
      fields.fail("a link is not printable");
    }
    welcome.ice = read_ice(fields);
    welcome.resumed = fields.flag("resumed");
    return widen<LobbyMessage>(finish(fields, welcome));
  }
  if (type == "member") {
    Member member;
    if (auto peer = peer_field(fields, "peer")) member.peer = *peer;
    const std::string state = fields.text("state", 16);
    bool known = false;
    for (MemberState candidate :
         {MemberState::Joined, MemberState::Away, MemberState::Back, MemberState::Left}) {
      if (state == state_name(candidate)) member.state = candidate, known = true;
    }
    if (fields.ok() && !known) fields.fail("field 'state' is no member state");
    return widen<LobbyMessage>(finish(fields, member));
  }
  if (type == "closed" || type == "error") {
    const char* field = type == "closed" ? "reason" : "error";
    std::string line = fields.text(field, kMaxText);
    if (fields.ok() && !all_printable(line))
      fields.fail(std::string("field '") + field + "' is not printable");
    if (type == "closed") return widen<LobbyMessage>(finish(fields, Closed{std::move(line)}));
    return widen<LobbyMessage>(finish(fields, Error{std::move(line)}));
  }
  if (auto kind = parse_signal_type(type)) {
    return widen<LobbyMessage>(finish(fields, read_signal(fields, *kind, "from")));
  }
  return Refusal{"unknown message type " + quoted(type)};
}

std::string encode_member_message(const MemberMessage& message) {
  struct Visitor {
    Json operator()(const Host& m) const {
      Json json = {{"type", "host"}};
      if (!m.key.empty()) json["key"] = m.key;
      return json;
    }
    Json operator()(const Join& m) const { return {{"type", "join"}, {"code", m.code}}; }
    Json operator()(const Spectate& m) const { return {{"type", "spectate"}, {"code", m.code}}; }
    Json operator()(const Resume& m) const {
      return {{"type", "resume"}, {"code", m.code}, {"token", m.token}};
    }
    Json operator()(const Leave&) const { return {{"type", "leave"}}; }
    Json operator()(const Signal& m) const { return signal_json(m, "to"); }
  };
  return dump(std::visit(Visitor{}, message));
}

std::string encode_lobby_message(const LobbyMessage& message) {
  struct Visitor {
    Json operator()(const Welcome& m) const {
      return {{"type", "welcome"},      {"code", m.code},         {"you", peer_name(m.you)},
              {"token", m.token},       {"key", m.key},           {"join", m.join},
              {"spectate", m.spectate}, {"ice", ice_json(m.ice)}, {"resumed", m.resumed}};
    }
    Json operator()(const Member& m) const {
      return {{"type", "member"}, {"peer", peer_name(m.peer)}, {"state", state_name(m.state)}};
    }
    Json operator()(const Signal& m) const { return signal_json(m, "from"); }
    Json operator()(const Closed& m) const { return {{"type", "closed"}, {"reason", m.reason}}; }
    Json operator()(const Error& m) const { return {{"type", "error"}, {"error", m.error}}; }
  };
  return dump(std::visit(Visitor{}, message));
}

std::string protocol_json() {
  const Json json = {
      {"protocol", kProtocol},
      {"path", kPath},
      {"code_alphabet", kCodeAlphabet},
      {"code_length", kCodeLength},
      {"max_spectators", kMaxSpectators},
      {"limits",
       {{"message", kMaxMessage},
        {"sdp", kMaxSdp},
        {"candidate", kMaxCandidate},
        {"mid", kMaxMid},
        {"hello", kMaxHello},
        {"key", kMaxKey},
        {"token", kTokenLength},
        {"link", kMaxLink},
        {"text", kMaxText},
        {"ice_servers", kMaxIceServers},
        {"ice_urls", kMaxIceUrls},
        {"ice_text", kMaxIceText}}},
  };
  return dump(json);
}

}  // namespace net::lobby

#include "net/web/page_link.h"

#include <algorithm>
#include <variant>

#include "net/lobby/data_channels.h"

// The JavaScript half, page_link.js. Slots are places in the room
// (lobby::index_of); a generation names one peer connection of a slot, so
// that what an ended one still says is told apart.
extern "C" {
// Makes this page's certificate (its fingerprint comes as an event) and
// opens the lobby's WebSocket.
void murgolax_rtc_start(const char* protocol, const char* path);
void murgolax_rtc_lobby_send(const char* text, int size);
void murgolax_rtc_lobby_reopen();
// Gives the lobby's connection up without a word and opens a new one.
void murgolax_rtc_lobby_restart();
// A new peer connection for `slot` with the ICE servers and data channels
// given (JSON arrays of RTCIceServer and of {label, id, ordered}, the
// unordered ones without resends); an offerer makes its offer (it comes as
// an event). The page answers the probes on channel `probe` itself: a
// message of 1 to probe_most bytes starting `probe_byte` goes back with it
// made `reply_byte`.
void murgolax_rtc_peer_new(int slot, unsigned generation, const char* ice, const char* channels,
                           int offer, int probe, int probe_byte, int reply_byte, int probe_most);
// The SHA-256 of `size` bytes into out[0..31].
void murgolax_rtc_sha256(const std::uint8_t* bytes, int size, std::uint8_t* out);
// The other side's description; an offer is answered (as an event).
void murgolax_rtc_peer_remote(int slot, unsigned generation, int offer, const char* sdp);
void murgolax_rtc_peer_candidate(int slot, unsigned generation, const char* candidate,
                                 const char* mid);
void murgolax_rtc_peer_send(int slot, unsigned generation, int channel, const std::uint8_t* bytes,
                            int size);
// Bytes queued on the channel and not yet handed to the network.
double murgolax_rtc_peer_buffered(int slot, unsigned generation, int channel);
void murgolax_rtc_peer_close(int slot, unsigned generation);
// Takes the oldest event: its kind, slot, generation and channel into
// meta[0..3], its text or bytes into `payload`; returns their length, -1
// when there is none. Nothing longer than `size` is queued.
int murgolax_rtc_next_event(int* meta, char* payload, int size);
// Yields to the browser until an event is queued or `timeout_ms` pass.
void murgolax_rtc_wait(double timeout_ms);
int murgolax_rtc_dropped();
// For the page to show.
void murgolax_rtc_room(const char* code, const char* join, const char* spectate);
// A connection's check value, and the host's and the member's keys it is made of.
void murgolax_rtc_check(const char* who, const char* value, const char* host_key,
                        const char* member_key);
void murgolax_rtc_failed(const char* why);
}

namespace net::web {

namespace {

using namespace std::chrono_literals;

enum EventKind : int {
  kLobbyOpen = 1,
  kLobbyText = 2,
  kLobbyClosed = 3,
  kCertificate = 4,   // this page's certificate: its SHA-256 fingerprint in hex
  kDescription = 5,   // an offer or answer made and set here
  kCandidate = 6,     // "MID\nCANDIDATE"
  kChannelsOpen = 7,  // both data channels are open
  kData = 8,          // a data channel message
  kPeerClosed = 9,    // a channel closed, or the connection failed
  kFailed = 10,       // WebRTC or the lobby cannot be had at all
};

constexpr int kPayloadLimit = static_cast<int>(lobby::kMaxMessage);
constexpr auto kLobbyRetry = 2s;
// Well within a room's life (10 minutes unless the lobby says otherwise).
constexpr auto kRoomWord = 4min;

// As the desktop says it (docs/online.md); the session puts it in its
// "Not connected: ..." line.
const char* kMiddle =
    "the host's key is not the one the code stands for: someone is in the middle (the lobby or "
    "the network)";

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::unique_ptr<PageLink> PageLink::host() {
  return std::unique_ptr<PageLink>(new PageLink(Role::Host, "", std::nullopt));
}

std::unique_ptr<PageLink> PageLink::join(std::string code, std::optional<lobby::Fingerprint> key,
                                         bool spectate) {
  return std::unique_ptr<PageLink>(
      new PageLink(spectate ? Role::Spectator : Role::Guest, std::move(code), key));
}

PageLink::PageLink(Role role, std::string code, std::optional<lobby::Fingerprint> key)
    : role_(role), code_(std::move(code)), link_key_(key) {
  murgolax_rtc_start(std::string(lobby::kProtocol).c_str(), std::string(lobby::kPath).c_str());
}

PageLink::~PageLink() {
  for (std::size_t slot = 0; slot < connections_.size(); ++slot) end_connection(slot, nullptr);
}

void PageLink::say(const lobby::MemberMessage& message) {
  const std::string text = lobby::encode_member_message(message);
  murgolax_rtc_lobby_send(text.data(), static_cast<int>(text.size()));
}

void PageLink::fail(const std::string& why) {
  if (!failure_.empty()) return;
  failure_ = why;
  murgolax_rtc_failed(why.c_str());
}

void PageLink::take_seat() {
  if (!lobby_open_ || !ours_ || seated_ || !failure_.empty()) return;
  if (!token_.empty()) return say(lobby::Resume{code_, token_});
  switch (role_) {
    case Role::Host: return say(lobby::Host{lobby::key_of(*ours_)});
    case Role::Guest: return say(lobby::Join{code_});
    case Role::Spectator: return say(lobby::Spectate{code_});
  }
}

std::string PageLink::ice_json() const {
  std::string json = "[";
  for (const lobby::IceServer& server : ice_) {
    if (json.size() > 1) json += ',';
    json += "{\"urls\":[";
    for (std::size_t i = 0; i < server.urls.size(); ++i)
      json += (i ? "," : "") + json_string(server.urls[i]);
    json += "]";
    if (!server.username.empty()) {
      json += ",\"username\":" + json_string(server.username) +
              ",\"credential\":" + json_string(server.credential);
    }
    json += "}";
  }
  return json + "]";
}

void PageLink::new_peer(std::size_t slot, std::uint32_t generation, bool offer) {
  const auto channel = [](std::string_view label, std::uint16_t id, bool ordered) {
    return "{\"label\":" + json_string(std::string(label)) + ",\"id\":" + std::to_string(id) +
           ",\"ordered\":" + (ordered ? "true" : "false") + "}";
  };
  const std::string channels = "[" + channel(lobby::kReliableLabel, lobby::kReliableId, true) +
                               "," + channel(lobby::kUnreliableLabel, lobby::kUnreliableId, false) +
                               "," + channel(lobby::kProbeLabel, lobby::kProbeId, false) + "]";
  murgolax_rtc_peer_new(static_cast<int>(slot), generation, ice_json().c_str(), channels.c_str(),
                        offer ? 1 : 0, lobby::kProbeId, lobby::kProbe, lobby::kProbeReply,
                        static_cast<int>(lobby::kMaxProbe));
}

void PageLink::offer() {
  want_offer_ = false;
  Connection& host = connections_[lobby::index_of(lobby::Peer::Host)];
  host = Connection{next_generation_++, 0, std::nullopt, Clock::now(), ""};
  new_peer(0, host.generation, true);
}

void PageLink::open() {
  if (role_ == Role::Host) return;
  end_connection(lobby::index_of(lobby::Peer::Host), nullptr);
  want_offer_ = true;
  const bool again = opened_;
  opened_ = true;
  if (!again || token_.empty()) {
    if (seated_ && lobby_open_) offer();
    return;  // else the offer goes once the seat is taken
  }
  // After a drop the lobby's connection may be as dead as the other one (a
  // new address, a line cut for longer than TCP waits between resends):
  // the seat is taken back on a new one, whose welcome starts the new
  // peer connection.
  seated_ = false;
  lobby_open_ = false;
  murgolax_rtc_lobby_restart();
}

void PageLink::end_connection(std::size_t slot, std::vector<Event>* events) {
  Connection& c = connections_[slot];
  if (c.generation == 0) return;
  murgolax_rtc_peer_close(static_cast<int>(slot), c.generation);
  if (events && (c.peer != 0 || !c.why.empty())) {
    Event left;
    left.kind = Event::Kind::Left;
    left.peer = c.peer != 0 ? c.peer : next_peer_++;
    left.why = c.why;
    events->push_back(std::move(left));
  }
  c = Connection{};
}

void PageLink::on_welcome(const lobby::Welcome& welcome) {
  seated_ = true;
  code_ = welcome.code;
  token_ = welcome.token;
  ice_ = welcome.ice;
  const std::optional<lobby::Fingerprint> key = lobby::parse_key(welcome.key);
  if (role_ == Role::Host) {
    if (key != ours_) return fail("Not connected: the lobby did not keep this page's key.");
    murgolax_rtc_room(welcome.code.c_str(), lobby::link_with_key(welcome.join, *ours_).c_str(),
                      lobby::link_with_key(welcome.spectate, *ours_).c_str());
    return;
  }
  if (link_key_ && key != link_key_) return fail("Not connected: " + std::string(kMiddle) + ".");
  host_key_ = link_key_ ? link_key_ : key;
  if (!host_key_) return fail("Not connected: the lobby named no key for this room's host.");
  if (want_offer_) offer();
}

void PageLink::on_description(int slot, std::string sdp) {
  const lobby::Peer to = role_ == Role::Host ? static_cast<lobby::Peer>(slot) : lobby::Peer::Host;
  if (sdp.size() > lobby::kMaxSdp)
    return fail("Not connected: this browser's session description is too long for the lobby.");
  const auto kind = role_ == Role::Host ? lobby::SignalKind::Answer : lobby::SignalKind::Offer;
  say(lobby::Signal{kind, to, std::move(sdp), ""});
}

void PageLink::on_signal(const lobby::Signal& signal, std::vector<Event>& events) {
  const std::size_t slot = lobby::index_of(signal.peer);
  if (slot >= connections_.size()) return;
  Connection& c = connections_[slot];
  switch (signal.kind) {
    case lobby::SignalKind::Offer: {
      if (role_ != Role::Host) return;
      const std::optional<lobby::Fingerprint> theirs = lobby::sdp_fingerprint(signal.text);
      if (!theirs) {
        ++dropped_;
        return;
      }
      // A member that offers again has lost its connection: a new one.
      end_connection(slot, &events);
      c = Connection{next_generation_++, 0, theirs, Clock::now(), ""};
      new_peer(slot, c.generation, false);
      murgolax_rtc_peer_remote(static_cast<int>(slot), c.generation, 1, signal.text.c_str());
      return;
    }
    case lobby::SignalKind::Answer: {
      if (role_ == Role::Host || c.generation == 0 || c.theirs) return;
      const std::optional<lobby::Fingerprint> theirs = lobby::sdp_fingerprint(signal.text);
      if (theirs != host_key_) {
        c.why = kMiddle;
        return end_connection(slot, &events);
      }
      c.theirs = theirs;
      murgolax_rtc_peer_remote(static_cast<int>(slot), c.generation, 0, signal.text.c_str());
      return;
    }
    case lobby::SignalKind::Candidate:
      if (c.generation == 0 || signal.text.empty()) return;
      murgolax_rtc_peer_candidate(static_cast<int>(slot), c.generation, signal.text.c_str(),
                                  signal.mid.c_str());
      return;
    case lobby::SignalKind::Hello: return;  // not used by play by code
  }
}

void PageLink::on_lobby(const lobby::LobbyMessage& message, std::vector<Event>& events) {
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, lobby::Welcome>) {
          on_welcome(m);
        } else if constexpr (std::is_same_v<M, lobby::Signal>) {
          on_signal(m, events);
        } else if constexpr (std::is_same_v<M, lobby::Closed>) {
          // The room is gone: connections made stay, but no new one comes.
          const bool connected = std::any_of(connections_.begin(), connections_.end(),
                                             [](const Connection& c) { return c.peer != 0; });
          if (!connected) fail("Not connected: the lobby says: " + m.reason);
          seated_ = false;
          token_.clear();
        } else if constexpr (std::is_same_v<M, lobby::Error>) {
          if (seated_) return;
          // A seat that cannot be had: the end, unless a connection stands.
          if (std::none_of(connections_.begin(), connections_.end(),
                           [](const Connection& c) { return c.peer != 0; }))
            return fail("Not connected: the lobby says: " + m.error);
          token_.clear();
        }
      },
      message);
}

void PageLink::tend_lobby(Clock::time_point now) {
  if (!failure_.empty() || token_.empty() || now < next_tending_) return;
  next_tending_ = now + kLobbyRetry;
  // A seat whose lobby connection went is taken back, so that a guest can
  // come back after a drop and a host be found by its guests again.
  if (!lobby_open_) return murgolax_rtc_lobby_reopen();
  // A room that passes nothing for a while expires: while a match goes on,
  // the host says a word to its guest now and then, which keeps the room
  // for the guest's way back after a drop.
  if (role_ != Role::Host || now < next_word_) return;
  next_word_ = now + kRoomWord;
  const Connection& guest = connections_[lobby::index_of(lobby::Peer::Guest)];
  if (guest.peer != 0) say(lobby::Signal{lobby::SignalKind::Hello, lobby::Peer::Guest, "-", ""});
}

void PageLink::take(int kind, int slot, std::uint32_t generation, int channel, std::string payload,
                    std::vector<Event>& events) {
  if (kind == kFailed) return fail(payload);
  if (kind == kCertificate) {
    ours_ = lobby::parse_hex_fingerprint(payload);
    if (!ours_)
      return fail("Not connected: this browser made a certificate without a SHA-256 fingerprint.");
    return take_seat();
  }
  if (kind == kLobbyOpen) {
    lobby_open_ = true;
    return take_seat();
  }
  if (kind == kLobbyClosed) {
    lobby_open_ = false;
    seated_ = false;
    if (token_.empty() && payload.size() > 0) fail(payload);
    return;
  }
  if (kind == kLobbyText) {
    auto parsed = lobby::parse_lobby_message(payload);
    if (const auto* message = std::get_if<lobby::LobbyMessage>(&parsed))
      return on_lobby(*message, events);
    ++dropped_;
    return;
  }
  if (slot < 0 || static_cast<std::size_t>(slot) >= connections_.size()) return;
  Connection& c = connections_[static_cast<std::size_t>(slot)];
  if (c.generation == 0 || c.generation != generation) return;  // an ended connection's
  switch (kind) {
    case kDescription: return on_description(slot, std::move(payload));
    case kCandidate: {
      const std::size_t line = payload.find('\n');
      if (line == std::string::npos || payload.size() - line - 1 > lobby::kMaxCandidate ||
          line > lobby::kMaxMid)
        return;
      const lobby::Peer to =
          role_ == Role::Host ? static_cast<lobby::Peer>(slot) : lobby::Peer::Host;
      return say(lobby::Signal{lobby::SignalKind::Candidate, to, payload.substr(line + 1),
                               payload.substr(0, line)});
    }
    case kChannelsOpen: {
      if (c.peer != 0 || !c.theirs || !ours_) return;
      c.peer = next_peer_++;
      c.heard = Clock::now();
      const bool host = role_ == Role::Host;
      const std::vector<std::uint8_t> message =
          host ? lobby::check_message(*ours_, *c.theirs) : lobby::check_message(*c.theirs, *ours_);
      std::array<std::uint8_t, 32> digest{};
      murgolax_rtc_sha256(message.data(), static_cast<int>(message.size()), digest.data());
      const std::string check = lobby::check_value(digest);
      const std::string host_key = lobby::key_of(host ? *ours_ : *c.theirs);
      const std::string member_key = lobby::key_of(host ? *c.theirs : *ours_);
      murgolax_rtc_check(lobby::peer_name(static_cast<lobby::Peer>(slot)).c_str(), check.c_str(),
                         host_key.c_str(), member_key.c_str());
      Event joined;
      joined.kind = Event::Kind::Joined;
      joined.peer = c.peer;
      events.push_back(joined);
      Event sealed;
      sealed.kind = Event::Kind::Sealed;
      sealed.peer = c.peer;
      events.push_back(sealed);
      return;
    }
    case kData: {
      if (c.peer == 0) return;
      if (payload.size() > lobby::kMaxChannelMessage) {
        ++dropped_;
        return;
      }
      c.heard = Clock::now();
      Event received;
      received.kind = Event::Kind::Received;
      received.peer = c.peer;
      received.channel = channel == 0 ? Channel::Reliable : Channel::Unreliable;
      received.bytes.assign(payload.begin(), payload.end());
      received.sealed = true;  // DTLS seals every data channel
      events.push_back(std::move(received));
      return;
    }
    case kPeerClosed: return end_connection(static_cast<std::size_t>(slot), &events);
    default: return;
  }
}

std::vector<Link::Event> PageLink::receive(std::chrono::milliseconds wait) {
  std::vector<Event> events;
  const Clock::time_point until = Clock::now() + wait;
  std::string payload(static_cast<std::size_t>(kPayloadLimit), '\0');
  for (;;) {
    int meta[4] = {0, 0, 0, 0};
    const int size = murgolax_rtc_next_event(meta, payload.data(), kPayloadLimit);
    if (size >= 0) {
      take(meta[0], meta[1], static_cast<std::uint32_t>(meta[2]), meta[3],
           payload.substr(0, static_cast<std::size_t>(size)), events);
      continue;
    }
    const Clock::time_point now = Clock::now();
    tend_lobby(now);
    if (!events.empty() || now >= until) return events;
    murgolax_rtc_wait(std::chrono::duration<double, std::milli>(until - now).count());
  }
}

PageLink::Connection* PageLink::find(PeerId peer) {
  for (Connection& c : connections_) {
    if (c.peer == peer && peer != 0) return &c;
  }
  return nullptr;
}

const PageLink::Connection* PageLink::find(PeerId peer) const {
  for (const Connection& c : connections_) {
    if (c.peer == peer && peer != 0) return &c;
  }
  return nullptr;
}

void PageLink::send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  const Connection* c = find(peer);
  if (!c || bytes.size() > lobby::kMaxChannelMessage) return;
  const auto slot = static_cast<int>(c - connections_.data());
  murgolax_rtc_peer_send(slot, c->generation, channel == Channel::Reliable ? 0 : 1, bytes.data(),
                         static_cast<int>(bytes.size()));
}

void PageLink::close(PeerId peer) {
  // What was sent is delivered before the connection ends: see farewell().
  drop(peer);
}

void PageLink::drop(PeerId peer) {
  if (const Connection* c = find(peer))
    end_connection(static_cast<std::size_t>(c - connections_.data()), nullptr);
}

void PageLink::farewell(std::chrono::milliseconds quiet) {
  // The channels hand everything to the network, then the other side has
  // a moment to take it before the connections end.
  const Clock::time_point until = Clock::now() + kFarewellMost;
  auto waiting = [&] {
    for (std::size_t slot = 0; slot < connections_.size(); ++slot) {
      const Connection& c = connections_[slot];
      if (c.peer != 0 && murgolax_rtc_peer_buffered(static_cast<int>(slot), c.generation, 0) > 0)
        return true;
    }
    return false;
  };
  while (waiting() && Clock::now() < until) receive(10ms);
  receive(std::min(quiet, std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::max(Clock::duration(0), until - Clock::now()))));
  for (std::size_t slot = 0; slot < connections_.size(); ++slot) end_connection(slot, nullptr);
}

std::chrono::milliseconds PageLink::quiet_for(PeerId peer) const {
  const Connection* c = find(peer);
  if (!c) return 0ms;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c->heard);
}

bool PageLink::in_flight(PeerId peer) const {
  return backlog(peer) > 0;
}

std::size_t PageLink::backlog(PeerId peer) const {
  const Connection* c = find(peer);
  if (!c) return 0;
  const auto slot = static_cast<int>(c - connections_.data());
  return static_cast<std::size_t>(murgolax_rtc_peer_buffered(slot, c->generation, 0) +
                                  murgolax_rtc_peer_buffered(slot, c->generation, 1));
}

bool PageLink::sealed(PeerId peer) const {
  const Connection* c = find(peer);
  return c && (role_ == Role::Host || c->theirs == host_key_);
}

long PageLink::dropped() const {
  return dropped_ + murgolax_rtc_dropped();
}

}  // namespace net::web

#define GST_USE_UNSTABLE_API
#include "net/rtc/rtc_link.h"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/nice/nice.h>
#include <gst/webrtc/webrtc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "net/lobby/data_channels.h"
#include "net/net_errors.h"
#include "net/rtc/certificate.h"

namespace net::rtc {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kMaxPacket = lobby::kMaxChannelMessage;  // larger ones are dropped
constexpr int kChannels = 3;  // in this order: reliable, unreliable, probe
constexpr int kProbeChannel = 2;
constexpr auto kProbeEvery = 1s;
constexpr auto kFirstAttempt = 15s;  // a member's first connection, lobby and ICE
constexpr auto kLaterAttempt = 5s;   // one after a drop
constexpr auto kLobbyRetry = 1s;
constexpr const char* kMiddle =
    "The host's key is not the one the code stands for: someone is in the middle (the lobby or the "
    "network).";

// The data channels of net/lobby/data_channels.h.
struct ChannelSpec {
  std::string_view label;
  std::uint16_t id;
  bool ordered;
};
constexpr std::array<ChannelSpec, kChannels> kSpecs{{
    {lobby::kReliableLabel, lobby::kReliableId, true},
    {lobby::kUnreliableLabel, lobby::kUnreliableId, false},
    {lobby::kProbeLabel, lobby::kProbeId, false},
}};

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// "stun:HOST:PORT" as webrtcbin takes it: "stun://HOST:PORT"; a TURN URL
// with its credentials in the user part.
std::optional<std::string> gst_ice_url(const std::string& url, const lobby::IceServer& server) {
  for (const char* scheme : {"stun", "turn", "turns"}) {
    const std::string prefix = std::string(scheme) + ":";
    if (!url.starts_with(prefix) || url.starts_with(prefix + "//")) continue;
    std::string rest = url.substr(prefix.size());
    if (prefix == "stun:") return "stun://" + rest;
    // Without a transport webrtcbin asks the server over UDP and over TCP
    // from the same socket pair, and libnice frees the one allocation the
    // server made for both as a duplicate: UDP unless the URL says TCP.
    if (prefix == "turn:" && rest.find("transport=") == std::string::npos) {
      rest += rest.find('?') == std::string::npos ? "?transport=udp" : "&transport=udp";
    }
    return std::string(scheme) + "://" + percent_encode(server.username) + ":" +
           percent_encode(server.credential) + "@" + rest;
  }
  return std::nullopt;
}

std::string sdp_text(GstWebRTCSessionDescription* description) {
  gchar* text = gst_sdp_message_as_text(description->sdp);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// The media id of an SDP's first m-line ("" when it names none).
std::string first_mid(std::string_view sdp) {
  const auto at = sdp.find("a=mid:");
  if (at == std::string_view::npos) return "";
  const auto end = sdp.find_first_of("\r\n", at);
  return std::string(sdp.substr(at + 6, end - at - 6));
}

Link::Event event_of(Link::Event::Kind kind, Link::PeerId peer) {
  Link::Event event;
  event.kind = kind;
  event.peer = peer;
  return event;
}

}  // namespace

// What webrtcbin's threads report, for the link's own thread.
struct Happening {
  enum class Kind { Description, Candidate, GatheringDone, Open, Message, Closed, Failed };
  Kind kind = Kind::Open;
  std::uint64_t serial = 0;  // the connection
  int channel = 0;
  std::string text;  // a description's SDP, a candidate
  unsigned mline = 0;
  std::vector<std::uint8_t> bytes;
};

struct RtcLink::Inbox {
  std::mutex mutex;
  std::deque<Happening> queue;
  int fd = -1;

  void push(Happening happening) {
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(happening));
    }
    wake();
  }
  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
  }
  std::deque<Happening> take() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(fd, &count, sizeof count);
    std::lock_guard lock(mutex);
    return std::exchange(queue, {});
  }
};

namespace {

// What a callback of one connection needs: where to report, and which
// connection (and channel) it is.
struct Tag {
  std::shared_ptr<RtcLink::Inbox> inbox;
  std::uint64_t serial;
  int channel;
};

void free_tag(gpointer data, GClosure*) {
  delete static_cast<Tag*>(data);
}
void free_tag_plain(gpointer data) {
  delete static_cast<Tag*>(data);
}

void on_candidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  Happening happening{Happening::Kind::Candidate, tag->serial, 0,
                      candidate ? candidate : "", mline,       {}};
  tag->inbox->push(std::move(happening));
}

void on_gathering(GstElement* webrtc, GParamSpec*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  GstWebRTCICEGatheringState state;
  g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
  if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
    tag->inbox->push({Happening::Kind::GatheringDone, tag->serial, 0, {}, 0, {}});
  }
}

void on_connection_state(GstElement* webrtc, GParamSpec*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  GstWebRTCPeerConnectionState state;
  g_object_get(webrtc, "connection-state", &state, nullptr);
  if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED ||
      state == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED) {
    tag->inbox->push({Happening::Kind::Failed, tag->serial, 0, {}, 0, {}});
  }
}

void on_open(GstWebRTCDataChannel*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->inbox->push({Happening::Kind::Open, tag->serial, tag->channel, {}, 0, {}});
}

void on_close(GstWebRTCDataChannel*, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  tag->inbox->push({Happening::Kind::Closed, tag->serial, tag->channel, {}, 0, {}});
}

void on_data(GstWebRTCDataChannel*, GBytes* bytes, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  gsize size = 0;
  const auto* p =
      static_cast<const std::uint8_t*>(bytes ? g_bytes_get_data(bytes, &size) : nullptr);
  Happening happening{Happening::Kind::Message, tag->serial, tag->channel, {}, 0, {}};
  if (p) happening.bytes.assign(p, p + size);
  tag->inbox->push(std::move(happening));
}

void on_string(GstWebRTCDataChannel*, gchar*, gpointer data) {
  // Text messages are no part of the protocol: an empty message is dropped.
  auto* tag = static_cast<Tag*>(data);
  tag->inbox->push({Happening::Kind::Message, tag->serial, -1, {}, 0, {}});
}

void on_description(GstPromise* promise, gpointer data) {
  auto* tag = static_cast<Tag*>(data);
  const GstStructure* reply = gst_promise_get_reply(promise);
  GstWebRTCSessionDescription* description = nullptr;
  if (reply) {
    const char* field = gst_structure_has_field(reply, "offer") ? "offer" : "answer";
    gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
  }
  Happening happening{description ? Happening::Kind::Description : Happening::Kind::Failed,
                      tag->serial,
                      0,
                      {},
                      0,
                      {}};
  if (description) {
    happening.text = sdp_text(description);
    gst_webrtc_session_description_free(description);
  }
  gst_promise_unref(promise);
  tag->inbox->push(std::move(happening));
}

template <class Callback>
void connect_tagged(gpointer object, const char* signal, Callback callback, const Tag& tag) {
  g_signal_connect_data(object, signal, G_CALLBACK(callback), new Tag(tag), free_tag,
                        GConnectFlags(0));
}

GstWebRTCSessionDescription* parse_description(const std::string& sdp, GstWebRTCSDPType type) {
  GstSDPMessage* message = nullptr;
  gst_sdp_message_new(&message);
  if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(sdp.data()),
                                   static_cast<guint>(sdp.size()), message) != GST_SDP_OK) {
    gst_sdp_message_free(message);
    return nullptr;
  }
  return gst_webrtc_session_description_new(type, message);
}

void ensure_gstreamer() {
  static const bool ready = [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      const std::string why = error ? error->message : "unknown";
      if (error) g_error_free(error);
      throw NetError("GStreamer cannot start: " + why);
    }
    for (const char* element : {"webrtcbin", "nicesrc", "sctpenc", "dtlssrtpenc"}) {
      GstElementFactory* factory = gst_element_factory_find(element);
      if (!factory) {
        throw NetError(std::string("GStreamer's ") + element +
                       " is missing: install gstreamer1.0-plugins-bad and gstreamer1.0-nice");
      }
      gst_object_unref(factory);
    }
    return true;
  }();
  static_cast<void>(ready);
}

}  // namespace

struct RtcLink::Connection {
  std::uint64_t serial = 0;
  lobby::Peer member = lobby::Peer::Guest;
  GstElement* webrtc = nullptr;
  std::array<GstWebRTCDataChannel*, kChannels> channels{};
  int open = 0;
  PeerId peer = 0;  // once joined
  bool closing = false;
  std::optional<lobby::Fingerprint> expected;  // the certificate the other side must show
  std::optional<lobby::Fingerprint> member_key;
  std::string mid;
  Clock::time_point started = Clock::now(), last_heard = Clock::now(), next_probe = Clock::now();
  std::optional<std::chrono::milliseconds> round_trip;
  Path path = Path::Unknown;
  std::chrono::steady_clock::duration attempt = kFirstAttempt;
};

RtcLink::RtcLink(const LobbyUrl& lobby, bool hosting)
    : lobby_(lobby), hosting_(hosting), inbox_(std::make_shared<Inbox>()) {
  ensure_gstreamer();
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) throw NetError("cannot make an eventfd");
  inbox_->fd = wake_fd_;
  pipeline_ = gst_pipeline_new(nullptr);
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

RtcLink::~RtcLink() {
  client_.reset();
  for (auto& [serial, connection] : connections_) {
    for (auto* channel : connection->channels) {
      if (channel) g_object_unref(channel);
    }
  }
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  gst_object_unref(pipeline_);
  ::close(wake_fd_);
}

void RtcLink::connect_lobby(bool resuming) {
  auto inbox = inbox_;
  // The first connection is made before the window waits, and says at once
  // why it cannot be; a later one is made aside, not to hold the game.
  std::optional<std::chrono::milliseconds> within;
  if (!resuming) within = 5s;
  client_ = std::make_unique<LobbyClient>(
      lobby_, [inbox] { inbox->wake(); }, within);
  if (resuming) {
    client_->send(lobby::Resume{code_, token_});
  } else if (hosting_) {
    client_->send(lobby::Host{lobby::key_of(key_)});
  } else if (spectate_) {
    client_->send(lobby::Spectate{join_code_});
  } else {
    client_->send(lobby::Join{join_code_});
  }
}

std::unique_ptr<RtcLink> RtcLink::host(const LobbyUrl& lobby,
                                       std::chrono::milliseconds word_every) {
  std::unique_ptr<RtcLink> link(new RtcLink(lobby, true));
  link->word_every_ = word_every;
  // The host's key: the certificate webrtcbin uses for every connection of
  // this process, read from a first offer.
  Connection& probe = link->make_connection(lobby::Peer::Guest, true);
  std::optional<lobby::Fingerprint> key;
  const auto until = Clock::now() + 10s;
  while (!key && Clock::now() < until) {
    pollfd fd{link->wake_fd_, POLLIN, 0};
    ::poll(&fd, 1, 100);
    for (Happening& happening : link->inbox_->take()) {
      if (happening.serial != probe.serial) continue;
      if (happening.kind == Happening::Kind::Description)
        key = lobby::sdp_fingerprint(happening.text);
    }
  }
  link->end_connection(probe.serial, nullptr);
  if (!key) throw NetError("webrtcbin gave no certificate to show the lobby");
  link->key_ = *key;
  link->connect_lobby(false);
  return link;
}

std::unique_ptr<RtcLink> RtcLink::member(const LobbyUrl& lobby, const std::string& code,
                                         bool spectate, std::optional<lobby::Fingerprint> key) {
  std::unique_ptr<RtcLink> link(new RtcLink(lobby, false));
  link->spectate_ = spectate;
  link->join_code_ = code;
  link->link_key_ = key;
  link->connect_lobby(false);
  return link;
}

RtcLink::Connection& RtcLink::make_connection(lobby::Peer member, bool offer) {
  auto owned = std::make_unique<Connection>();
  Connection& c = *owned;
  c.serial = next_serial_++;
  c.member = member;
  c.webrtc = gst_element_factory_make("webrtcbin", nullptr);
  g_object_set(c.webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  // Candidates over UDP only, as the browsers' (a relay over TCP is a
  // turn: URL with transport=tcp).
  GstWebRTCICE* ice = nullptr;
  g_object_get(c.webrtc, "ice-agent", &ice, nullptr);
  if (ice) {
    g_object_set(ice, "ice-tcp", FALSE, nullptr);
    gst_object_unref(ice);
  }
  // webrtcbin takes one STUN server and any number of TURN servers. An
  // allocation's answer names the address STUN would find, so STUN is asked
  // only where there is no TURN server.
  std::optional<std::string> stun;
  bool turn = false;
  for (const lobby::IceServer& server : ice_) {
    for (const std::string& url : server.urls) {
      const auto gst_url = gst_ice_url(url, server);
      if (!gst_url) continue;
      if (gst_url->starts_with("stun://")) {
        if (!stun) stun = *gst_url;
      } else {
        gboolean added = FALSE;
        g_signal_emit_by_name(c.webrtc, "add-turn-server", gst_url->c_str(), &added);
        turn = turn || added;
      }
    }
  }
  if (stun && !turn) g_object_set(c.webrtc, "stun-server", stun->c_str(), nullptr);
  const Tag tag{inbox_, c.serial, 0};
  connect_tagged(c.webrtc, "on-ice-candidate", on_candidate, tag);
  connect_tagged(c.webrtc, "notify::ice-gathering-state", on_gathering, tag);
  connect_tagged(c.webrtc, "notify::connection-state", on_connection_state, tag);
  gst_bin_add(GST_BIN(pipeline_), c.webrtc);
  gst_element_sync_state_with_parent(c.webrtc);
  for (int i = 0; i < kChannels; ++i) {
    GstStructure* options = gst_structure_new(
        "options", "negotiated", G_TYPE_BOOLEAN, TRUE, "id", G_TYPE_INT,
        static_cast<int>(kSpecs[static_cast<std::size_t>(i)].id), "ordered", G_TYPE_BOOLEAN,
        kSpecs[static_cast<std::size_t>(i)].ordered ? TRUE : FALSE, nullptr);
    if (!kSpecs[static_cast<std::size_t>(i)].ordered)
      gst_structure_set(options, "max-retransmits", G_TYPE_INT, 0, nullptr);
    GstWebRTCDataChannel* channel = nullptr;
    const std::string label(kSpecs[static_cast<std::size_t>(i)].label);
    g_signal_emit_by_name(c.webrtc, "create-data-channel", label.c_str(), options, &channel);
    gst_structure_free(options);
    if (!channel) throw NetError("webrtcbin made no data channel");
    const Tag channel_tag{inbox_, c.serial, i};
    connect_tagged(channel, "on-open", on_open, channel_tag);
    connect_tagged(channel, "on-close", on_close, channel_tag);
    connect_tagged(channel, "on-message-data", on_data, channel_tag);
    connect_tagged(channel, "on-message-string", on_string, channel_tag);
    c.channels[static_cast<std::size_t>(i)] = channel;
  }
  if (offer) {
    GstPromise* promise =
        gst_promise_new_with_change_func(on_description, new Tag(tag), free_tag_plain);
    g_signal_emit_by_name(c.webrtc, "create-offer", nullptr, promise);
  }
  connections_[c.serial] = std::move(owned);
  return c;
}

RtcLink::Connection* RtcLink::by_serial(std::uint64_t serial) {
  auto found = connections_.find(serial);
  return found == connections_.end() ? nullptr : found->second.get();
}

RtcLink::Connection* RtcLink::by_peer(PeerId peer) {
  for (auto& [serial, connection] : connections_) {
    if (connection->peer == peer && peer != 0) return connection.get();
  }
  return nullptr;
}

const RtcLink::Connection* RtcLink::by_peer(PeerId peer) const {
  return const_cast<RtcLink*>(this)->by_peer(peer);
}

void RtcLink::end_connection(std::uint64_t serial, std::vector<Event>* events) {
  auto found = connections_.find(serial);
  if (found == connections_.end()) return;
  std::unique_ptr<Connection> c = std::move(found->second);
  connections_.erase(found);
  if (events && c->peer != 0) events->push_back(event_of(Event::Kind::Left, c->peer));
  for (auto* channel : c->channels) {
    if (!channel) continue;
    g_signal_handlers_disconnect_matched(channel, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(on_close), nullptr);
    g_object_unref(channel);
  }
  gst_element_set_state(c->webrtc, GST_STATE_NULL);
  gst_bin_remove(GST_BIN(pipeline_), c->webrtc);
}

void RtcLink::refuse(const std::string& line) {
  throw SessionEnded{SessionEnded::Why::Refused, line};
}

void RtcLink::start_member_connection() {
  // Whatever came before is given up without a word: the host replaces it
  // by this one.
  std::vector<std::uint64_t> old;
  for (auto& [serial, connection] : connections_) old.push_back(serial);
  const bool first = old.empty() && next_peer_ == 1;
  for (auto serial : old) end_connection(serial, nullptr);
  Connection& c = make_connection(lobby::Peer::Host, true);
  c.expected = key_;
  c.attempt = first ? kFirstAttempt : kLaterAttempt;
}

void RtcLink::set_direct(const lobby::DirectOffer& offer) {
  direct_ = lobby::encode_direct_offer(offer);
  direct_key_ = offer.key;
  if (!room_ || !hosting_) return;
  room_->join = lobby::link_with_key(lobby_links_[0], key_, direct_key_);
  room_->spectate = lobby::link_with_key(lobby_links_[1], key_, direct_key_);
}

void RtcLink::hold() {
  std::vector<std::uint64_t> all;
  for (auto& [serial, connection] : connections_) all.push_back(serial);
  for (auto serial : all) end_connection(serial, nullptr);
  restart_pending_ = false;
}

void RtcLink::open() {
  if (hosting_) return;
  const bool restart = want_open_;
  want_open_ = true;
  if (!room_) return;  // the welcome starts it
  if (!restart) return start_member_connection();
  // After a drop the lobby's connection may be as dead as the other one (a
  // new address, say): the seat is taken back on a new one, whose welcome
  // starts the new connection.
  for (auto& [serial, connection] : connections_) connection->peer = 0;
  std::vector<std::uint64_t> old;
  for (auto& [serial, connection] : connections_) old.push_back(serial);
  for (auto serial : old) end_connection(serial, nullptr);
  restart_pending_ = true;
  restart_started_ = Clock::now();
  client_.reset();
  connect_lobby(true);
}

void RtcLink::on_lobby(const lobby::LobbyMessage& message, std::vector<Event>& events) {
  if (const auto* welcome = std::get_if<lobby::Welcome>(&message)) {
    if (welcome->resumed) {
      if (restart_pending_) {
        restart_pending_ = false;
        start_member_connection();
      }
      return;
    }
    code_ = welcome->code;
    token_ = welcome->token;
    ice_ = welcome->ice;
    if (!hosting_) {
      const auto key = lobby::parse_key(welcome->key);
      if (!key) refuse("The room's host gave the lobby no key this program can check.");
      if (link_key_ && *link_key_ != *key) {
        refuse("The lobby handed over another host key than the link's: someone is in the middle.");
      }
      key_ = *key;
    }
    room_ = Room{code_, "", "", lobby::key_of(key_)};
    // The links carry the host's key in their fragment, which the lobby
    // never sees.
    lobby_links_ = {welcome->join, welcome->spectate};
    room_->join = lobby::link_with_key(welcome->join, key_, hosting_ ? direct_key_ : "");
    room_->spectate = lobby::link_with_key(welcome->spectate, key_, hosting_ ? direct_key_ : "");
    if (!hosting_ && want_open_) start_member_connection();
    return;
  }
  if (const auto* signal = std::get_if<lobby::Signal>(&message)) return on_signal(*signal, events);
  if (const auto* member = std::get_if<lobby::Member>(&message)) {
    // Each member hears of the host's direct addresses as it comes.
    const bool coming =
        member->state == lobby::MemberState::Joined || member->state == lobby::MemberState::Back;
    if (member->peer == lobby::Peer::Guest) {
      guest_seated_ = member->state != lobby::MemberState::Left;
      next_word_ = Clock::now() + word_every_;
    }
    if (hosting_ && coming && !direct_.empty() && client_) {
      client_->send(lobby::Signal{lobby::SignalKind::Hello, member->peer, direct_, ""});
    }
    return;
  }
  if (const auto* closed = std::get_if<lobby::Closed>(&message)) {
    // Before a connection stands the lobby's word ends it; after, the
    // connections go on without the lobby.
    if (!room_ || (!hosting_ && next_peer_ == 1))
      refuse("The lobby closed the room: " + closed->reason);
    return;
  }
  if (const auto* error = std::get_if<lobby::Error>(&message)) {
    if (!room_) refuse("The lobby refused: " + error->error + ".");
    std::cerr << "murgolax: the lobby refused a message: " << error->error << '\n';
  }
}

void RtcLink::on_signal(const lobby::Signal& signal, std::vector<Event>& events) {
  // The host hears from members, a member from the host only (the lobby
  // sees to that; this side checks again).
  if (hosting_ == (signal.peer == lobby::Peer::Host)) return static_cast<void>(++dropped_);
  Connection* c = nullptr;
  for (auto& [serial, connection] : connections_) {
    if (connection->member == signal.peer) c = connection.get();
  }
  switch (signal.kind) {
    case lobby::SignalKind::Offer: {
      if (!hosting_) return static_cast<void>(++dropped_);
      const auto theirs = lobby::sdp_fingerprint(signal.text);
      GstWebRTCSessionDescription* offer =
          parse_description(signal.text, GST_WEBRTC_SDP_TYPE_OFFER);
      if (!theirs || !offer) {
        if (offer) gst_webrtc_session_description_free(offer);
        return static_cast<void>(++dropped_);
      }
      // A member's new offer replaces its connection.
      if (c) end_connection(c->serial, &events);
      Connection& fresh = make_connection(signal.peer, false);
      fresh.expected = *theirs;
      fresh.member_key = *theirs;
      g_signal_emit_by_name(fresh.webrtc, "set-remote-description", offer, nullptr);
      gst_webrtc_session_description_free(offer);
      GstPromise* promise = gst_promise_new_with_change_func(
          on_description, new Tag{inbox_, fresh.serial, 0}, free_tag_plain);
      g_signal_emit_by_name(fresh.webrtc, "create-answer", nullptr, promise);
      return;
    }
    case lobby::SignalKind::Answer: {
      if (hosting_ || !c) return static_cast<void>(++dropped_);
      const auto theirs = lobby::sdp_fingerprint(signal.text);
      if (!theirs || *theirs != key_) refuse(kMiddle);
      GstWebRTCSessionDescription* answer =
          parse_description(signal.text, GST_WEBRTC_SDP_TYPE_ANSWER);
      if (!answer) return static_cast<void>(++dropped_);
      g_signal_emit_by_name(c->webrtc, "set-remote-description", answer, nullptr);
      gst_webrtc_session_description_free(answer);
      return;
    }
    case lobby::SignalKind::Candidate:
      if (!c) return static_cast<void>(++dropped_);
      if (signal.text.empty()) return;  // the end of the other side's gathering
      g_signal_emit_by_name(c->webrtc, "add-ice-candidate", 0u, signal.text.c_str());
      return;
    case lobby::SignalKind::Hello:
      // A host's direct addresses, for the member link (member_link.h); a
      // page's host says other words, to keep the room, which are not for
      // this side.
      if (hosting_) return static_cast<void>(++dropped_);
      if (!signal.text.starts_with("enet=")) return;
      direct_ = signal.text;
      ++directs_;
      return;
  }
}

void RtcLink::handle(Happening& h, std::vector<Event>& events) {
  Connection* c = by_serial(h.serial);
  if (!c) return;
  switch (h.kind) {
    case Happening::Kind::Description: {
      GstWebRTCSessionDescription* description = parse_description(
          h.text, hosting_ ? GST_WEBRTC_SDP_TYPE_ANSWER : GST_WEBRTC_SDP_TYPE_OFFER);
      if (!description) return end_connection(c->serial, &events);
      g_signal_emit_by_name(c->webrtc, "set-local-description", description, nullptr);
      gst_webrtc_session_description_free(description);
      c->mid = first_mid(h.text);
      if (!hosting_) c->member_key = lobby::sdp_fingerprint(h.text);
      const lobby::Peer to = hosting_ ? c->member : lobby::Peer::Host;
      const auto kind = hosting_ ? lobby::SignalKind::Answer : lobby::SignalKind::Offer;
      if (client_) client_->send(lobby::Signal{kind, to, h.text, ""});
      return;
    }
    case Happening::Kind::Candidate:
      if (client_ && h.text.size() <= lobby::kMaxCandidate) {
        client_->send(lobby::Signal{lobby::SignalKind::Candidate,
                                    hosting_ ? c->member : lobby::Peer::Host, h.text, c->mid});
      }
      return;
    case Happening::Kind::GatheringDone:
      if (client_) {
        client_->send(lobby::Signal{lobby::SignalKind::Candidate,
                                    hosting_ ? c->member : lobby::Peer::Host, "", c->mid});
      }
      return;
    case Happening::Kind::Open: {
      if (++c->open < kChannels) return;
      // The certificate the other side showed in the handshake must be the
      // one its description named (for a member: the host's key).
      GstWebRTCSCTPTransport* sctp = nullptr;
      g_object_get(c->webrtc, "sctp-transport", &sctp, nullptr);
      std::optional<lobby::Fingerprint> shown;
      if (sctp) {
        GstWebRTCDTLSTransport* dtls = nullptr;
        g_object_get(sctp, "transport", &dtls, nullptr);
        if (dtls) {
          gchar* pem = nullptr;
          g_object_get(dtls, "remote-certificate", &pem, nullptr);
          if (pem) shown = pem_fingerprint(pem);
          g_free(pem);
          gst_object_unref(dtls);
        }
        gst_object_unref(sctp);
      }
      if (!shown || shown != c->expected) {
        if (!hosting_) refuse(kMiddle);
        ++dropped_;
        return end_connection(c->serial, nullptr);
      }
      c->peer = next_peer_++;
      c->last_heard = Clock::now();
      events.push_back(event_of(Event::Kind::Joined, c->peer));
      events.push_back(event_of(Event::Kind::Sealed, c->peer));
      return;
    }
    case Happening::Kind::Message: {
      if (c->peer == 0) return;
      c->last_heard = Clock::now();
      if (h.channel < 0 || h.bytes.size() > kMaxPacket || h.bytes.empty()) {
        return static_cast<void>(++dropped_);
      }
      if (h.channel == kProbeChannel) {
        if (h.bytes.size() > lobby::kMaxProbe) return static_cast<void>(++dropped_);
        if (h.bytes[0] == lobby::kProbe) {
          h.bytes[0] = lobby::kProbeReply;
          GBytes* reply = g_bytes_new(h.bytes.data(), h.bytes.size());
          g_signal_emit_by_name(c->channels[kProbeChannel], "send-data", reply);
          g_bytes_unref(reply);
        } else if (h.bytes[0] == lobby::kProbeReply && h.bytes.size() == 9) {
          std::int64_t sent = 0;
          std::memcpy(&sent, h.bytes.data() + 1, sizeof sent);
          const auto now = Clock::now().time_since_epoch().count();
          if (sent <= now) {
            c->round_trip =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration(now - sent));
          }
        }
        return;
      }
      // DTLS has decrypted and authenticated it.
      Event received = event_of(Event::Kind::Received, c->peer);
      received.channel = h.channel == 0 ? Channel::Reliable : Channel::Unreliable;
      received.bytes = std::move(h.bytes);
      received.sealed = true;
      events.push_back(std::move(received));
      return;
    }
    case Happening::Kind::Closed:
    case Happening::Kind::Failed: return end_connection(c->serial, &events);
  }
}

void RtcLink::service(std::vector<Event>& events) {
  const auto now = Clock::now();
  if (!client_ && now >= lobby_retry_ && room_) {
    // The lobby's connection went: take the seat back.
    lobby_retry_ = now + kLobbyRetry;
    try {
      connect_lobby(true);
    } catch (const NetError&) {
      client_.reset();
    }
  }
  if (hosting_ && guest_seated_ && client_ && now >= next_word_) {
    next_word_ = now + word_every_;
    client_->send(lobby::Signal{lobby::SignalKind::Hello, lobby::Peer::Guest,
                                direct_.empty() ? std::string("-") : direct_, ""});
  }
  if (restart_pending_ && now - restart_started_ > kLaterAttempt) {
    // The lobby did not take this member back in time: the session tries
    // again while it may.
    restart_pending_ = false;
    events.push_back(event_of(Event::Kind::Left, 0));
  }
  std::vector<std::uint64_t> given_up;
  for (auto& [serial, c] : connections_) {
    if (c->peer == 0) {
      if (!hosting_ && now - c->started > c->attempt) given_up.push_back(serial);
      continue;
    }
    if (now >= c->next_probe) {
      c->next_probe = now + kProbeEvery;
      std::array<std::uint8_t, 9> probe{lobby::kProbe};
      const std::int64_t stamp = now.time_since_epoch().count();
      std::memcpy(probe.data() + 1, &stamp, sizeof stamp);
      GBytes* bytes = g_bytes_new(probe.data(), probe.size());
      g_signal_emit_by_name(c->channels[kProbeChannel], "send-data", bytes);
      g_bytes_unref(bytes);
      c->path = Path::Unknown;
      GstWebRTCICE* ice = nullptr;
      GstWebRTCSCTPTransport* sctp = nullptr;
      g_object_get(c->webrtc, "ice-agent", &ice, "sctp-transport", &sctp, nullptr);
      if (ice && sctp) {
        GstWebRTCDTLSTransport* dtls = nullptr;
        g_object_get(sctp, "transport", &dtls, nullptr);
        GstWebRTCICETransport* transport = nullptr;
        if (dtls) g_object_get(dtls, "transport", &transport, nullptr);
        if (transport && GST_IS_WEBRTC_NICE_TRANSPORT(transport)) {
          GstWebRTCICECandidateStats *local = nullptr, *remote = nullptr;
          if (gst_webrtc_ice_get_selected_pair(
                  ice, GST_WEBRTC_ICE_STREAM(GST_WEBRTC_NICE_TRANSPORT(transport)->stream), &local,
                  &remote)) {
            const bool relayed =
                (local && local->type && std::string_view(local->type) == "relay") ||
                (remote && remote->type && std::string_view(remote->type) == "relay");
            c->path = relayed ? Path::Relayed : Path::Direct;
          }
          if (local) gst_webrtc_ice_candidate_stats_free(local);
          if (remote) gst_webrtc_ice_candidate_stats_free(remote);
        }
        if (transport) gst_object_unref(transport);
        if (dtls) gst_object_unref(dtls);
      }
      if (ice) gst_object_unref(ice);
      if (sctp) gst_object_unref(sctp);
    }
    if (c->closing) {
      guint64 buffered = 0;
      g_object_get(c->channels[0], "buffered-amount", &buffered, nullptr);
      if (buffered == 0) given_up.push_back(serial);
    }
  }
  for (auto serial : given_up) {
    // A member's attempt that did not stand in time: the session tries
    // again (open()) while it may.
    Connection* c = by_serial(serial);
    const bool attempt = c && c->peer == 0;
    end_connection(serial, &events);
    if (attempt) events.push_back(event_of(Event::Kind::Left, 0));
  }
}

std::vector<RtcLink::Event> RtcLink::receive(std::chrono::milliseconds wait) {
  std::vector<Event> events;
  const auto until = Clock::now() + wait;
  for (;;) {
    if (client_) {
      for (LobbyClient::Arrival& arrival : client_->take()) {
        if (arrival.message) {
          on_lobby(*arrival.message, events);
        } else if (arrival.lost) {
          if (!room_) refuse("The lobby ended the connection before a room was open.");
          client_.reset();
          lobby_retry_ = Clock::now() + kLobbyRetry;
          break;
        } else {
          ++dropped_;
        }
      }
    }
    for (Happening& happening : inbox_->take()) handle(happening, events);
    service(events);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (!events.empty() || left.count() <= 0) return events;
    pollfd fd{wake_fd_, POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<std::chrono::milliseconds>(left, 100ms).count()));
  }
}

void RtcLink::send(PeerId peer, Channel channel, std::span<const std::uint8_t> bytes) {
  Connection* c = by_peer(peer);
  if (!c || c->closing || bytes.size() > kMaxPacket) return;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  g_signal_emit_by_name(c->channels[channel == Channel::Reliable ? 0 : 1], "send-data", data);
  g_bytes_unref(data);
}

void RtcLink::close(PeerId peer) {
  if (Connection* c = by_peer(peer)) c->closing = true;
}

void RtcLink::drop(PeerId peer) {
  if (Connection* c = by_peer(peer)) {
    c->peer = 0;  // no word of its end
    end_connection(c->serial, nullptr);
  }
}

void RtcLink::farewell(std::chrono::milliseconds quiet) {
  // What was handed to the channels goes out, then a round trip for it to
  // arrive; never longer than `quiet` past the last word heard.
  const auto until = Clock::now() + std::min<std::chrono::milliseconds>(quiet * 2 + 100ms, 3s);
  for (;;) {
    bool waiting = false;
    for (auto& [serial, c] : connections_) {
      if (c->peer == 0) continue;
      guint64 buffered = 0;
      g_object_get(c->channels[0], "buffered-amount", &buffered, nullptr);
      waiting = waiting || buffered > 0;
    }
    if (!waiting || Clock::now() >= until) break;
    std::this_thread::sleep_for(5ms);
  }
  std::chrono::milliseconds longest{0};
  for (auto& [serial, c] : connections_) longest = std::max(longest, c->round_trip.value_or(50ms));
  std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(longest + 20ms, quiet));
  std::vector<std::uint64_t> all;
  for (auto& [serial, c] : connections_) all.push_back(serial);
  for (auto serial : all) end_connection(serial, nullptr);
  client_.reset();
}

std::chrono::milliseconds RtcLink::quiet_for(PeerId peer) const {
  const Connection* c = by_peer(peer);
  if (!c) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c->last_heard);
}

bool RtcLink::in_flight(PeerId peer) const {
  return backlog(peer) > 0;
}

std::size_t RtcLink::backlog(PeerId peer) const {
  const Connection* c = by_peer(peer);
  if (!c) return 0;
  guint64 buffered = 0;
  g_object_get(c->channels[0], "buffered-amount", &buffered, nullptr);
  return static_cast<std::size_t>(buffered);
}

bool RtcLink::sealed(PeerId peer) const {
  return by_peer(peer) != nullptr;
}

Path RtcLink::path(PeerId peer) const {
  const Connection* c = by_peer(peer);
  return c ? c->path : Path::Unknown;
}

std::optional<std::chrono::milliseconds> RtcLink::round_trip(PeerId peer) const {
  const Connection* c = by_peer(peer);
  return c ? c->round_trip : std::nullopt;
}

std::string RtcLink::check(PeerId peer) const {
  const Connection* c = by_peer(peer);
  if (!c || !c->member_key) return "";
  return check_of(key_, *c->member_key);
}

std::optional<RtcLink::PeerId> RtcLink::player() const {
  for (const auto& [serial, c] : connections_) {
    if (c->peer != 0 && (c->member == lobby::Peer::Guest || c->member == lobby::Peer::Host)) {
      return c->peer;
    }
  }
  return std::nullopt;
}

}  // namespace net::rtc

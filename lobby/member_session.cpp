#include "lobby/member_session.h"

#include <boost/beast/websocket/rfc6455.hpp>
#include <ctime>

#include "net/lobby/lobby_wire.h"

namespace lobby {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace wire = net::lobby;

namespace {

// Past this much, a message is not even drained: the connection closes as
// WebSocket's "message too big".
constexpr std::size_t kDrainLimit = 1 << 20;
constexpr std::size_t kReadChunk = 4096;

std::string error_line(const std::string& error) {
  return wire::encode_lobby_message(wire::Error{error});
}

}  // namespace

MemberSession::MemberSession(boost::asio::ip::tcp::socket stream, LobbyContext& context,
                             ConnectionSlot slot, std::string base)
    : socket_(own_socket(std::move(stream))),
      context_(context),
      slot_(std::move(slot)),
      base_(std::move(base)) {}

MemberSession::Socket MemberSession::own_socket(boost::asio::ip::tcp::socket socket) {
  // The lobby runs on one io_context, whose executor the socket has.
  auto& io = static_cast<boost::asio::io_context&>(
      boost::asio::query(socket.get_executor(), boost::asio::execution::context));
  boost::system::error_code error;
  const auto protocol = socket.local_endpoint(error).protocol();
  Socket own(io.get_executor());
  if (!error) own.assign(protocol, socket.release(error), error);
  return own;  // closed when the socket could not be moved: the member is lost at once
}

void MemberSession::start(beast::http::request<beast::http::empty_body> request) {
  // A member that stops answering pings for a minute is gone.
  socket_.set_option(
      websocket::stream_base::timeout{std::chrono::seconds(10), std::chrono::seconds(60), true});
  socket_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
    response.set(beast::http::field::sec_websocket_protocol, std::string(wire::kProtocol));
    response.set(beast::http::field::server, "murgolax-lobby");
  }));
  socket_.read_message_max(kDrainLimit);
  socket_.write_buffer_bytes(512);
  socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
    if (error) return self->lost();
    self->window_ = std::chrono::steady_clock::now();
    self->read();
  });
}

void MemberSession::read() {
  if (buffer_.size() == 0 && !oversized_) {
    // Between messages the read goes into the session's own few bytes, the
    // lightest read Beast has: an idle member holds no buffer, and the
    // pending read no layer for one.
    socket_.async_read_some(
        boost::asio::buffer(idle_),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
          if (!error) {
            self->buffer_.commit(boost::asio::buffer_copy(self->buffer_.prepare(bytes),
                                                          boost::asio::buffer(self->idle_, bytes)));
          }
          self->on_read(error, bytes);
        });
    return;
  }
  socket_.async_read_some(buffer_, kReadChunk,
                          [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                            self->on_read(error, bytes);
                          });
}

void MemberSession::on_read(beast::error_code error, std::size_t) {
  if (error) return lost();
  if (!socket_.got_text()) {
    ending_ = true;
    write(error_line("messages are JSON text, not binary"));
    return;
  }
  // Only the first kMaxMessage bytes are kept; the rest of a longer message
  // is read and dropped, and it is refused when it ends.
  if (buffer_.size() > wire::kMaxMessage) {
    oversized_ = true;
    buffer_.consume(buffer_.size());
  }
  if (!socket_.is_message_done()) return read();
  if (oversized_) {
    refuse("message over the limit of " + std::to_string(wire::kMaxMessage) + " bytes");
  } else {
    const auto data = buffer_.cdata();
    handle(std::string_view(static_cast<const char*>(data.data()), data.size()));
  }
  oversized_ = false;
  buffer_.consume(buffer_.size());
  buffer_.shrink_to_fit();
  if (!closed_ && !ending_) read();
}

bool MemberSession::take_signal() {
  const auto now = std::chrono::steady_clock::now();
  if (now - window_ >= std::chrono::minutes(1)) window_ = now, signals_ = 0;
  return ++signals_ <= kMaxSignalsPerMinute;
}

void MemberSession::handle(std::string_view text) {
  auto parsed = wire::parse_member_message(text);
  if (auto* refusal = std::get_if<wire::Refusal>(&parsed)) return refuse(refusal->reason);
  auto& message = std::get<wire::MemberMessage>(parsed);
  if (asking_) return refuse("wait for the answer to the last request");

  const bool entry = std::holds_alternative<wire::Host>(message) ||
                     std::holds_alternative<wire::Join>(message) ||
                     std::holds_alternative<wire::Spectate>(message) ||
                     std::holds_alternative<wire::Resume>(message);
  if (entry && seat_) return refuse("already in room " + seat_->code);
  if (!entry && !seat_) return refuse("not in a room: send host, join, spectate or resume first");

  auto answer = [self = shared_from_this()](SeatResult result) {
    self->on_seat(std::move(result));
  };
  if (auto* host = std::get_if<wire::Host>(&message)) {
    asking_ = true;
    return context_.store->open(host->key, answer);
  }
  if (auto* join = std::get_if<wire::Join>(&message)) {
    asking_ = true;
    return context_.store->join(join->code, false, guess_address(slot_.address()), answer);
  }
  if (auto* spectate = std::get_if<wire::Spectate>(&message)) {
    asking_ = true;
    return context_.store->join(spectate->code, true, guess_address(slot_.address()), answer);
  }
  if (auto* resume = std::get_if<wire::Resume>(&message)) {
    asking_ = true;
    return context_.store->resume(resume->code, resume->token, guess_address(slot_.address()),
                                  answer);
  }
  if (std::holds_alternative<wire::Leave>(message)) {
    write(wire::encode_lobby_message(wire::Closed{"You left the room."}));
    ending_ = true;
    const Seat seat = *std::exchange(seat_, std::nullopt);
    return context_.store->leave(seat, *this);
  }
  auto signal = std::get<wire::Signal>(message);
  // The host speaks to every member; the others only to the host.
  const bool from_host = seat_->peer == wire::Peer::Host;
  if (from_host == (signal.peer == wire::Peer::Host)) {
    return refuse(from_host ? "the host sends to the guest or a spectator"
                            : "only the host takes messages from " + wire::peer_name(seat_->peer));
  }
  if (!take_signal()) return refuse("too many set-up messages: at most 300 a minute");
  const wire::Peer to = signal.peer;
  signal.peer = seat_->peer;
  context_.store->send(*seat_, to, wire::encode_lobby_message(signal),
                       [self = shared_from_this()](std::string problem) {
                         if (!problem.empty()) self->refuse(problem);
                       });
}

void MemberSession::on_seat(SeatResult result) {
  asking_ = false;
  if (auto* refused = std::get_if<Refused>(&result)) return refuse(refused->reason);
  Seat seat = std::get<Seat>(std::move(result));
  if (closed_) {
    // The member went before its seat came: the seat waits for a resume.
    return;
  }
  seat_ = seat;
  wire::Welcome welcome;
  welcome.code = seat.code;
  welcome.you = seat.peer;
  welcome.token = seat.token;
  welcome.key = seat.key;
  welcome.join = base_ + "#join=" + seat.code;
  welcome.spectate = base_ + "#spectate=" + seat.code;
  welcome.ice =
      ice_servers(context_.ice, std::time(nullptr), seat.code + "-" + wire::peer_name(seat.peer));
  welcome.resumed = seat.resumed;
  write(wire::encode_lobby_message(welcome));
  // A connection takes one seat and gets one welcome: what only the welcome
  // needed is not held by every idle member.
  std::string().swap(base_);
  std::string().swap(seat_->key);
  // Mail that waited comes after the welcome.
  context_.store->attach(*seat_, *this);
}

void MemberSession::deliver(std::string message) {
  if (closed_ || ending_) return;
  write(std::move(message));
}

void MemberSession::end(std::string message) {
  seat_.reset();
  if (closed_ || ending_) return;
  ending_ = true;
  write(std::move(message));
}

void MemberSession::refuse(const std::string& error) {
  if (ending_) return;  // the last line is written: nothing after it
  write(error_line(error));
}

void MemberSession::write(std::string message) {
  if (closed_) return;
  if (queue_.size() >= kMaxQueued) {
    // Behind by this much, the member is not reading: let it go and resume.
    boost::system::error_code ignored;
    socket_.next_layer().close(ignored);
    return lost();
  }
  queue_.push_back(std::move(message));
  if (queue_.size() == 1) flush();
}

void MemberSession::flush() {
  socket_.text(true);
  socket_.async_write(boost::asio::buffer(queue_.front()),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (error) return self->lost();
                        self->queue_.erase(self->queue_.begin());
                        if (!self->queue_.empty()) return self->flush();
                        self->queue_ = {};  // an idle member holds no queue
                        if (self->ending_ && !self->closed_) {
                          self->closed_ = true;
                          self->socket_.async_close(websocket::close_code::normal,
                                                    [self](beast::error_code) {});
                        }
                      });
}

void MemberSession::lost() {
  if (seat_) context_.store->detach(*seat_, *this);
  seat_.reset();
  closed_ = true;
}

}  // namespace lobby

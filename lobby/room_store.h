#pragma once
// Where rooms live (MemoryStore: in this process; RedisStore: in Redis,
// shared by any number of instances). The lobby's connections
// see only this interface, and every store keeps the same rules:
// - a room has one host, at most one guest and kMaxSpectators spectators;
//   each seat has a token that takes it back after a lost connection, for
//   as long as the room lives;
// - a room unused (no seat taken, nothing passed) for the room life expires;
// - an address that names more wrong codes than allowed in a window is
//   refused until the window ends;
// - a message goes only to a seat of the sender's own room, into that
//   seat's mailbox, which the connection holding the seat (on whichever
//   instance) empties; a seat whose member is away keeps the last few.
// Each call answers through its callback, on the store's executor, once.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "net/lobby/lobby_wire.h"

namespace lobby {

// A seat in a room, as its connection holds it.
struct Seat {
  std::string code;
  net::lobby::Peer peer = net::lobby::Peer::Host;
  std::string token;
  std::string key;  // the host's key fingerprint
  bool resumed = false;
};

// A refusal of a request, as the one line the member gets.
struct Refused {
  std::string reason;
};

using SeatResult = std::variant<Seat, Refused>;
using SeatCallback = std::function<void(SeatResult)>;
// "" when the message was put in the mailbox, else the refusal.
using SendCallback = std::function<void(std::string)>;

// The connection side of a seat: what the store hands it.
class Mailbox {
 public:
  // A message for the member, as its JSON.
  virtual void deliver(std::string message) = 0;
  // The room is gone (closed by its host, or expired): `message` is the
  // last one, after which the connection ends. Also when the seat was taken
  // back by a newer connection.
  virtual void end(std::string message) = 0;

 protected:
  ~Mailbox() = default;
};

// How many wrong codes an address may name, in how many seconds.
struct GuessLimit {
  int count = 10;
  int seconds = 60;
};

struct StoreRules {
  int room_life_seconds = 600;
  GuessLimit guesses;
};

// The messages left for a seat whose member is away: the newest kept.
inline constexpr std::size_t kMailboxKeep = 64;

class RoomStore {
 public:
  virtual ~RoomStore() = default;

  // A new room with a fresh code; the caller holds its host seat.
  virtual void open(std::string key, SeatCallback done) = 0;
  // The room's guest seat, or a free spectator seat. `address` is what
  // wrong codes are counted by.
  virtual void join(std::string code, bool spectator, std::string address, SeatCallback done) = 0;
  // The seat that `token` belongs to, in room `code`.
  virtual void resume(std::string code, std::string token, std::string address,
                      SeatCallback done) = 0;

  // The connection holding `seat` takes its deliveries from now on,
  // starting with what waits in its mailbox; a connection that held it
  // before gets end(). The other members learn that it joined or is back.
  virtual void attach(const Seat& seat, Mailbox& mailbox) = 0;
  // The connection is lost: the seat stays, its mail waits; the others
  // learn that it is away. Nothing is delivered to `mailbox` after this.
  virtual void detach(const Seat& seat, Mailbox& mailbox) = 0;
  // The member gives the seat up; a host closes the room for everyone.
  // Nothing is delivered to `mailbox` after this.
  virtual void leave(const Seat& seat, Mailbox& mailbox) = 0;

  // `message` into the mailbox of `to` in the sender's room.
  virtual void send(const Seat& from, net::lobby::Peer to, std::string message,
                    SendCallback done) = 0;
};

// The text of a room's end, for its members.
std::string closed_by_host();
std::string expired(int room_life_seconds);
std::string taken_elsewhere();

// The refusals every store gives.
Refused no_room(const std::string& code);
Refused no_seat_to_resume(const std::string& code);
Refused seat_taken(bool spectator);
Refused too_many_wrong_codes(std::chrono::milliseconds left);
// What a send is refused with: the sender's room is gone, or the seat it
// names is free.
std::string room_gone();
std::string nobody_in(net::lobby::Peer seat);

// The address wrong codes are counted by: an IPv4 address, or an IPv6
// address's /64 (what one home or one phone network subscriber holds).
std::string guess_address(const std::string& address);

}  // namespace lobby

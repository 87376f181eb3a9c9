#include "lobby/memory_store.h"

#include <algorithm>
#include <boost/asio/post.hpp>

#include "lobby/secure_random.h"

namespace lobby {

using net::lobby::MemberState;
using net::lobby::Peer;

MemoryStore::SeatRecord* MemoryStore::Room::seat(Peer peer) {
  for (SeatRecord& record : seats) {
    if (record.peer == peer) return &record;
  }
  return nullptr;
}

MemoryStore::MemoryStore(boost::asio::any_io_executor executor, StoreRules rules)
    : executor_(std::move(executor)), rules_(rules), timer_(executor_) {
  schedule_sweep();
}

MemoryStore::~MemoryStore() {
  timer_.cancel();
}

void MemoryStore::answer(SeatCallback done, SeatResult result) {
  boost::asio::post(executor_, [done = std::move(done), result = std::move(result)]() mutable {
    done(std::move(result));
  });
}

void MemoryStore::open(std::string key, SeatCallback done) {
  std::string code = random_code();
  while (rooms_.contains(code)) code = random_code();
  Room& room = rooms_[code];
  room.key = key;
  room.used = Clock::now();
  room.seats.push_back({Peer::Host, random_token(), nullptr, {}});
  answer(std::move(done), Seat{code, Peer::Host, room.seats.front().token, key});
}

std::optional<Refused> MemoryStore::over_guesses(const std::string& address) {
  auto found = guesses_.find(address);
  if (found == guesses_.end() || found->second.count < rules_.guesses.count) return std::nullopt;
  const auto left =
      found->second.start + std::chrono::seconds(rules_.guesses.seconds) - Clock::now();
  if (left <= Clock::duration::zero()) {
    guesses_.erase(found);
    return std::nullopt;
  }
  return too_many_wrong_codes(std::chrono::ceil<std::chrono::milliseconds>(left));
}

void MemoryStore::count_guess(const std::string& address) {
  Guesses& guesses = guesses_[address];
  const auto now = Clock::now();
  if (guesses.count == 0 || now - guesses.start >= std::chrono::seconds(rules_.guesses.seconds)) {
    guesses = {now, 0};
  }
  ++guesses.count;
}

void MemoryStore::join(std::string code, bool spectator, std::string address, SeatCallback done) {
  if (auto refused = over_guesses(address)) return answer(std::move(done), std::move(*refused));
  auto found = rooms_.find(code);
  if (found == rooms_.end()) {
    count_guess(address);
    return answer(std::move(done), no_room(code));
  }
  Room& room = found->second;
  std::optional<Peer> seat;
  if (!spectator) {
    if (room.seat(Peer::Guest) == nullptr) seat = Peer::Guest;
  } else {
    for (std::size_t n = 1; n <= net::lobby::kMaxSpectators && !seat; ++n) {
      if (room.seat(net::lobby::spectator(n)) == nullptr) seat = net::lobby::spectator(n);
    }
  }
  if (!seat) {
    return answer(std::move(done), seat_taken(spectator));
  }
  SeatRecord& record = room.seats.emplace_back(SeatRecord{*seat, random_token(), nullptr, {}});
  room.used = Clock::now();
  answer(std::move(done), Seat{code, *seat, record.token, room.key});
}

void MemoryStore::resume(std::string code, std::string token, std::string address,
                         SeatCallback done) {
  if (auto refused = over_guesses(address)) return answer(std::move(done), std::move(*refused));
  auto found = rooms_.find(code);
  if (found != rooms_.end()) {
    Room& room = found->second;
    for (const SeatRecord& record : room.seats) {
      if (record.token == token) {
        room.used = Clock::now();
        return answer(std::move(done), Seat{code, record.peer, token, room.key, /*resumed=*/true});
      }
    }
  }
  count_guess(address);
  answer(std::move(done), no_seat_to_resume(code));
}

MemoryStore::Room* MemoryStore::held(const Seat& seat) {
  auto found = rooms_.find(seat.code);
  if (found == rooms_.end()) return nullptr;
  const SeatRecord* record = found->second.seat(seat.peer);
  if (record == nullptr || record->token != seat.token) return nullptr;
  return &found->second;
}

void MemoryStore::tell(Room& room, Peer to, std::string message) {
  SeatRecord* record = room.seat(to);
  if (record == nullptr) return;
  if (record->mailbox != nullptr) return record->mailbox->deliver(std::move(message));
  if (record->box.size() == kMailboxKeep) record->box.erase(record->box.begin());
  record->box.push_back(std::move(message));
}

void MemoryStore::tell_about(Room& room, Peer about, MemberState state) {
  const std::string message = net::lobby::encode_lobby_message(net::lobby::Member{about, state});
  if (about != Peer::Host) return tell(room, Peer::Host, message);
  // A delivery may not change the seats: each is told in turn.
  for (SeatRecord& record : room.seats) {
    if (record.peer != Peer::Host) tell(room, record.peer, message);
  }
}

void MemoryStore::attach(const Seat& seat, Mailbox& mailbox) {
  Room* room = held(seat);
  if (room == nullptr) return;
  SeatRecord& record = *room->seat(seat.peer);
  if (record.mailbox != nullptr && record.mailbox != &mailbox) {
    std::exchange(record.mailbox, nullptr)->end(taken_elsewhere());
  }
  record.mailbox = &mailbox;
  for (std::string& message : std::exchange(record.box, {})) mailbox.deliver(std::move(message));
  if (seat.peer != Peer::Host || seat.resumed) {
    tell_about(*room, seat.peer, seat.resumed ? MemberState::Back : MemberState::Joined);
  }
}

void MemoryStore::detach(const Seat& seat, Mailbox& mailbox) {
  Room* room = held(seat);
  if (room == nullptr || room->seat(seat.peer)->mailbox != &mailbox) return;
  room->seat(seat.peer)->mailbox = nullptr;
  tell_about(*room, seat.peer, MemberState::Away);
}

void MemoryStore::leave(const Seat& seat, Mailbox&) {
  Room* room = held(seat);
  if (room == nullptr) return;
  if (seat.peer == Peer::Host) return close(seat.code, closed_by_host());
  std::erase_if(room->seats, [&](const SeatRecord& record) { return record.peer == seat.peer; });
  room->used = Clock::now();
  tell_about(*room, seat.peer, MemberState::Left);
}

void MemoryStore::send(const Seat& from, Peer to, std::string message, SendCallback done) {
  std::string problem;
  Room* room = held(from);
  if (room == nullptr) {
    problem = room_gone();
  } else if (room->seat(to) == nullptr) {
    problem = nobody_in(to);
  } else {
    room->used = Clock::now();
    tell(*room, to, std::move(message));
  }
  boost::asio::post(executor_, [done = std::move(done), problem = std::move(problem)]() mutable {
    done(std::move(problem));
  });
}

void MemoryStore::close(const std::string& code, const std::string& message) {
  auto found = rooms_.find(code);
  if (found == rooms_.end()) return;
  Room room = std::move(found->second);
  rooms_.erase(found);
  for (SeatRecord& record : room.seats) {
    if (record.mailbox != nullptr) record.mailbox->end(message);
  }
}

void MemoryStore::sweep() {
  const auto now = Clock::now();
  const auto life = std::chrono::seconds(rules_.room_life_seconds);
  std::vector<std::string> ended;
  for (const auto& [code, room] : rooms_) {
    if (now - room.used >= life) ended.push_back(code);
  }
  for (const std::string& code : ended) close(code, expired(rules_.room_life_seconds));
  std::erase_if(guesses_, [&](const auto& entry) {
    return now - entry.second.start >= std::chrono::seconds(rules_.guesses.seconds);
  });
}

void MemoryStore::schedule_sweep() {
  // A tenth of the room life, so that a room ends within 10 % of it late.
  const auto period = std::clamp<std::chrono::milliseconds>(
      std::chrono::milliseconds(rules_.room_life_seconds * 100), std::chrono::milliseconds(100),
      std::chrono::milliseconds(1000));
  timer_.expires_after(period);
  timer_.async_wait([this](const boost::system::error_code& error) {
    if (error) return;
    sweep();
    schedule_sweep();
  });
}

}  // namespace lobby

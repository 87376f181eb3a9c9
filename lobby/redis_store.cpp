#include "lobby/redis_store.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <iostream>
#include <optional>

#include "lobby/redis_replies.h"
#include "lobby/redis_script.h"
#include "lobby/secure_random.h"

namespace lobby {

using net::lobby::MemberState;
using net::lobby::Peer;
namespace wire = net::lobby;

namespace {

constexpr auto kReplyTime = std::chrono::milliseconds(2000);
constexpr int kSweepLimit = 200;
constexpr const char* kChannelPrefix = "murgolax-lobby:instance:";

std::string member_line(Peer peer, MemberState state) {
  return wire::encode_lobby_message(wire::Member{peer, state});
}

Refused unreachable() {
  return {"the lobby cannot reach its room store: try again in a moment"};
}

std::string lost_line() {
  return wire::encode_lobby_message(
      wire::Error{"the lobby lost its room store: resume in a moment"});
}

void complain(const std::string& what) {
  std::cerr << "murgolax-lobby: " << what << std::endl;
}

}  // namespace

RedisStore::RedisStore(boost::asio::any_io_executor executor, StoreRules rules,
                       RedisAddress address, std::string password)
    : executor_(executor),
      rules_(rules),
      address_(address),
      instance_(random_token().substr(0, 16)),
      commands_(executor, address, password, kReplyTime),
      events_(executor, address, password, kReplyTime),
      retry_(executor),
      sweep_(executor) {
  commands_.on_lost([this](std::string reason) { went_down(reason); });
  events_.on_lost([this](std::string reason) { went_down(reason); });
}

RedisStore::~RedisStore() {
  retry_.cancel();
  sweep_.cancel();
}

void RedisStore::start(std::function<void()> ready,
                       std::function<void(const std::string&)> problem) {
  ready_ = std::move(ready);
  problem_ = std::move(problem);
  connect();
}

// Commands first, the lobby's functions loaded on them, then the
// subscription.
void RedisStore::connect() {
  commands_.connect([this](std::string problem) {
    if (!problem.empty()) return went_down(problem);
    commands_.command(
        {"FUNCTION", "LOAD", "REPLACE", std::string(kRedisLibrary)},
        [this](const redisReply* reply) {
          if (reply_text(reply) != kRedisLibraryName) {
            return went_down(
                reply != nullptr && reply->type == REDIS_REPLY_ERROR
                    ? "Redis (7 or later is needed) refused the lobby's functions: " +
                          std::string(reply->str, std::min<std::size_t>(reply->len, 120))
                    : "Redis did not take the lobby's functions");
          }
          events_.connect([this](std::string problem) {
            if (!problem.empty()) return went_down(problem);
            events_.subscribe(
                kChannelPrefix + instance_, [this](std::string_view event) { heard(event); },
                [this](std::string problem) {
                  if (!problem.empty()) return went_down(problem);
                  up_ = true;
                  schedule_sweep();
                  if (ready_) return std::exchange(ready_, nullptr)();
                  complain("Redis at " + redis_url(address_) + " is back");
                  last_problem_.clear();
                });
          });
        });
  });
}

void RedisStore::went_down(const std::string& reason) {
  if (retrying_) return;  // one loss, told once
  retrying_ = true;
  const std::string line = "Redis at " + redis_url(address_) + ": " + reason;
  if (std::exchange(up_, false)) {
    complain("lost " + line + "; trying again each second");
  } else if (line != last_problem_) {
    if (ready_ && problem_) problem_(line);
    if (!ready_) complain(line);
  }
  last_problem_ = line;
  sweep_.cancel();
  commands_.close();
  events_.close();
  // The members held here cannot be served: each is told, in one line, and
  // resumes (here or elsewhere) once Redis is back.
  auto held = std::exchange(held_, {});
  serials_.clear();
  for (auto& [serial, seat] : held) seat.mailbox->end(lost_line());
  retry_.expires_after(std::chrono::seconds(1));
  retry_.async_wait([this](boost::system::error_code error) {
    if (error) return;
    retrying_ = false;
    connect();
  });
}

void RedisStore::run(std::vector<std::string> words, RedisConnection::Reply done) {
  words.insert(words.begin(), {"FCALL", std::string(kRedisFunction), "0"});
  commands_.command(words, std::move(done));
}

void RedisStore::answer(SeatCallback done, SeatResult result) {
  boost::asio::post(executor_, [done = std::move(done), result = std::move(result)]() mutable {
    done(std::move(result));
  });
}

std::string RedisStore::holder(std::uint64_t serial) const {
  return instance_ + " " + std::to_string(serial);
}

void RedisStore::open(std::string key, SeatCallback done) {
  if (!up_) return answer(std::move(done), unreachable());
  open_try(std::move(key), std::move(done), 0);
}

void RedisStore::open_try(std::string key, SeatCallback done, int tries) {
  std::string code = random_code();
  std::string token = random_token();
  const auto life = std::to_string(static_cast<long long>(rules_.room_life_seconds) * 1000);
  run({"open", code, key, token, life, expired(rules_.room_life_seconds)},
      [this, key, code, token, tries, done = std::move(done)](const redisReply* reply) mutable {
        const auto opened = reply_integer(reply);
        if (!opened) return answer(std::move(done), unreachable());
        // A code in use: another, a few times (with 2^34 codes, twice is rare).
        if (*opened == 0 && tries < 8) return open_try(std::move(key), std::move(done), tries + 1);
        if (*opened != 1) return answer(std::move(done), unreachable());
        answer(std::move(done), Seat{code, Peer::Host, token, key});
      });
}

SeatResult RedisStore::seat_reply(const redisReply* reply, const std::string& code,
                                  const std::string& token, bool spectator, bool resumed) {
  if (auto seat = read_seat(reply, code, token, spectator, resumed)) return std::move(*seat);
  if (reply != nullptr) complain("a reply from Redis of an unexpected shape");
  return unreachable();
}

void RedisStore::join(std::string code, bool spectator, std::string address, SeatCallback done) {
  if (!up_) return answer(std::move(done), unreachable());
  std::string token = random_token();
  run({"join", code, spectator ? "1" : "0", address, std::to_string(rules_.guesses.count),
       std::to_string(static_cast<long long>(rules_.guesses.seconds) * 1000), token},
      [this, code, token, spectator, done = std::move(done)](const redisReply* reply) mutable {
        answer(std::move(done), seat_reply(reply, code, token, spectator, false));
      });
}

void RedisStore::resume(std::string code, std::string token, std::string address,
                        SeatCallback done) {
  if (!up_) return answer(std::move(done), unreachable());
  run({"resume", code, token, address, std::to_string(rules_.guesses.count),
       std::to_string(static_cast<long long>(rules_.guesses.seconds) * 1000)},
      [this, code, token, done = std::move(done)](const redisReply* reply) mutable {
        answer(std::move(done), seat_reply(reply, code, token, false, true));
      });
}

void RedisStore::attach(const Seat& seat, Mailbox& mailbox) {
  if (!up_) return mailbox.end(lost_line());
  const std::uint64_t serial = ++next_serial_;
  held_.emplace(serial, Held{&mailbox, seat});
  serials_[&mailbox] = serial;
  std::string others;
  if (seat.peer != Peer::Host || seat.resumed) {
    others = member_line(seat.peer, seat.resumed ? MemberState::Back : MemberState::Joined);
  }
  held_.at(serial).draining = true;  // the attach brings the mail that waited
  run({"attach", seat.code, std::to_string(index_of(seat.peer)), seat.token, holder(serial), others,
       taken_elsewhere()},
      [this, serial](const redisReply* reply) { take_mail(serial, reply); });
}

void RedisStore::take_mail(std::uint64_t serial, const redisReply* reply) {
  auto found = held_.find(serial);
  if (found == held_.end()) return;
  found->second.draining = false;
  if (reply == nullptr) return;  // the loss ends the connection
  const auto mail = read_mail(reply);
  if (!mail) return complain("a reply from Redis of an unexpected shape");
  if (mail->gone) {
    // The room closed (or the seat moved on) before it was attached here.
    Mailbox* mailbox = found->second.mailbox;
    forget(serial);
    return mailbox->end(wire::encode_lobby_message(wire::Closed{"The room is gone."}));
  }
  if (mail->dropped != 0) complain("messages in a mailbox in Redis that are no lobby messages");
  for (std::string_view message : mail->messages) {
    found->second.mailbox->deliver(std::string(message));
    // A delivery may end the connection (its queue full): it is forgotten.
    found = held_.find(serial);
    if (found == held_.end()) return;
  }
  if (std::exchange(found->second.again, false)) drain(serial);
}

void RedisStore::drain(std::uint64_t serial) {
  auto found = held_.find(serial);
  if (found == held_.end()) return;
  Held& held = found->second;
  if (held.draining) {
    held.again = true;
    return;
  }
  held.draining = true;
  run({"drain", held.seat.code, std::to_string(index_of(held.seat.peer)), holder(serial)},
      [this, serial](const redisReply* reply) { take_mail(serial, reply); });
}

void RedisStore::heard(std::string_view text) {
  const auto event = read_event(text);
  if (!event) return;  // nothing the lobby's function sends
  if (const auto* wake = std::get_if<Wake>(&*event)) {
    auto found = held_.find(wake->serial);
    // Only the seat that connection holds (it may have gone meanwhile).
    if (found == held_.end() || found->second.seat.code != wake->code ||
        index_of(found->second.seat.peer) != wake->seat)
      return;
    return drain(wake->serial);
  }
  const auto& ending = std::get<Ending>(*event);
  auto found = held_.find(ending.serial);
  if (found == held_.end()) return;
  Mailbox* mailbox = found->second.mailbox;
  forget(ending.serial);
  mailbox->end(ending.message);
}

void RedisStore::forget(std::uint64_t serial) {
  auto found = held_.find(serial);
  if (found == held_.end()) return;
  serials_.erase(found->second.mailbox);
  held_.erase(found);
}

void RedisStore::detach(const Seat& seat, Mailbox& mailbox) {
  auto found = serials_.find(&mailbox);
  if (found == serials_.end()) return;
  const std::uint64_t serial = found->second;
  forget(serial);
  if (!up_) return;
  run({"detach", seat.code, std::to_string(index_of(seat.peer)), holder(serial),
       member_line(seat.peer, MemberState::Away)},
      [](const redisReply*) {});
}

void RedisStore::leave(const Seat& seat, Mailbox& mailbox) {
  if (auto found = serials_.find(&mailbox); found != serials_.end()) forget(found->second);
  if (!up_) return;
  run({"leave", seat.code, std::to_string(index_of(seat.peer)), seat.token,
       member_line(seat.peer, MemberState::Left), closed_by_host()},
      [](const redisReply*) {});
}

void RedisStore::send(const Seat& from, Peer to, std::string message, SendCallback done) {
  auto reply_later = [this, done](std::string problem) {
    boost::asio::post(executor_, [done, problem = std::move(problem)] { done(problem); });
  };
  if (!up_) return reply_later(unreachable().reason);
  run({"send", from.code, std::to_string(index_of(from.peer)), from.token,
       std::to_string(index_of(to)), std::move(message), member_line(to, MemberState::Away)},
      [reply_later, to](const redisReply* reply) {
        const auto status = reply_integer(reply);
        if (status == 0) return reply_later("");
        if (status == 1) return reply_later(room_gone());
        if (status == 2) return reply_later(nobody_in(to));
        reply_later(unreachable().reason);
      });
}

void RedisStore::sweep() {
  if (!up_) return;
  run({"sweep", std::to_string(kSweepLimit)}, [this](const redisReply* reply) {
    const auto due = reply_integer(reply);
    if (!due) return;                         // a loss is handled as such
    if (*due >= kSweepLimit) return sweep();  // more are due
    schedule_sweep();
  });
}

void RedisStore::schedule_sweep() {
  // As often as the memory store sweeps: a room ends within 10 % of its
  // life late (at most a second).
  const auto period = std::clamp<std::chrono::milliseconds>(
      std::chrono::milliseconds(rules_.room_life_seconds * 100), std::chrono::milliseconds(100),
      std::chrono::milliseconds(1000));
  sweep_.expires_after(period);
  sweep_.async_wait([this](boost::system::error_code error) {
    if (!error) sweep();
  });
}

}  // namespace lobby

#pragma once
// Rooms in Redis, shared by any number of lobby instances: a host on one,
// its guest on another. The rules are RoomStore's, each change made by one
// call of the lobby's function in Redis (redis_script.h), so that seats and wrong codes
// are counted atomically across instances. A message goes into its seat's
// mailbox in Redis, and the instance holding that seat is woken on its own
// channel to take it; an instance keeps nothing but its own connections, so
// one that dies loses only those, and its members resume on another.
//
// While Redis cannot be reached every request is refused with one line;
// the members held here are told in one line and let go, to resume once it
// is back. The store tries again every second.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "lobby/redis_address.h"
#include "lobby/redis_connection.h"
#include "lobby/room_store.h"

namespace lobby {

class RedisStore final : public RoomStore {
 public:
  RedisStore(boost::asio::any_io_executor executor, StoreRules rules, RedisAddress address,
             std::string password);
  ~RedisStore() override;

  // Connects: `problem` for each failed try (the store tries again each
  // second), `ready` once, when it first works.
  void start(std::function<void()> ready, std::function<void(const std::string&)> problem);

  void open(std::string key, SeatCallback done) override;
  void join(std::string code, bool spectator, std::string address, SeatCallback done) override;
  void resume(std::string code, std::string token, std::string address, SeatCallback done) override;
  void attach(const Seat& seat, Mailbox& mailbox) override;
  void detach(const Seat& seat, Mailbox& mailbox) override;
  void leave(const Seat& seat, Mailbox& mailbox) override;
  void send(const Seat& from, net::lobby::Peer to, std::string message, SendCallback done) override;

 private:
  // A seat held by one of this instance's connections.
  struct Held {
    Mailbox* mailbox;
    Seat seat;
    bool draining = false;  // a drain is on its way
    bool again = false;     // woken meanwhile: drain once more
  };

  void connect();
  void went_down(const std::string& reason);
  void run(std::vector<std::string> words, RedisConnection::Reply done);
  void open_try(std::string key, SeatCallback done, int tries);
  void answer(SeatCallback done, SeatResult result);
  SeatResult seat_reply(const redisReply* reply, const std::string& code, const std::string& token,
                        bool spectator, bool resumed);
  void heard(std::string_view event);
  void drain(std::uint64_t serial);
  void take_mail(std::uint64_t serial, const redisReply* reply);
  void forget(std::uint64_t serial);
  std::string holder(std::uint64_t serial) const;
  void sweep();
  void schedule_sweep();

  boost::asio::any_io_executor executor_;
  StoreRules rules_;
  RedisAddress address_;
  std::string instance_;  // this instance's name in Redis, random
  RedisConnection commands_;
  RedisConnection events_;  // subscribed to this instance's channel
  boost::asio::steady_timer retry_;
  boost::asio::steady_timer sweep_;
  bool up_ = false;
  bool retrying_ = false;
  std::string last_problem_;
  std::function<void()> ready_;
  std::function<void(const std::string&)> problem_;
  std::uint64_t next_serial_ = 0;
  std::unordered_map<std::uint64_t, Held> held_;
  std::unordered_map<const Mailbox*, std::uint64_t> serials_;
};

}  // namespace lobby

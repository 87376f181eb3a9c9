#pragma once
// Rooms in this process's memory: the lobby alone, with nothing else to
// start. The rules are RoomStore's; a sweep a few times a second ends the
// rooms unused for the room life and forgets old wrong codes.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "lobby/room_store.h"

namespace lobby {

class MemoryStore final : public RoomStore {
 public:
  MemoryStore(boost::asio::any_io_executor executor, StoreRules rules);
  ~MemoryStore() override;

  void open(std::string key, SeatCallback done) override;
  void join(std::string code, bool spectator, std::string address, SeatCallback done) override;
  void resume(std::string code, std::string token, std::string address, SeatCallback done) override;
  void attach(const Seat& seat, Mailbox& mailbox) override;
  void detach(const Seat& seat, Mailbox& mailbox) override;
  void leave(const Seat& seat, Mailbox& mailbox) override;
  void send(const Seat& from, net::lobby::Peer to, std::string message, SendCallback done) override;

  std::size_t rooms() const { return rooms_.size(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct SeatRecord {
    net::lobby::Peer peer;
    std::string token;
    Mailbox* mailbox = nullptr;
    std::vector<std::string> box;
  };
  // Only the seats taken are kept: most rooms have one or two.
  struct Room {
    std::string key;
    std::vector<SeatRecord> seats;
    Clock::time_point used;
    SeatRecord* seat(net::lobby::Peer peer);
  };
  struct Guesses {
    Clock::time_point start;
    int count = 0;
  };

  void answer(SeatCallback done, SeatResult result);
  // The refusal while `address` is over its wrong codes, else nothing.
  std::optional<Refused> over_guesses(const std::string& address);
  void count_guess(const std::string& address);
  Room* held(const Seat& seat);
  void tell(Room& room, net::lobby::Peer to, std::string message);
  void tell_about(Room& room, net::lobby::Peer about, net::lobby::MemberState state);
  void close(const std::string& code, const std::string& message);
  void sweep();
  void schedule_sweep();

  boost::asio::any_io_executor executor_;
  StoreRules rules_;
  boost::asio::steady_timer timer_;
  std::unordered_map<std::string, Room> rooms_;
  std::unordered_map<std::string, Guesses> guesses_;
};

}  // namespace lobby

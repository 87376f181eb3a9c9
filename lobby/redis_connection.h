#pragma once
// One connection to Redis on the lobby's event loop: hiredis's asynchronous
// API, its socket watched by Asio through the adapter hooks hiredis gives
// an event library (addRead, delRead, addWrite, delWrite, cleanup), so that
// nothing waits on the loop's thread. A host name is resolved by Asio's
// resolver, as hiredis would block in getaddrinfo.
//
// A connection is lost when its socket fails or closes, and when a reply
// does not come within the reply time (a Redis that stopped answering):
// every command still waiting then gets a null reply, once, and the lost
// handler is told why. A connection is used again by connect().

#include <hiredis/async.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/redis_address.h"

namespace lobby {

class RedisConnection {
 public:
  // A reply, or nullptr when the connection was lost before it came.
  using Reply = std::function<void(const redisReply*)>;
  // "" when it worked, else the problem (one line).
  using Done = std::function<void(std::string)>;

  RedisConnection(boost::asio::any_io_executor executor, RedisAddress address, std::string password,
                  std::chrono::milliseconds reply_time);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Connects (and authenticates and selects the database): `done` once.
  void connect(Done done);
  // Once for each loss of a connection that connect() made (not after close()).
  void on_lost(Done lost) { lost_ = std::move(lost); }

  // A command, its words sent as they are (binary-safe).
  void command(const std::vector<std::string>& words, Reply done);
  // Makes this a subscriber's connection: `message` for each message
  // published on `channel`, `done` once subscribed.
  void subscribe(const std::string& channel, std::function<void(std::string_view)> message,
                 Done done);
  // Ends the connection: waiting commands get null replies; not a loss.
  void close();

 private:
  struct Watch;
  struct Pending;
  static void on_connect(const redisAsyncContext* context, int status);
  static void on_disconnect(const redisAsyncContext* context, int status);
  static void on_reply(redisAsyncContext* context, void* reply, void* data);
  static void on_message(redisAsyncContext* context, void* reply, void* data);

  void start(redisAsyncContext* context);
  void ready(std::string problem);
  void watch_replies();
  // Frees the context; `reason` non-empty: a loss, told to the lost handler.
  void drop(const std::string& reason);
  void fail_later(Reply done);

  boost::asio::any_io_executor executor_;
  RedisAddress address_;
  std::string password_;
  std::chrono::milliseconds reply_time_;
  boost::asio::ip::tcp::resolver resolver_;
  boost::asio::steady_timer watchdog_;
  redisAsyncContext* context_ = nullptr;
  std::shared_ptr<Watch> watch_;
  bool ready_ = false;
  Done connecting_;      // while connect() has not answered
  std::string failure_;  // why the last connection attempt failed
  Done lost_;
  Done subscribed_;
  std::function<void(std::string_view)> message_;
  std::deque<std::chrono::steady_clock::time_point> waiting_;  // sent, not answered
};

}  // namespace lobby

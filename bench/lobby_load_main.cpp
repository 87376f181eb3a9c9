// murgolax-lobby-load: simulated members for the lobby's benchmark
// (bench/lobby_load.sh). Each room is a host and a guest, two WebSockets on
// Beast's client, many to a thread: the host opens the room, the guest joins
// by its code, they trade a hello, an offer and an answer and two
// candidates each way (with the end of candidates), and leave. It prints the
// time from a join to both sides holding each other's description, or the
// memory that idle rooms take in the processes it is told to watch.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/percentile.h"
#include "cli/command_line.h"
#include "cli/finish.h"
#include "net/lobby/lobby_wire.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace wire = net::lobby;
using Clock = std::chrono::steady_clock;

struct LoadOptions {
  int port = 0;
  int guest_port = 0;  // 0: the host's
  int rooms = 5000;
  int concurrency = 200;  // rooms under way at once
  int threads = 2;
  bool idle = false;
  int seconds = 120;
  std::vector<int> watch;  // pids
};

cli::Problem set_number(int& field, const char* value, long long low, long long high) {
  const auto number = cli::parse_whole(value, low, high);
  if (!number)
    return "'" + std::string(value) + "': give " + std::to_string(low) + " to " +
           std::to_string(high);
  field = static_cast<int>(*number);
  return {};
}

const cli::OptionRow<LoadOptions> kRows[] = {
    {"port", cli::Value::Required, "PORT", "the lobby the hosts use (on 127.0.0.1)",
     [](LoadOptions& o, const char* v) { return set_number(o.port, v, 1, 65535); }},
    {"guest-port", cli::Value::Required, "PORT",
     "the lobby the guests use (default: the hosts'; another\ninstance sharing its Redis)",
     [](LoadOptions& o, const char* v) { return set_number(o.guest_port, v, 1, 65535); }},
    {"rooms", cli::Value::Required, "N", "rooms in all (default 5000)",
     [](LoadOptions& o, const char* v) { return set_number(o.rooms, v, 1, 100000); }},
    {"concurrency", cli::Value::Required, "N", "rooms under way at once (default 200)",
     [](LoadOptions& o, const char* v) { return set_number(o.concurrency, v, 1, 20000); }},
    {"threads", cli::Value::Required, "N", "client threads (default 2)",
     [](LoadOptions& o, const char* v) { return set_number(o.threads, v, 1, 64); }},
    {"idle", cli::Value::None, "",
     "measure idle rooms instead: open all the rooms, then\njoin each and trade the set-up, "
     "and hold them; the\nwatched processes' memory is read at each step",
     cli::set_flag<LoadOptions, &LoadOptions::idle>},
    {"seconds", cli::Value::Required, "N", "give up after N seconds (default 120)",
     [](LoadOptions& o, const char* v) { return set_number(o.seconds, v, 1, 3600); }},
    {"watch", cli::Value::Required, "PID[,PID]", "with --idle, processes whose memory to report",
     [](LoadOptions& o, const char* v) -> cli::Problem {
       std::stringstream list(v);
       std::string word;
       while (std::getline(list, word, ',')) {
         const auto pid = cli::parse_whole(word, 1, 1 << 30);
         if (!pid) return "'" + word + "' is not a process id";
         o.watch.push_back(static_cast<int>(*pid));
       }
       return {};
     }},
};

cli::Problem check(const LoadOptions& o) {
  return o.port == 0 ? "option '--port' is needed" : "";
}

constexpr cli::CommandLine<LoadOptions> kCommandLine{
    {"murgolax-lobby-load", "1",
     "Usage: murgolax-lobby-load --port=PORT [OPTION]...\n"
     "Simulated members for murgolax-lobby on loopback: rooms opened, joined,\n"
     "set up and closed, bounded in count and time.\n",
     "\nPrints one line of figures: the rooms done and failed, and the time from\n"
     "a join to both sides holding each other's description (p50, p99, max);\n"
     "with --idle, each watched process's resident memory before, with the\n"
     "rooms open and with them joined, and the difference per room. Exit\n"
     "status 1 when a room failed or the time ran out.\n"},
    kRows,
    check};

// A watched process's resident memory (VmRSS).
long rss_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

// One member's WebSocket; messages come to `heard`, the end to `ended`.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::io_context& io, int port) : socket_(io), port_(port) {}
  std::function<void(const wire::LobbyMessage&)> heard;
  std::function<void(std::string)> ended;

  void start(std::function<void()> open) {
    auto self = shared_from_this();
    const asio::ip::tcp::endpoint lobby(asio::ip::make_address("127.0.0.1"),
                                        static_cast<unsigned short>(port_));
    beast::get_lowest_layer(socket_).async_connect(lobby, [self, open](beast::error_code error) {
      if (error) return self->end("connect: " + error.message());
      beast::get_lowest_layer(self->socket_).socket().set_option(asio::ip::tcp::no_delay(true));
      self->socket_.set_option(
          websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(beast::http::field::sec_websocket_protocol, std::string(wire::kProtocol));
          }));
      self->socket_.async_handshake("127.0.0.1:" + std::to_string(self->port_),
                                    std::string(wire::kPath),
                                    [self, open](beast::error_code error) {
                                      if (error) return self->end("handshake: " + error.message());
                                      self->read();
                                      open();
                                    });
    });
  }

  void send(const wire::MemberMessage& message) {
    queue_.push_back(wire::encode_member_message(message));
    if (queue_.size() == 1) flush();
  }

  void close() {
    done_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(socket_).socket().close(ignored);
  }

 private:
  void read() {
    socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->end("read: " + error.message());
      const auto data = self->buffer_.cdata();
      auto parsed = wire::parse_lobby_message(
          std::string_view(static_cast<const char*>(data.data()), data.size()));
      self->buffer_.consume(self->buffer_.size());
      if (auto* refusal = std::get_if<wire::Refusal>(&parsed)) {
        return self->end("unparsed: " + refusal->reason);
      }
      if (self->heard) self->heard(std::get<wire::LobbyMessage>(parsed));
      if (!self->done_) self->read();
    });
  }

  void flush() {
    socket_.text(true);
    socket_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) return self->end("write: " + error.message());
                          self->queue_.pop_front();
                          if (!self->queue_.empty()) self->flush();
                        });
  }

  void end(std::string why) {
    if (std::exchange(done_, true)) return;
    if (ended) ended(std::move(why));
  }

  websocket::stream<beast::tcp_stream> socket_;
  int port_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  bool done_ = false;
};

const std::string kOffer = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
const std::string kAnswer = "v=0\r\no=- 2 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
const char* const kCandidates[] = {"candidate:1 1 udp 2130706431 127.0.0.1 5000 typ host",
                                   "candidate:2 1 udp 1694498815 192.0.2.1 5000 typ srflx", ""};

void send_candidates(Connection& connection, wire::Peer to) {
  for (const char* candidate : kCandidates) {
    connection.send(wire::Signal{wire::SignalKind::Candidate, to, candidate, "0"});
  }
}

// What one thread's rooms add up to.
struct Tally {
  std::vector<double> latencies_ms;
  int failed = 0;
  std::string first_failure;
};

// One room, from the host's "host" to both members' "closed" (with --idle:
// to both holding the whole set-up).
class Room : public std::enable_shared_from_this<Room> {
 public:
  Room(asio::io_context& io, const LoadOptions& options, Tally& tally,
       std::function<void()> finished)
      : io_(io), options_(options), tally_(tally), finished_(std::move(finished)) {}

  void open(std::function<void()> opened) {
    opened_ = std::move(opened);
    host_ = std::make_shared<Connection>(io_, options_.port);
    auto self = shared_from_this();
    host_->heard = [self](const wire::LobbyMessage& message) { self->host_heard(message); };
    host_->ended = [self](std::string why) {
      if (!self->host_done_) self->fail("host " + why);  // after "closed", the end is due
    };
    host_->start([self] { self->host_->send(wire::Host{}); });
  }

  void join() {
    guest_ = std::make_shared<Connection>(
        io_, options_.guest_port != 0 ? options_.guest_port : options_.port);
    auto self = shared_from_this();
    guest_->heard = [self](const wire::LobbyMessage& message) { self->guest_heard(message); };
    guest_->ended = [self](std::string why) {
      if (!self->guest_done_) self->fail("guest " + why);
    };
    guest_->start([self] {
      self->joined_at_ = Clock::now();
      self->guest_->send(wire::Join{self->code_});
    });
  }

  void close() {
    if (host_) host_->close();
    if (guest_) guest_->close();
  }

 private:
  void host_heard(const wire::LobbyMessage& message) {
    if (auto* welcome = std::get_if<wire::Welcome>(&message)) {
      code_ = welcome->code;
      if (opened_) std::exchange(opened_, nullptr)();
      return;
    }
    if (auto* member = std::get_if<wire::Member>(&message)) {
      if (member->state == wire::MemberState::Joined) {
        host_->send(wire::Signal{wire::SignalKind::Hello, wire::Peer::Guest, "murgolax 1", ""});
        host_->send(wire::Signal{wire::SignalKind::Offer, wire::Peer::Guest, kOffer, ""});
      }
      if (member->state == wire::MemberState::Left) guest_left_ = true;
      return step();
    }
    if (auto* signal = std::get_if<wire::Signal>(&message)) {
      if (signal->kind == wire::SignalKind::Answer) {
        // The guest had the offer before it answered: both hold both now.
        tally_.latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - joined_at_).count());
        send_candidates(*host_, wire::Peer::Guest);
      }
      if (signal->kind == wire::SignalKind::Candidate) ++host_candidates_;
      return step();
    }
    if (std::holds_alternative<wire::Closed>(message)) {
      host_done_ = true;
      return step();
    }
    fail("host got " + std::get<wire::Error>(message).error);
  }

  void guest_heard(const wire::LobbyMessage& message) {
    if (std::holds_alternative<wire::Welcome>(message)) return;
    if (auto* signal = std::get_if<wire::Signal>(&message)) {
      if (signal->kind == wire::SignalKind::Offer) {
        guest_->send(wire::Signal{wire::SignalKind::Hello, wire::Peer::Host, "murgolax 1", ""});
        guest_->send(wire::Signal{wire::SignalKind::Answer, wire::Peer::Host, kAnswer, ""});
        send_candidates(*guest_, wire::Peer::Host);
      }
      if (signal->kind == wire::SignalKind::Candidate) ++guest_candidates_;
      return step();
    }
    if (std::holds_alternative<wire::Closed>(message)) {
      guest_done_ = true;
      return step();
    }
    if (auto* error = std::get_if<wire::Error>(&message)) return fail("guest got " + error->error);
    fail("guest got an unexpected message");
  }

  void step() {
    if (failed_ || over_) return;
    const bool guest_set = guest_candidates_ == 3;
    const bool host_set = host_candidates_ == 3;
    if (options_.idle) {
      if (guest_set && host_set) finish();
      return;
    }
    if (guest_set && !guest_leaving_) {
      guest_leaving_ = true;
      guest_->send(wire::Leave{});
    }
    if (host_set && guest_left_ && !host_leaving_) {
      host_leaving_ = true;
      host_->send(wire::Leave{});
    }
    if (host_done_ && guest_done_) finish();
  }

  void finish() {
    over_ = true;
    if (!options_.idle) close();
    finished_();
  }

  void fail(const std::string& why) {
    if (failed_ || over_ || (host_done_ && guest_done_)) return;
    failed_ = true;
    if (tally_.failed++ == 0) tally_.first_failure = why;
    close();
    finished_();
  }

  asio::io_context& io_;
  const LoadOptions& options_;
  Tally& tally_;
  std::function<void()> finished_;
  std::function<void()> opened_;
  std::shared_ptr<Connection> host_, guest_;
  std::string code_;
  Clock::time_point joined_at_;
  int host_candidates_ = 0, guest_candidates_ = 0;
  bool guest_left_ = false, guest_leaving_ = false, host_leaving_ = false;
  bool host_done_ = false, guest_done_ = false, failed_ = false, over_ = false;
};

// Full cycles: each thread keeps its share of the concurrency busy until
// the rooms run out or the time does.
int run_cycles(const LoadOptions& options) {
  std::atomic<int> next{0};
  std::vector<Tally> tallies(static_cast<std::size_t>(options.threads));
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(options.seconds);
  std::vector<std::thread> threads;
  std::atomic<int> unfinished{0};
  for (int t = 0; t < options.threads; ++t) {
    threads.emplace_back([&, t] {
      asio::io_context io(1);
      Tally& tally = tallies[static_cast<std::size_t>(t)];
      std::vector<std::shared_ptr<Room>> open;
      asio::steady_timer limit(io, deadline);
      int active = 0;
      std::function<void()> begin = [&] {
        if (next.fetch_add(1) >= options.rooms) {
          if (active == 0) limit.cancel();  // this thread's share is done
          return;
        }
        ++active;
        auto room = std::make_shared<Room>(io, options, tally, [&] {
          --active;
          asio::post(io, begin);
        });
        open.push_back(room);
        room->open([room] { room->join(); });
      };
      const int share = options.concurrency / options.threads +
                        (t < options.concurrency % options.threads ? 1 : 0);
      for (int i = 0; i < share; ++i) begin();
      limit.async_wait([&](beast::error_code error) {
        if (!error) unfinished += 1;
        io.stop();
      });
      io.run();
      for (auto& room : open) room->close();
    });
  }
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Tally all;
  for (auto& tally : tallies) {
    all.latencies_ms.insert(all.latencies_ms.end(), tally.latencies_ms.begin(),
                            tally.latencies_ms.end());
    all.failed += tally.failed;
    if (all.first_failure.empty()) all.first_failure = tally.first_failure;
  }
  const int done = static_cast<int>(all.latencies_ms.size());
  std::printf(
      "rooms=%d answered=%d failed=%d seconds=%.2f join_to_answers_ms: p50=%.2f p99=%.2f "
      "max=%.2f\n",
      options.rooms, done, all.failed, seconds, bench::percentile(all.latencies_ms, 0.5),
      bench::percentile(all.latencies_ms, 0.99), bench::percentile(all.latencies_ms, 1.0));
  if (!all.first_failure.empty()) std::printf("first failure: %s\n", all.first_failure.c_str());
  return all.failed == 0 && done == options.rooms && unfinished == 0 ? 0 : 1;
}

// Idle rooms, on one thread: all opened, then all joined and set up, and
// the watched processes' memory read before, between and after.
int run_idle(const LoadOptions& options) {
  asio::io_context io(1);
  Tally tally;
  std::vector<std::shared_ptr<Room>> rooms;
  std::vector<long> before, opened, joined;
  for (int pid : options.watch) before.push_back(rss_kib(pid));
  int pending = 0;
  std::size_t started = 0;
  bool joining = false;
  asio::steady_timer limit(io, Clock::now() + std::chrono::seconds(options.seconds));
  limit.async_wait([&](beast::error_code) { io.stop(); });
  // The rooms go in batches of the concurrency, so that the lobby is not
  // handed every connection at once.
  std::function<void()> more = [&] {
    while (pending < options.concurrency && started < static_cast<std::size_t>(options.rooms)) {
      ++pending;
      auto done = [&] {
        --pending;
        more();
      };
      if (!joining) {
        auto room = std::make_shared<Room>(io, options, tally, done);
        rooms.push_back(room);
        room->open(done);
      } else {
        rooms[started]->join();
      }
      ++started;
    }
    if (pending > 0 || started < static_cast<std::size_t>(options.rooms)) return;
    if (!joining) {
      for (int pid : options.watch) opened.push_back(rss_kib(pid));
      joining = true;
      started = 0;
      return more();
    }
    for (int pid : options.watch) joined.push_back(rss_kib(pid));
    io.stop();
  };
  // Rooms tell `done` when opened and when set up; the Room's own finish
  // also counts, so each phase waits for every room.
  more();
  io.run();
  for (auto& room : rooms) room->close();
  const bool complete = joined.size() == options.watch.size() && tally.failed == 0;
  std::printf("idle rooms=%d failed=%d complete=%s\n", options.rooms, tally.failed,
              complete ? "yes" : "no");
  for (std::size_t i = 0; i < options.watch.size() && complete; ++i) {
    const double n = options.rooms;
    std::printf(
        "pid=%d rss_kib_before=%ld opened=%ld joined=%ld bytes_per_room: opened=%.0f "
        "joined=%.0f\n",
        options.watch[i], before[i], opened[i], joined[i],
        static_cast<double>(opened[i] - before[i]) * 1024 / n,
        static_cast<double>(joined[i] - before[i]) * 1024 / n);
  }
  if (!tally.first_failure.empty()) std::printf("first failure: %s\n", tally.first_failure.c_str());
  return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = kCommandLine.parse(argc, argv);
  if (const auto* finish = std::get_if<cli::Finish>(&parsed)) {
    return cli::finish(*finish, kCommandLine.text.program);
  }
  const auto& options = std::get<LoadOptions>(parsed);
  return options.idle ? run_idle(options) : run_cycles(options);
}

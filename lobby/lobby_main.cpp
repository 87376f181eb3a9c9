// murgolax-lobby: the server that introduces players (see lobby_options.h
// for its command line, docs/lobby.md for how to run it).
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "cli/finish.h"
#include "lobby/lobby_context.h"
#include "lobby/lobby_options.h"
#include "lobby/lobby_server.h"
#include "lobby/memory_store.h"
#include "lobby/redis_store.h"

int main(int argc, char** argv) {
  auto parsed = lobby::parse_lobby_options(argc, argv);
  if (const auto* finish = std::get_if<cli::Finish>(&parsed)) {
    return cli::finish(*finish, lobby::kProgram);
  }
  const auto& options = std::get<lobby::LobbyOptions>(parsed);
  auto secret = lobby::turn_secret(options);
  if (const auto* finish = std::get_if<cli::Finish>(&secret)) {
    return cli::finish(*finish, lobby::kProgram);
  }

  // The context outlives the event loop, whose destruction ends the
  // connections still open, and they leave their counts in it.
  lobby::LobbyContext context;
  boost::asio::io_context io(1);
  lobby::StoreRules rules{options.room_life, {options.guess_count, options.guess_seconds}};
  std::unique_ptr<lobby::RoomStore> store;
  lobby::RedisStore* shared = nullptr;
  if (options.redis) {
    const char* password = std::getenv(lobby::kRedisPasswordVariable);
    auto redis = std::make_unique<lobby::RedisStore>(io.get_executor(), rules, *options.redis,
                                                     password != nullptr ? password : "");
    shared = redis.get();
    store = std::move(redis);
  } else {
    store = std::make_unique<lobby::MemoryStore>(io.get_executor(), rules);
  }

  context.store = store.get();
  context.ice = {options.stun, options.turn, std::get<std::string>(secret), options.turn_lifetime};
  context.url = options.url;
  context.page = options.page;
  context.max_connections = options.max_connections;
  context.max_per_address = options.max_per_address;

  // An address the command line has checked.
  const auto address = boost::asio::ip::make_address(options.bind);
  std::unique_ptr<lobby::LobbyServer> server;
  int status = 0;
  auto serve = [&] {
    try {
      server = std::make_unique<lobby::LobbyServer>(
          io, boost::asio::ip::tcp::endpoint(address, static_cast<unsigned short>(options.port)),
          context);
    } catch (const boost::system::system_error& failure) {
      std::cerr << "murgolax-lobby: cannot listen on port " << options.port << ": "
                << failure.code().message() << "\n";
      status = 1;
      return io.stop();
    }
    // The one line a script waits for: where the lobby serves.
    const auto endpoint = server->endpoint();
    std::cout << "murgolax-lobby: serving on port " << endpoint.port() << " (rooms "
              << (options.redis ? "in Redis at " + lobby::redis_url(*options.redis)
                                : std::string("in memory"))
              << ")" << std::endl;
  };
  if (shared != nullptr) {
    // Members are taken once the store works, not before.
    shared->start(serve, [](const std::string& problem) {
      std::cerr << "murgolax-lobby: waiting for " << problem << std::endl;
    });
  } else {
    serve();
  }

  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) {
    if (server) server->stop();
    io.stop();
  });
  io.run();
  return status;
}

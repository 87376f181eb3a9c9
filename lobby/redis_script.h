#pragma once
// The one Lua script through which every instance changes rooms in Redis,
// so that each change (a seat taken, a wrong code counted, a message put in
// a mailbox and its holder woken) is atomic. Its first argument names the
// operation; redis_store.cpp calls each and checks what it returns.
//
// Keys, all under "murgolax-lobby:":
//   room:CODE      hash: key (the host's), life (ms), gone (the message of
//                  its expiry), tN (seat N's token), hN (the connection
//                  holding seat N: "INSTANCE SERIAL")
//   box:CODE:N     list: seat N's mailbox, the newest kMailboxKeep
//   expiry         sorted set: each room's code by the time (Redis's clock,
//                  ms) it expires; a room's keys also expire a minute later,
//                  for when no instance is left to sweep
//   guess:ADDRESS  the wrong codes counted for an address in its window
// and the channel instance:INSTANCE, on which an instance hears
//   "w SERIAL CODE N"  seat N of CODE has mail for connection SERIAL
//   "e SERIAL MESSAGE" connection SERIAL ends with MESSAGE
// A single Redis server (or a primary and its replicas): the script names
// keys that it does not declare, which Redis Cluster does not allow.

#include <string_view>

namespace lobby {

extern const std::string_view kRedisScript;

}  // namespace lobby

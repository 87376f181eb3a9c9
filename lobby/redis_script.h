#pragma once
// The Lua library through which every instance changes rooms in Redis (a
// Redis 7 function library, loaded once per connection, so that a call
// does not run the whole script again): each change (a seat taken, a wrong
// code counted, a message put in a mailbox and its holder woken) is one
// call of its function kRedisFunction, and atomic. The call's first argument
// names the operation; redis_store.cpp calls each and checks what it
// returns.
//
// Keys, all under "murgolax-lobby:":
//   room:CODE      hash: key (the host's), life (ms), used (when last used,
//                  Redis's clock in ms), gone (the message of its expiry),
//                  tN (seat N's token), hN (the connection holding seat N:
//                  "INSTANCE SERIAL")
//   box:CODE:N     list: seat N's mailbox, the newest kMailboxKeep
//   expiry         sorted set: each room's code by the time it expires if
//                  unused since it was last armed; the sweep closes it then,
//                  or arms it again from `used`. A room's keys also expire a
//                  minute after that time, for when no instance is left
//   guess:ADDRESS  the wrong codes counted for an address in its window
// and the channel instance:INSTANCE, on which an instance hears
//   "w SERIAL CODE N"  seat N of CODE has mail for connection SERIAL
//   "e SERIAL MESSAGE" connection SERIAL ends with MESSAGE
// Redis 7 or later, a single server (or a primary and its replicas): the
// library names keys that it does not declare, which Redis Cluster does not
// allow.

#include <string_view>

namespace lobby {

extern const std::string_view kRedisLibrary;
// The library's name and its one function's: a version that changes any
// operation changes the number, so that instances of two versions can share
// one Redis while they are replaced.
inline constexpr std::string_view kRedisLibraryName = "murgolax_lobby_1";
inline constexpr std::string_view kRedisFunction = "murgolax_lobby_1";

}  // namespace lobby

#include "lobby/redis_script.h"

namespace lobby {

const std::string_view kRedisLibrary = R"lua(#!lua name=murgolax_lobby_1
local P = 'murgolax-lobby:'
local SEATS = 10
local KEEP = 64

local function now()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function room_key(code) return P .. 'room:' .. code end
local function box_key(code, i) return P .. 'box:' .. code .. ':' .. i end

-- A use: the room's expiry moves on from now. The sorted set and the keys'
-- own expiry follow lazily, when the sweep finds a room due that was used
-- since (see 'sweep').
local function touch(code)
  redis.call('HSET', room_key(code), 'used', now())
end

-- The room's keys expire a minute after the room does, for when no instance
-- is left to sweep.
local function arm(code, deadline, at)
  local room = room_key(code)
  local keep = deadline - at + 60000
  redis.call('ZADD', P .. 'expiry', deadline, code)
  redis.call('PEXPIRE', room, keep)
  local tokens = redis.call('HMGET', room, 't0', 't1', 't2', 't3', 't4', 't5', 't6', 't7', 't8', 't9')
  for i = 0, SEATS - 1 do
    if tokens[i + 1] then redis.call('PEXPIRE', box_key(code, i), keep) end
  end
end

-- How many heard it: 0 when the holder's instance is gone (only it listens
-- on its channel, for as long as it serves).
local function notify(holder, kind, rest)
  local instance, serial = string.match(holder, '^(%S+) (%S+)$')
  if not instance then return 0 end
  return redis.call('PUBLISH', P .. 'instance:' .. instance, kind .. ' ' .. serial .. ' ' .. rest)
end

local function tell(code, i, message)
  local room = room_key(code)
  local seat = redis.call('HMGET', room, 't' .. i, 'h' .. i)
  if not seat[1] then return end
  local box = box_key(code, i)
  redis.call('RPUSH', box, message)
  redis.call('LTRIM', box, -KEEP, -1)
  local ttl = redis.call('PTTL', room)
  if ttl > 0 then redis.call('PEXPIRE', box, ttl) end
  if seat[2] then return notify(seat[2], 'w', code .. ' ' .. i) end
  return 1
end

local function tell_about(code, about, message)
  if about ~= 0 then return tell(code, 0, message) end
  for i = 1, SEATS - 1 do tell(code, i, message) end
end

local function close(code, message)
  local room = room_key(code)
  for i = 0, SEATS - 1 do
    local holder = redis.call('HGET', room, 'h' .. i)
    if holder then notify(holder, 'e', message) end
    redis.call('DEL', box_key(code, i))
  end
  redis.call('DEL', room)
  redis.call('ZREM', P .. 'expiry', code)
end

local function take_mail(code, i)
  local box = box_key(code, i)
  local mail = redis.call('LRANGE', box, 0, -1)
  redis.call('DEL', box)
  table.insert(mail, 1, 'ok')
  return mail
end

local function waiting(address, limit)
  local key = P .. 'guess:' .. address
  local count = tonumber(redis.call('GET', key) or '0')
  if count < tonumber(limit) then return nil end
  local ttl = redis.call('PTTL', key)
  if ttl <= 0 then return nil end
  return ttl
end

local function guessed(address, window)
  local key = P .. 'guess:' .. address
  if redis.call('INCR', key) == 1 or redis.call('PTTL', key) < 0 then
    redis.call('PEXPIRE', key, window)
  end
end

local function seat_of(room, i)
  return {'seat', i, redis.call('HGET', room, 'key')}
end

local function call(keys, ARGV)
local op = ARGV[1]
if op == 'open' then
  -- code key token life gone
  local room = room_key(ARGV[2])
  if redis.call('EXISTS', room) == 1 then return 0 end
  local at = now()
  redis.call('HSET', room, 'key', ARGV[3], 't0', ARGV[4], 'life', ARGV[5], 'gone', ARGV[6],
             'used', at)
  arm(ARGV[2], at + tonumber(ARGV[5]), at)
  return 1
elseif op == 'join' then
  -- code spectator address limit window token
  local code, address = ARGV[2], ARGV[4]
  local wait = waiting(address, ARGV[5])
  if wait then return {'wait', wait} end
  local room = room_key(code)
  if redis.call('EXISTS', room) == 0 then
    guessed(address, ARGV[6])
    return {'none'}
  end
  local first, last = 1, 1
  if ARGV[3] == '1' then first, last = 2, SEATS - 1 end
  for i = first, last do
    if redis.call('HEXISTS', room, 't' .. i) == 0 then
      redis.call('HSET', room, 't' .. i, ARGV[7])
      redis.call('HDEL', room, 'h' .. i)
      redis.call('DEL', box_key(code, i))
      touch(code)
      return seat_of(room, i)
    end
  end
  return {'full'}
elseif op == 'resume' then
  -- code token address limit window
  local code, address = ARGV[2], ARGV[4]
  local wait = waiting(address, ARGV[5])
  if wait then return {'wait', wait} end
  local room = room_key(code)
  if redis.call('EXISTS', room) == 1 then
    for i = 0, SEATS - 1 do
      if redis.call('HGET', room, 't' .. i) == ARGV[3] then
        touch(code)
        return seat_of(room, i)
      end
    end
  end
  guessed(address, ARGV[6])
  return {'none'}
elseif op == 'attach' then
  -- code seat token holder told-the-others taken-message
  local code, i = ARGV[2], tonumber(ARGV[3])
  local room = room_key(code)
  if redis.call('HGET', room, 't' .. i) ~= ARGV[4] then return {'gone'} end
  local old = redis.call('HGET', room, 'h' .. i)
  redis.call('HSET', room, 'h' .. i, ARGV[5])
  if old and old ~= ARGV[5] then notify(old, 'e', ARGV[7]) end
  if ARGV[6] ~= '' then tell_about(code, i, ARGV[6]) end
  return take_mail(code, i)
elseif op == 'drain' then
  -- code seat holder
  if redis.call('HGET', room_key(ARGV[2]), 'h' .. ARGV[3]) ~= ARGV[4] then return {'gone'} end
  return take_mail(ARGV[2], ARGV[3])
elseif op == 'detach' then
  -- code seat holder away-message
  local code, i = ARGV[2], tonumber(ARGV[3])
  local room = room_key(code)
  if redis.call('HGET', room, 'h' .. i) ~= ARGV[4] then return 0 end
  redis.call('HDEL', room, 'h' .. i)
  tell_about(code, i, ARGV[5])
  return 1
elseif op == 'leave' then
  -- code seat token left-message closed-message
  local code, i = ARGV[2], tonumber(ARGV[3])
  local room = room_key(code)
  if redis.call('HGET', room, 't' .. i) ~= ARGV[4] then return 0 end
  if i == 0 then
    close(code, ARGV[6])
    return 1
  end
  redis.call('HDEL', room, 't' .. i, 'h' .. i)
  redis.call('DEL', box_key(code, i))
  touch(code)
  tell_about(code, i, ARGV[5])
  return 1
elseif op == 'send' then
  -- code from token to message away-message: 0 put in the mailbox, 1 no
  -- such room or seat of the sender, 2 nobody in seat `to`. When the
  -- instance that held seat `to` is gone, the seat is away: the others are
  -- told (away-message), as when a connection is lost.
  local code, to = ARGV[2], tonumber(ARGV[5])
  local room = room_key(code)
  if redis.call('HGET', room, 't' .. ARGV[3]) ~= ARGV[4] then return 1 end
  if redis.call('HEXISTS', room, 't' .. to) == 0 then return 2 end
  touch(code)
  if tell(code, to, ARGV[6]) == 0 then
    redis.call('HDEL', room, 'h' .. to)
    tell_about(code, to, ARGV[7])
  end
  return 0
elseif op == 'sweep' then
  -- limit: how many rooms at most; returns how many were due (closed, or
  -- used since and armed again)
  local due = redis.call('ZRANGEBYSCORE', P .. 'expiry', '-inf', now(), 'LIMIT', 0,
                         tonumber(ARGV[2]))
  local at = now()
  for _, code in ipairs(due) do
    local room = redis.call('HMGET', room_key(code), 'used', 'life', 'gone')
    if not room[3] then
      redis.call('ZREM', P .. 'expiry', code)
    else
      local deadline = tonumber(room[1]) + tonumber(room[2])
      if deadline <= at then close(code, room[3]) else arm(code, deadline, at) end
    end
  end
  return #due
end
return redis.error_reply('unknown operation ' .. tostring(op))
end

redis.register_function('murgolax_lobby_1', call)
)lua";

}  // namespace lobby

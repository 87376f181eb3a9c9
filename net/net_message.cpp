#include "net/net_message.h"

#include <algorithm>
#include <type_traits>

namespace net {

namespace {

enum class Type : std::uint8_t {
  Hello = 1,
  Welcome = 2,
  Refuse = 3,
  Reads = 4,
  Check = 5,
  Keys = 6,
  Alive = 7,
  Stop = 8,
  Join = 9,
  Status = 10,
  Picture = 11,
};

constexpr std::uint8_t kPictureLast = 1;
constexpr std::uint8_t kPicturePalette = 2;
constexpr std::size_t kMostInRun = 128;  // numbers in one run
constexpr std::uint8_t kMaxPaletteValue = 63;

// Whether four equal numbers start at `x`: a run of its own is shorter there.
bool run_starts(const std::array<std::uint8_t, contract::kScreenWidth>& p, std::size_t x) {
  return x + 3 < p.size() && p[x] == p[x + 1] && p[x] == p[x + 2] && p[x] == p[x + 3];
}

// The bytes of a row's runs (after its y), each handed to `put`.
template <typename Put>
void row_runs(const PictureRow& row, Put put) {
  const auto& p = row.pixels;
  std::size_t x = 0;
  while (x < p.size()) {
    if (run_starts(p, x)) {
      std::size_t same = 4;
      while (x + same < p.size() && same < kMostInRun && p[x + same] == p[x]) ++same;
      put(static_cast<std::uint8_t>(127 + same));
      put(p[x]);
      x += same;
      continue;
    }
    std::size_t count = 1;
    while (x + count < p.size() && count < kMostInRun && !run_starts(p, x + count)) ++count;
    put(static_cast<std::uint8_t>(count - 1));
    for (std::size_t i = 0; i < count; i += 2) {
      const std::uint8_t low = i + 1 < count ? p[x + i + 1] : 0;
      put(static_cast<std::uint8_t>(p[x + i] << 4 | low));
    }
    x += count;
  }
}

// 'M' is 77, above the largest Type value, so decode() refuses a knock or cookie handed to it by
// its first byte.
constexpr std::uint8_t kMagic[4] = {'M', 'G', 'L', 'X'};
constexpr std::uint8_t kKnock = 1;
constexpr std::uint8_t kCookie = 2;

class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) { number(v, 2); }
  void u32(std::uint32_t v) { number(v, 4); }
  void u64(std::uint64_t v) { number(v, 8); }
  void text(const std::string& s) {
    u8(static_cast<std::uint8_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  // Moves the buffer out, so it is the last call on a Writer.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  void number(std::uint64_t v, int size) {
    // Lowest byte first, whatever the machine's own order: 0x1234 as a u16 goes out as 0x34, 0x12.
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

// Reads fields from the front; once anything is missing every later read
// fails too, and the message is refused.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool u8(std::uint8_t& v) {
    std::uint64_t n = 0;
    if (!number(n, 1)) return false;
    v = static_cast<std::uint8_t>(n);
    return true;
  }
  bool u16(std::uint16_t& v) {
    std::uint64_t n = 0;
    if (!number(n, 2)) return false;
    v = static_cast<std::uint16_t>(n);
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint64_t n = 0;
    if (!number(n, 4)) return false;
    v = static_cast<std::uint32_t>(n);
    return true;
  }
  bool u64(std::uint64_t& v) { return number(v, 8); }
  bool bytes(std::size_t size, std::string& out) {
    if (bytes_.size() - at_ < size) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return true;
  }
  bool text(std::string& out) {
    std::uint8_t size = 0;
    if (!u8(size) || size > kMaxText || !bytes(size, out)) return false;
    for (char c : out) {
      if (c < 32 || c > 126) return false;
    }
    return true;
  }
  // A key string of length 0..2; two bytes are NUL and a scan code.
  bool key(contract::KeyString& out) {
    std::uint8_t size = 0;
    if (!u8(size) || size > 2 || !bytes(size, out)) return false;
    return size < 2 || out[0] == '\0';
  }
  // One row of a picture: its y and the runs that cover it exactly, as the
  // encoder makes them (a row has one form, as every message has).
  bool row(PictureRow& out) {
    if (!u16(out.y) || out.y >= contract::kScreenHeight) return false;
    const std::size_t start = at_;
    if (!runs(out)) return false;
    std::size_t at = start;
    bool same = true;
    row_runs(out, [&](std::uint8_t b) { same = same && at < at_ && bytes_[at++] == b; });
    return same && at == at_;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  bool runs(PictureRow& out) {
    auto& p = out.pixels;
    std::size_t x = 0;
    while (x < p.size()) {
      std::uint8_t n = 0;
      if (!u8(n)) return false;
      if (n >= 128) {
        const std::size_t count = n - 127U;
        std::uint8_t colour = 0;
        if (x + count > p.size() || !u8(colour) || colour > 15) return false;
        std::fill_n(p.begin() + static_cast<std::ptrdiff_t>(x), count, colour);
        x += count;
        continue;
      }
      const std::size_t count = n + 1U;
      if (x + count > p.size()) return false;
      for (std::size_t i = 0; i < count; i += 2) {
        std::uint8_t two = 0;
        if (!u8(two)) return false;
        p[x + i] = two >> 4;
        if (i + 1 < count) {
          p[x + i + 1] = two & 15;
        } else if ((two & 15) != 0) {
          return false;
        }
      }
      x += count;
    }
    return true;
  }
  bool number(std::uint64_t& v, int size) {
    if (bytes_.size() - at_ < static_cast<std::size_t>(size)) return false;
    v = 0;
    for (int i = 0; i < size; ++i)
      v |= std::uint64_t{bytes_[at_ + static_cast<std::size_t>(i)]} << (8 * i);
    at_ += static_cast<std::size_t>(size);
    return true;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

bool valid_event(const contract::KeyEvent& event) {
  using Kind = contract::KeyEvent::Kind;
  switch (event.kind) {
    case Kind::Key: return true;
    case Kind::Lock: return event.key.size() != 1;
    case Kind::Pause:
    case Kind::Break:
    case Kind::Shift: return event.key.empty();
  }
  return false;
}

std::optional<Message> decode_body(Type type, Reader& in) {
  switch (type) {
    case Type::Hello: {
      Hello m;
      if (!in.u16(m.protocol) || !in.u64(m.data_hash) || !in.text(m.program_version)) break;
      return m;
    }
    case Type::Welcome: return Welcome{};
    case Type::Refuse: {
      Refuse m;
      if (!in.text(m.reason)) break;
      return m;
    }
    case Type::Reads: {
      Reads m;
      std::uint8_t count = 0;
      if (!in.u32(m.first) || !in.u8(count) || count == 0 || count > kMaxRuns) break;
      m.runs.resize(count);
      for (ReadRun& run : m.runs) {
        if (!in.u32(run.empties) || !in.key(run.key)) return std::nullopt;
        if (run.empties > kMaxEmptyRun || (run.empties == 0 && run.key.empty())) {
          return std::nullopt;
        }
      }
      return m;
    }
    case Type::Check: {
      Check m;
      if (!in.u32(m.read) || !in.u64(m.hash)) break;
      return m;
    }
    case Type::Keys: {
      Keys m;
      std::uint8_t count = 0;
      if (!in.u8(count) || count == 0 || count > kMaxKeys) break;
      m.events.resize(count);
      for (contract::KeyEvent& event : m.events) {
        std::uint8_t kind = 0;
        if (!in.u8(kind) || kind > static_cast<std::uint8_t>(contract::KeyEvent::Kind::Lock)) {
          return std::nullopt;
        }
        event.kind = static_cast<contract::KeyEvent::Kind>(kind);
        if (!in.key(event.key) || !valid_event(event)) return std::nullopt;
      }
      return m;
    }
    case Type::Alive: {
      Alive m;
      if (!in.u16(m.quiet_ms) || !in.u32(m.reads)) break;
      return m;
    }
    case Type::Stop: {
      std::uint8_t reason = 0;
      if (!in.u8(reason) || reason > static_cast<std::uint8_t>(StopReason::Finished)) break;
      return Stop{static_cast<StopReason>(reason)};
    }
    case Type::Join: {
      Join m;
      std::uint8_t role = 0;
      if (!in.u8(role) || role > static_cast<std::uint8_t>(Role::Spectator) || !in.u64(m.secret) ||
          !in.u32(m.from)) {
        break;
      }
      m.role = static_cast<Role>(role);
      return m;
    }
    case Type::Status: {
      Status m;
      std::uint8_t paused = 0;
      if (!in.u8(paused) || paused > static_cast<std::uint8_t>(PausedBy::Guest) ||
          !in.u8(m.spectators)) {
        break;
      }
      m.paused_by = static_cast<PausedBy>(paused);
      return m;
    }
    case Type::Picture: {
      Picture m;
      std::uint8_t flags = 0;
      if (!in.u8(flags) || (flags & ~(kPictureLast | kPicturePalette)) != 0) break;
      m.last = (flags & kPictureLast) != 0;
      if ((flags & kPicturePalette) != 0) {
        m.palette.emplace();
        for (std::uint8_t& value : *m.palette) {
          if (!in.u8(value) || value > kMaxPaletteValue) return std::nullopt;
        }
      }
      std::uint8_t count = 0;
      if (!in.u8(count)) break;
      m.rows.resize(count);
      for (std::size_t i = 0; i < m.rows.size(); ++i) {
        if (!in.row(m.rows[i]) || (i > 0 && m.rows[i].y <= m.rows[i - 1].y)) return std::nullopt;
      }
      if (!m.last && !m.palette && m.rows.empty()) break;  // says nothing
      return m;
    }
  }
  return std::nullopt;
}

void put_key(Writer& out, const contract::KeyString& key) {
  out.u8(static_cast<std::uint8_t>(key.size()));
  for (char c : key) out.u8(static_cast<std::uint8_t>(c));
}

}  // namespace

std::size_t picture_row_size(const PictureRow& row) {
  std::size_t size = 2;
  row_runs(row, [&size](std::uint8_t) { ++size; });
  return size;
}

bool Keys::operator==(const Keys& other) const {
  if (events.size() != other.events.size()) return false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != other.events[i].kind || events[i].key != other.events[i].key) {
      return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> encode(const Message& message) {
  Writer out;
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Hello>) {
          out.u8(static_cast<std::uint8_t>(Type::Hello));
          out.u16(m.protocol);
          out.u64(m.data_hash);
          out.text(m.program_version);
        } else if constexpr (std::is_same_v<T, Welcome>) {
          out.u8(static_cast<std::uint8_t>(Type::Welcome));
        } else if constexpr (std::is_same_v<T, Refuse>) {
          out.u8(static_cast<std::uint8_t>(Type::Refuse));
          out.text(m.reason);
        } else if constexpr (std::is_same_v<T, Reads>) {
          out.u8(static_cast<std::uint8_t>(Type::Reads));
          out.u32(m.first);
          out.u8(static_cast<std::uint8_t>(m.runs.size()));
          for (const ReadRun& run : m.runs) {
            out.u32(run.empties);
            put_key(out, run.key);
          }
        } else if constexpr (std::is_same_v<T, Check>) {
          out.u8(static_cast<std::uint8_t>(Type::Check));
          out.u32(m.read);
          out.u64(m.hash);
        } else if constexpr (std::is_same_v<T, Keys>) {
          out.u8(static_cast<std::uint8_t>(Type::Keys));
          out.u8(static_cast<std::uint8_t>(m.events.size()));
          for (const contract::KeyEvent& event : m.events) {
            out.u8(static_cast<std::uint8_t>(event.kind));
            put_key(out, event.key);
          }
        } else if constexpr (std::is_same_v<T, Alive>) {
          out.u8(static_cast<std::uint8_t>(Type::Alive));
          out.u16(m.quiet_ms);
          out.u32(m.reads);
        } else if constexpr (std::is_same_v<T, Stop>) {
          out.u8(static_cast<std::uint8_t>(Type::Stop));
          out.u8(static_cast<std::uint8_t>(m.reason));
        } else if constexpr (std::is_same_v<T, Join>) {
          out.u8(static_cast<std::uint8_t>(Type::Join));
          out.u8(static_cast<std::uint8_t>(m.role));
          out.u64(m.secret);
          out.u32(m.from);
        } else if constexpr (std::is_same_v<T, Status>) {
          out.u8(static_cast<std::uint8_t>(Type::Status));
          out.u8(static_cast<std::uint8_t>(m.paused_by));
          out.u8(m.spectators);
        } else {
          out.u8(static_cast<std::uint8_t>(Type::Picture));
          out.u8(static_cast<std::uint8_t>((m.last ? kPictureLast : 0) |
                                           (m.palette ? kPicturePalette : 0)));
          if (m.palette) {
            for (std::uint8_t value : *m.palette) out.u8(value);
          }
          out.u8(static_cast<std::uint8_t>(m.rows.size()));
          for (const PictureRow& row : m.rows) {
            out.u16(row.y);
            row_runs(row, [&out](std::uint8_t b) { out.u8(b); });
          }
        }
      },
      message);
  return out.take();
}

std::optional<Message> decode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxMessage) return std::nullopt;
  const std::uint8_t type = bytes[0];
  if (type < static_cast<std::uint8_t>(Type::Hello) ||
      type > static_cast<std::uint8_t>(Type::Picture)) {
    return std::nullopt;
  }
  Reader in(bytes.subspan(1));
  std::optional<Message> message = decode_body(static_cast<Type>(type), in);
  if (!message || !in.done()) return std::nullopt;
  return message;
}

namespace {

bool has_magic(std::span<const std::uint8_t> bytes, std::uint8_t kind) {
  // Strictly greater, so that the kind byte after the magic exists before it is read.
  return bytes.size() > sizeof kMagic &&
         std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin()) && bytes[sizeof kMagic] == kind;
}

}  // namespace

std::vector<std::uint8_t> encode_knock() {
  std::vector<std::uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
  bytes.push_back(kKnock);
  // Pads the 5 bytes of magic and kind with zeros up to kKnockSize, the exact size is_knock()
  // demands.
  bytes.resize(kKnockSize, 0);
  return bytes;
}

bool is_knock(std::span<const std::uint8_t> bytes) {
  return bytes.size() == kKnockSize && has_magic(bytes, kKnock);
}

std::vector<std::uint8_t> encode_cookie(std::uint32_t cookie) {
  Writer out;
  for (std::uint8_t b : kMagic) out.u8(b);
  out.u8(kCookie);
  out.u32(cookie);
  return out.take();
}

std::optional<std::uint32_t> decode_cookie(std::span<const std::uint8_t> bytes) {
  // 4 bytes of magic, 1 of kind and 4 of cookie: exactly 9.
  if (bytes.size() != sizeof kMagic + 5 || !has_magic(bytes, kCookie)) return std::nullopt;
  Reader in(bytes.subspan(sizeof kMagic + 1));
  std::uint32_t cookie = 0;
  // The result needs no check, as the size test above leaves exactly the four bytes this takes.
  in.u32(cookie);
  return cookie;
}

}  // namespace net

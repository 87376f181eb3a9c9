#pragma once
// Spectators see the host's pictures, not its reads: a spectator that comes
// in the middle of a match starts from the host's screen as it is (a few
// kilobytes, however long the match has gone on), then gets the rows that
// change, at most one picture each kPictureEvery. It shows every picture
// just as the host's program drew it, and runs no game of its own.
//
// The host keeps one copy of its screen and, for each row, the version of
// the picture in which it last changed, so that one look tells each
// spectator what has changed since the picture it has, whatever that is.
// A spectator whose link is busy is skipped, and later gets everything
// that changed meanwhile in one picture: a slow line shows fewer pictures,
// never later ones.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "contract/screen.h"
#include "net/net_message.h"

namespace net {

inline constexpr std::chrono::milliseconds kPictureEvery{16};
// Bytes waiting for a spectator above which it gets no new picture for now.
inline constexpr std::size_t kPictureBacklog = 64 * 1024;

// The host's half: the screen as last looked at, and what changed when.
class PictureSource {
 public:
  using Version = std::uint32_t;  // of the picture; a spectator that has none has kNone
  static constexpr Version kNone = 0;

  // Looks at `screen`; returns the picture's version, a new one if it changed.
  Version look(contract::ScreenView screen);
  Version version() const { return version_; }
  // The messages that turn the picture of version `from` (or none) into
  // the current one, each within kMaxMessage, the last one marked.
  std::vector<Picture> since(Version from) const;

 private:
  contract::ScreenCopy latest_;
  std::array<Version, contract::kScreenHeight> row_changed_{};
  Version palette_changed_ = 1;
  Version version_ = 1;  // the screen of zeros the copy starts as
};

// A spectator's half: the picture being received and the one to show.
class PictureSink {
 public:
  // Takes in one part; true when it completed a picture.
  bool take(const Picture& part);
  contract::ScreenView shown() const { return shown_.view(); }

 private:
  contract::ScreenCopy coming_;
  contract::ScreenCopy shown_;
};

}  // namespace net

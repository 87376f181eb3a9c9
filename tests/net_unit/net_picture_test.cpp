// The host's pictures for spectators: a newcomer gets the whole screen, a
// spectator that has a picture only the rows changed since, each part a
// message of its own; what a spectator shows is the host's screen exactly.
#include "net/net_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The parts as they travel: each within a message, decoded back the same.
void travel(const std::vector<net::Picture>& parts, net::PictureSink& sink) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto bytes = net::encode(parts[i]);
    ASSERT_LE(bytes.size(), net::kMaxMessage) << "part " << i;
    const auto back = net::decode(bytes);
    ASSERT_TRUE(back.has_value()) << "part " << i;
    ASSERT_TRUE(*back == net::Message(parts[i])) << "part " << i;
    EXPECT_EQ(parts[i].last, i + 1 == parts.size());
    EXPECT_EQ(sink.take(parts[i]), parts[i].last);
  }
}

std::size_t rows_in(const std::vector<net::Picture>& parts) {
  std::size_t rows = 0;
  for (const net::Picture& part : parts) rows += part.rows.size();
  return rows;
}

struct Screen {
  contract::ScreenCopy copy;
  contract::ScreenView view() const { return copy.view(); }
  void row(int y, std::uint8_t colour) {
    std::memset(copy.pixels.data() + static_cast<std::size_t>(y) * contract::kScreenWidth, colour,
                contract::kScreenWidth);
  }
};

TEST(NetPicture, ANewcomerGetsTheWholeScreenEvenTheWorstForRuns) {
  Screen screen;
  std::mt19937 random(7);
  for (std::uint8_t& p : screen.copy.pixels) p = static_cast<std::uint8_t>(random() % 16);
  screen.copy.palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  net::PictureSource source;
  source.look(screen.view());
  const auto parts = source.since(net::PictureSource::kNone);
  EXPECT_EQ(rows_in(parts), std::size_t{contract::kScreenHeight});
  net::PictureSink sink;
  travel(parts, sink);
  EXPECT_TRUE(screen.copy.same_as(sink.shown()));
}

TEST(NetPicture, ASpectatorGetsWhatChangedSinceItsPicture) {
  Screen screen;
  net::PictureSource source;
  net::PictureSink early;  // has each picture as it comes
  net::PictureSink late;   // has only the first
  const net::PictureSource::Version first = source.look(screen.view());
  travel(source.since(net::PictureSource::kNone), early);
  travel(source.since(net::PictureSource::kNone), late);
  EXPECT_EQ(source.look(screen.view()), first) << "nothing changed: the same version";

  screen.row(10, 4);
  screen.row(200, 9);
  const net::PictureSource::Version second = source.look(screen.view());
  EXPECT_GT(second, first);
  const auto parts = source.since(first);
  EXPECT_EQ(rows_in(parts), 2U);
  EXPECT_FALSE(parts.front().palette.has_value());
  travel(parts, early);
  EXPECT_TRUE(screen.copy.same_as(early.shown()));

  screen.row(10, 0);  // back as it was
  screen.copy.palette[0] = 1;
  source.look(screen.view());
  const auto since_second = source.since(second);
  EXPECT_EQ(rows_in(since_second), 1U);
  EXPECT_TRUE(since_second.front().palette.has_value());
  travel(since_second, early);
  EXPECT_TRUE(screen.copy.same_as(early.shown()));

  // The late one gets everything since its picture at once.
  const auto catching_up = source.since(first);
  EXPECT_EQ(rows_in(catching_up), 2U);
  travel(catching_up, late);
  EXPECT_TRUE(screen.copy.same_as(late.shown()));
}

TEST(NetPicture, ASpectatorShowsNothingNewUntilThePictureIsWhole) {
  Screen screen;
  for (int y = 0; y < contract::kScreenHeight; ++y) {
    for (int x = 0; x < contract::kScreenWidth; ++x) {
      screen.copy.pixels[static_cast<std::size_t>(y * contract::kScreenWidth + x)] =
          static_cast<std::uint8_t>((x * 3 + y) % 16);
    }
  }
  net::PictureSource source;
  source.look(screen.view());
  const auto parts = source.since(net::PictureSource::kNone);
  ASSERT_GT(parts.size(), 1U);
  net::PictureSink sink;
  const contract::ScreenCopy blank;
  EXPECT_FALSE(sink.take(parts.front()));
  EXPECT_TRUE(blank.same_as(sink.shown()));
  for (std::size_t i = 1; i < parts.size(); ++i) sink.take(parts[i]);
  EXPECT_TRUE(screen.copy.same_as(sink.shown()));
}

}  // namespace

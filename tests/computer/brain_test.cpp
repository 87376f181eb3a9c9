// One tank's player at the start of a field, on constructed screens: the
// levels that expect the other tank to rush at them let it come and fire as
// it would arrive; the others walk to a column they can hit from.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "computer/brain.h"

namespace {

using computer::Level;
using contract::Nanos;

struct Pressed {
  Nanos at;
  std::string key;
};

// A field with the tanks where a field starts and both barriers far to the
// right, shown at 0 and never changing, with the player's key reads 1/60 s
// apart for a second and a half.
std::vector<Pressed> keys_at_a_still_field(Level level) {
  computer::Sight field;
  field.scene = computer::Scene::Battle;
  field.top_x = 200;
  field.bottom_x = 300;
  field.barrier_count = 2;
  field.barriers[0] = {560, 100};
  field.barriers[1] = {600, 200};
  computer::Brain brain(contract::Player::One, level, 7);
  std::vector<Pressed> keys;
  for (int read = 0; read < 90; ++read) {
    const Nanos now = Nanos(16'666'667) * read;
    // Its own steps show at once: the other tank never moves.
    brain.see(field, now);
    std::string key = brain.act(now);
    if (key == ".") field.top_x += 10;
    if (key == ",") field.top_x -= 10;
    if (!key.empty()) keys.push_back({now, key});
  }
  return keys;
}

TEST(Opening, ARushIsAwaitedAndMetWithAShotThenAStillTankIsSought) {
  using std::chrono::milliseconds;
  const std::vector<Pressed> normal = keys_at_a_still_field(Level::Normal);
  ASSERT_FALSE(normal.empty());
  // The first key is a shot, fired when a tank that set off once it saw the
  // field would be a few steps away: after both reaction times.
  EXPECT_EQ(normal.front().key, " ");
  EXPECT_GE(normal.front().at, milliseconds(400));
  EXPECT_LE(normal.front().at, milliseconds(700));
  // Having seen it stand still, the player walks towards it.
  bool walked = false;
  for (const Pressed& p : normal) walked = walked || p.key == ".";
  EXPECT_TRUE(walked);

  // The easy player expects nothing and walks at once.
  const std::vector<Pressed> easy = keys_at_a_still_field(Level::Easy);
  ASSERT_FALSE(easy.empty());
  EXPECT_EQ(easy.front().key, ".");
}

}  // namespace

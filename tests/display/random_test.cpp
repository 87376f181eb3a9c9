/*
 * Checks the 24-bit random sequence and the rounding functions that turn its fractions into whole
 * numbers. The sequence is compared with known first values, then run through its whole cycle, and
 * the step from fraction to integer is tried for every possible state. The rounding tests cover
 * halves, the 16-bit limits, non-finite values and all four rounding modes of the processor. One
 * of them changes the mode for the whole thread and has to set it back before it ends.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "display/errors.h"
#include "display/numeric.h"
#include "display/random.h"

namespace {

TEST(RandomSequence, FirstSixValuesAfterStart) {
  struct Row {
    std::uint32_t state;
    double fraction;
    int floor640;
  };
  const Row rows[] = {
      {0xB49EC3, 0.7055475, 451}, {0x888E7A, 0.5334240, 341}, {0x945B55, 0.5795186, 370},
      {0x4A20C4, 0.2895625, 185}, {0x4D4C77, 0.3019480, 193}, {0xC6555E, 0.7747401, 495},
  };
  // Two runs of the program start the same sequence.
  for (int run = 0; run < 2; ++run) {
    display::RandomSequence random;
    for (const Row& row : rows) {
      float r = random.next();
      EXPECT_EQ(random.state(), row.state);
      // The table holds seven decimals, so a difference of half the last one is allowed.
      EXPECT_NEAR(r, row.fraction, 5e-8);
      EXPECT_EQ(display::floor_value(static_cast<double>(r) * 640.0), row.floor640);
    }
  }
}

TEST(RandomSequence, FractionIsExactAndBelowOne) {
  display::RandomSequence random;
  for (int i = 0; i < 100000; ++i) {
    float r = random.next();
    // Equality is exact because a 24-bit state fits a float's precision and dividing by a power of
    // two loses nothing.
    ASSERT_EQ(static_cast<double>(r), random.state() / 16777216.0);
    ASSERT_LT(r, 1.0F);
  }
}

// floor(r * k) in double precision must equal the integer quotient for every
// 24-bit state: a product rounded to single precision would not.
TEST(RandomSequence, FloorOfProductIsExactForEveryState) {
  const std::uint64_t ks[] = {640, 350, 200, 300, 320};
  for (std::uint64_t k : ks) {
    std::uint64_t mismatches = 0;
    for (std::uint32_t x = 0; x < (1U << 24); ++x) {
      float r = static_cast<float>(x) / 16777216.0F;
      double product = static_cast<double>(r) * static_cast<double>(k);
      // The 64-bit k widens the product, which would not fit 32 bits for large x.
      auto want = static_cast<double>((x * k) >> 24);
      mismatches += display::floor_value(product) != want;
    }
    EXPECT_EQ(mismatches, 0U) << "k = " << k;
  }
  float largest = static_cast<float>((1U << 24) - 1) / 16777216.0F;
  // Even the largest fraction gives 639, so adding 1 stays within 1 to 640.
  EXPECT_EQ(display::floor_value(static_cast<double>(largest) * 640.0) + 1, 640.0);
}

TEST(RandomSequence, FullPeriod) {
  display::RandomSequence random;
  std::uint32_t start = random.state();
  std::uint32_t steps = 0;
  do {
    random.next();
    ++steps;
  } while (random.state() != start && steps <= (1U << 24));
  EXPECT_EQ(steps, 1U << 24);
}

TEST(Numeric, ToIntegerRoundsHalvesToEven) {
  struct Row {
    double value;
    int want;
  };
  const Row rows[] = {{2.5, 2},  {3.5, 4},         {40.0, 40},         {-2.5, -2},
                      {-0.4, 0}, {32767.0, 32767}, {-32768.0, -32768}, {639.5, 640}};
  // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
  for (const Row& row : rows) {
    EXPECT_EQ(display::to_integer(row.value), row.want) << row.value;
  }
}

// The ellipse radius and aspect, the rotated macro steps and to_integer all
// round with this one rule; a changed rounding mode must not move it.
TEST(Numeric, RoundHalfEvenIgnoresTheRoundingMode) {
  struct Row {
    double value;
    double want;
  };
  const Row rows[] = {{0.5, 0.0},         {1.5, 2.0},          {2.5, 2.0},   {-1.5, -2.0},
                      {-2.5, -2.0},       {2.4, 2.0},          {2.6, 3.0},   {-0.4, 0.0},
                      {102.4, 102.0},     {1e20, 1e20},        {-3.5, -4.0}, {4.5e15, 4.5e15},
                      {32767.5, 32768.0}, {-32768.5, -32768.0}};
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const Row& row : rows) {
      EXPECT_EQ(display::round_half_even(row.value), row.want) << row.value << " mode " << mode;
    }
    EXPECT_EQ(display::to_integer(2.5), 2) << "mode " << mode;
  }
  // Without this, later tests in the same process would run with rounding towards zero.
  std::fesetround(FE_TONEAREST);
  EXPECT_TRUE(std::isnan(display::round_half_even(NAN)));
  EXPECT_EQ(display::round_half_even(INFINITY), INFINITY);
}

TEST(Numeric, ToIntegerRefusesOutOfRange) {
  // The limit applies after rounding: 32767.5 goes to 32768 and -32768.6 to -32769, both just
  // outside 16 bits.
  const double rows[] = {32767.5, 32768.0, -32768.6, 1e300, NAN};
  for (double value : rows) {
    try {
      display::to_integer(value);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << "accepted " << value;
    } catch (const display::Error& e) {
      EXPECT_STREQ(e.what(), "Overflow");
    }
  }
}

TEST(Numeric, FloorRoundsTowardsMinusInfinity) {
  EXPECT_EQ(display::floor_value(2.999), 2.0);
  // Cutting off the fraction would give 0 here.
  EXPECT_EQ(display::floor_value(-0.5), -1.0);
  EXPECT_EQ(display::floor_value(7.0), 7.0);
}

}  // namespace

#include "display/number_format.h"

#include "display/scientific_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace display {
namespace {

struct IntegerCase {
  std::int16_t value;
  const char* text;
};

TEST(FormatInteger, SignDigitsAndTrailingBlank) {
  const IntegerCase cases[] = {
      {10, " 10 "},       {5, " 5 "},          {0, " 0 "},  {-7, "-7 "},    {9, " 9 "},
      {32767, " 32767 "}, {-32768, "-32768 "}, {-1, "-1 "}, {100, " 100 "},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(format_integer(c.value), c.text) << "value " << c.value;
  }
}

struct NumberCase {
  double value;
  const char* text;
};

TEST(FormatNumber, WholeNumbersPrintLikeIntegers) {
  const NumberCase cases[] = {
      {0.0, " 0 "},
      {1.0, " 1 "},
      {2.0, " 2 "},
      {3.0, " 3 "},
      {4.0, " 4 "},
      {5.0, " 5 "},
      {-0.0, " 0 "},
      {-12.0, "-12 "},
      {1e15, " 1000000000000000 "},
      {1234567890123456.0, " 1234567890123456 "},
      {-9007199254740992.0, "-9007199254740992 "},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(format_number(c.value), c.text) << "value " << c.value;
  }
}

TEST(FormatNumber, PositionalForm) {
  const NumberCase cases[] = {
      {0.05, " .05 "},
      {0.1, " .1 "},
      {-0.125, "-.125 "},
      {-2.5, "-2.5 "},
      {123.456, " 123.456 "},
      {100.5, " 100.5 "},
      {123456789012.5, " 123456789012.5 "},
      // The double nearest 2/3 is 0.66666666666666662966..., below 2/3.
      {2.0 / 3.0, " .6666666666666666 "},
      {1.0 / 3.0, " .3333333333333333 "},
      {1e-16, " .0000000000000001 "},
      {0.001234, " .001234 "},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(format_number(c.value), c.text) << "value " << c.value;
  }
}

TEST(FormatNumber, ExponentForm) {
  const NumberCase cases[] = {
      {1.5e20, " 1.5D+20 "},
      {1e16, " 1D+16 "},  // 17 digits: no longer whole-number form
      {1e17, " 1D+17 "},
      {-1e16, "-1D+16 "},
      {12345678901234567.0, " 1.234567890123457D+16 "},
      {1e-17, " 1D-17 "},
      {1.5e-20, " 1.5D-20 "},
      // The double nearest 1e-20 is 9.99999999999999945e-21: its 16 digits
      // are all nines, it does not round up to 1D-20.
      {1e-20, " 9.999999999999999D-21 "},
      {-1.5e-20, "-1.5D-20 "},
      {1.234e-14, " 1.234D-14 "},
      {1e100, " 1D+100 "},
      {std::numeric_limits<double>::max(), " 1.797693134862316D+308 "},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324 "},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(format_number(c.value), c.text) << "value " << c.value;
  }
}

// Exact ties at the 17th digit round to even, and values just either side.
TEST(FormatNumber, TiesRoundToEven) {
  const NumberCase cases[] = {
      {2251799813685248.5, " 2251799813685248 "},  // 2^51 + 1/2: down to the even 8
      {2251799813685249.5, " 2251799813685250 "},  // up to the even 0
      {std::nextafter(2251799813685248.5, 1e300), " 2251799813685249 "},
      {1125899906842624.25, " 1125899906842624 "},  // 17th digit 2: down
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(format_number(c.value), c.text) << "value " << c.value;
  }
}

#if MURGOLAX_HAS_DOUBLE_TO_CHARS
// The browser build prints through printf: both ways give the same digits.
TEST(ScientificDigits, PrintfAgreesWithToChars) {
  std::vector<double> values = {std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                2251799813685248.5,
                                2251799813685249.5,
                                0.1,
                                2.0 / 3.0,
                                1e-20,
                                1.5e20,
                                9.5,
                                0.95};
  std::mt19937_64 random(12345);
  // Every finite positive double is a bit pattern below that of infinity.
  std::uniform_int_distribution<std::uint64_t> bits(
      1, std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity()) - 1);
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  std::uniform_int_distribution<int> power(-30, 30);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(std::bit_cast<double>(bits(random)));
    // Values of the sizes a program prints, with short decimal forms too.
    const double scaled = fraction(random) * std::pow(10.0, power(random));
    values.push_back(scaled);
    values.push_back(std::round(scaled * 1e4) / 1e4);
  }
  int mismatches = 0;
  for (double value : values) {
    if (!(value > 0)) continue;
    const std::string expected = scientific_by_to_chars(value);
    if (scientific_by_printf(value) != expected && ++mismatches <= 10) {
      ADD_FAILURE() << "value " << expected << ": printf gives " << scientific_by_printf(value);
    }
  }
  EXPECT_EQ(mismatches, 0);
}
#endif

// The program never computes these; printing one must still work.
TEST(FormatNumber, NonFiniteValuesAreNamed) {
  EXPECT_EQ(format_number(std::numeric_limits<double>::quiet_NaN()), " NaN ");
  EXPECT_EQ(format_number(std::numeric_limits<double>::infinity()), " Inf ");
  EXPECT_EQ(format_number(-std::numeric_limits<double>::infinity()), "-Inf ");
}

}  // namespace
}  // namespace display

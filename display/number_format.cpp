#include "display/number_format.h"

#include "display/scientific_digits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace display {

namespace {
constexpr int kSignificantDigits = 16;
}  // namespace

#if MURGOLAX_HAS_DOUBLE_TO_CHARS
std::string scientific_by_to_chars(double magnitude) {
  // to_chars rounds correctly and ignores the locale.
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                              std::chars_format::scientific, kSignificantDigits - 1);
  return std::string(buffer, result.ptr);
}
#endif

std::string scientific_by_printf(double magnitude) {
  // The program never sets a locale, so the point is '.'; glibc and the
  // browser build's libc both round the decimal expansion exactly.
  char buffer[40];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, magnitude);
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string scientific_digits(double magnitude) {
#if MURGOLAX_HAS_DOUBLE_TO_CHARS
  return scientific_by_to_chars(magnitude);
#else
  return scientific_by_printf(magnitude);
#endif
}

namespace {

std::string sign_of(bool negative) {
  return negative ? "-" : " ";
}

// Built with append rather than operator+: g++ 12 at -O3 reports a false
// -Wrestrict overlap for the chained temporaries.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

std::string whole_digits(std::uint64_t magnitude) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  return std::string(buffer, result.ptr);
}

// The exponent of the D form: a sign and at least two digits.
std::string exponent_text(int exponent) {
  std::string text = exponent < 0 ? "-" : "+";
  std::string digits = whole_digits(static_cast<std::uint64_t>(std::abs(exponent)));
  if (digits.size() < 2) text += '0';
  text.append(digits);
  return text;
}

// A finite, non-zero magnitude as at most 16 digits without trailing zeros
// and the power of ten of their last digit: magnitude = digits x 10^exponent.
void significant_digits(double magnitude, std::string& digits, int& exponent) {
  const std::string scientific = scientific_digits(magnitude);
  std::string_view text(scientific);
  std::size_t e_at = text.find('e');
  digits.assign(1, text[0]);
  digits.append(text.substr(2, e_at - 2));
  int leading_power = 0;
  std::string_view power = text.substr(e_at + 1);
  if (power.front() == '+') power.remove_prefix(1);
  std::from_chars(power.data(), power.data() + power.size(), leading_power);
  std::size_t last = digits.find_last_not_of('0');
  digits.resize(last + 1);  // the leading digit of a non-zero value is never 0
  exponent = leading_power - static_cast<int>(digits.size() - 1);
}

}  // namespace

std::string format_integer(std::int16_t value) {
  // Widened first: the magnitude of -32768 does not fit in 16 bits.
  std::int32_t wide = value;
  std::uint64_t magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  return joined({sign_of(wide < 0), whole_digits(magnitude), " "});
}

std::string format_number(double value) {
  // Never produced by the program's own arithmetic; named so that printing
  // one cannot fail.
  if (std::isnan(value)) return " NaN ";
  if (std::isinf(value)) return joined({sign_of(value < 0), "Inf "});

  bool negative = value < 0;  // -0 prints as 0
  double magnitude = std::fabs(value);
  if (magnitude == 0) return " 0 ";
  if (magnitude < 1e16 && magnitude == std::trunc(magnitude)) {
    return joined({sign_of(negative), whole_digits(static_cast<std::uint64_t>(magnitude)), " "});
  }

  std::string digits;
  int exponent = 0;
  significant_digits(magnitude, digits, exponent);
  int n = static_cast<int>(digits.size());
  int point = n + exponent;  // digits before the decimal point

  std::string body;
  if (std::abs(exponent) <= kSignificantDigits && point <= kSignificantDigits) {
    if (point <= 0) {
      body = joined({".", std::string(static_cast<std::size_t>(-point), '0'), digits});
    } else if (exponent >= 0) {
      body = joined({digits, std::string(static_cast<std::size_t>(exponent), '0')});
    } else {
      std::size_t whole = static_cast<std::size_t>(point);
      body = joined(
          {std::string_view(digits).substr(0, whole), ".", std::string_view(digits).substr(whole)});
    }
  } else {
    body = digits.substr(0, 1);
    if (n > 1) body.append(".").append(std::string_view(digits).substr(1));
    body.append("D").append(exponent_text(point - 1));
  }
  return joined({sign_of(negative), body, " "});
}

}  // namespace display

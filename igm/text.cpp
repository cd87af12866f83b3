/*
 * Stateless helpers that build new strings from text views, read a number off the front of a text,
 * and narrow doubles to 16 or 32 bits, rounding before they test the range.
 */
#include "igm/text.h"

#include <cctype>
#include <cmath>

#include "igm/errors.h"

namespace igm {

std::string fixed(std::string_view s, size_t width) {
  std::string out(s.substr(0, width));
  // Only a short text still changes here: "AB" at width 4 gains two blanks.
  out.resize(width, ' ');
  return out;
}

std::string trim_right(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

std::string trim_left(std::string_view s) {
  size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return std::string(s.substr(start));
}

std::string trim(std::string_view s) { return trim_left(trim_right(s)); }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

double numeric_value(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  double v = 0;
  // The digits gather in a double, so a very long number loses precision instead of overflowing.
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      // For "12.5" v is 12 and gains 5 * 0.1. Reading ends at the first other character, so "1E3"
      // gives 1.
      v += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
  }
  return negative ? -v : v;
}

double round_half_even(double v) { return std::nearbyint(v); }

int16_t to_int16(double v) {
  const double r = round_half_even(v);
  // 32767.4 rounds to 32767 and fits; 32767.5 rounds to 32768 and throws. Written as a negation,
  // the test refuses NaN too.
  if (!(r >= -32768.0 && r <= 32767.0)) throw RuntimeError(6);
  return static_cast<int16_t>(r);
}

int32_t to_int32(double v) {
  const double r = round_half_even(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw RuntimeError(6);
  return static_cast<int32_t>(r);
}

std::string decimal(int64_t v) { return std::to_string(v); }

}  // namespace igm

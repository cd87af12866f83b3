// Small text helpers of the DOS world: fixed-width fields, trimming, upper
// case, and the numeric value of a text as the kit's files are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace igm {

inline constexpr std::string_view kCrLf = "\r\n";

// `s` padded with blanks or cut to exactly `width` characters.
std::string fixed(std::string_view s, size_t width);

std::string trim_right(std::string_view s);  // trailing blanks cut
std::string trim_left(std::string_view s);   // leading blanks cut
std::string trim(std::string_view s);        // blanks cut at both ends
std::string upper(std::string_view s);       // ASCII letters upper-cased

bool contains(std::string_view haystack, std::string_view needle);

// The numeric value of the text's beginning: leading blanks skipped, an
// optional sign, digits and a decimal part; 0 when there is no number.
double numeric_value(std::string_view s);

// A value stored into a 16-bit field: rounded to the nearest integer
// (halves to even); outside -32768..32767 it is run-time error 6 (overflow).
int16_t to_int16(double v);
// Likewise for a 32-bit field.
int32_t to_int32(double v);

// Round to the nearest integer, a half going to the even neighbour.
double round_half_even(double v);

// Decimal digits without blanks, "-" before a negative value.
std::string decimal(int64_t v);

}  // namespace igm

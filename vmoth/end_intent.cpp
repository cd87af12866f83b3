/*
 * Turns the intent of a visit's end into text and back. The writer puts a checksum behind the
 * seven lines it covers. The reader parses the numbers only after line count, mark and checksum
 * agree, so a half-written text gives nothing rather than a partial intent. Both take the order of
 * the day's numbers from daily_fields, which keeps them in step.
 */
#include "vmoth/end_intent.h"

#include <charconv>
#include <vector>

#include "igm/text.h"

namespace vmoth {
namespace {

constexpr std::string_view kMark = "VMOTH END 1";
constexpr std::string_view kHex = "0123456789abcdef";

// The cast to uint8_t matters: where char is signed, a byte from 0x80 up would otherwise spread
// its sign over the upper bits and change the sum. The multiplication wraps at 32 bits by design.
uint32_t fnv1a(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Fills from the right, four bits a digit, so leading zeros stay: hex(10, 2) gives "0a". Bits
// beyond `digits` are dropped.
std::string hex(uint32_t v, int digits) {
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) out[static_cast<size_t>(i)] = kHex[v & 15];
  return out;
}

std::string day_line(const StoredDay& day) {
  // A copy, since daily_fields hands out pointers to non-const numbers.
  DailyRecord numbers = day.numbers;
  std::string out = day.date;
  for (int16_t* f : daily_fields(numbers)) out += " " + igm::decimal(*f);
  return out;
}

std::string record_line(const EndIntent::Record& r) {
  std::string out;
  for (uint8_t b : r) out += hex(b, 2);
  return out;
}

template <class Int>
bool parse_int(std::string_view s, Int& v, int base = 10) {
  const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return err == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool parse_day(std::string_view line, StoredDay& day) {
  std::vector<std::string_view> words;
  // The <= lets a blank at the line's end yield one more, empty word. Doubled blanks yield one
  // too, so the count or parse_int then refuses the line.
  for (size_t at = 0; at <= line.size();) {
    const size_t blank = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  if (words.size() != 1 + kDailyFields) return false;
  day.date = std::string(words[0]);
  size_t n = 1;
  for (int16_t* f : daily_fields(day.numbers)) {
    if (!parse_int(words[n++], *f)) return false;
  }
  return true;
}

bool parse_record(std::string_view line, EndIntent::Record& r) {
  if (line.size() != 2 * r.size()) return false;
  for (size_t i = 0; i < r.size(); ++i) {
    // Lower case only, as written: anything else was not written by us.
    if (line.substr(2 * i, 2).find_first_not_of(kHex) != std::string_view::npos) return false;
    if (!parse_int(line.substr(2 * i, 2), r[i], 16)) return false;
  }
  return true;
}

}  // namespace

std::string intent_file_name(int record_number) {
  return std::string(kIntentPrefix) + igm::decimal(record_number);
}

std::string intent_text(const EndIntent& intent) {
  std::string out;
  for (const std::string& line :
       {std::string(kMark), igm::decimal(intent.record_number), intent.key,
        day_line(intent.day_before), day_line(intent.day_after), record_line(intent.record_before),
        record_line(intent.record_after)}) {
    out += line;
    out += igm::kCrLf;
  }
  return out + hex(fnv1a(out), 8) + std::string(igm::kCrLf);
}

std::optional<EndIntent> read_intent(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  // Stops at nine lines: one more than the form has is enough to refuse the text.
  while (at < text.size() && lines.size() < 9) {
    const size_t end = text.find(igm::kCrLf, at);
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    lines.push_back(text.substr(at, end - at));
    at = end + igm::kCrLf.size();
  }
  if (lines.size() != 8 || at != text.size() || lines[0] != kMark) return std::nullopt;
  // The checksum covers the line end of the seventh line too, just as intent_text computed it.
  const size_t checked = text.size() - lines[7].size() - igm::kCrLf.size();
  if (lines[7] != hex(fnv1a(text.substr(0, checked)), 8)) return std::nullopt;
  EndIntent intent;
  intent.key = std::string(lines[2]);
  if (!parse_int(lines[1], intent.record_number) || !parse_day(lines[3], intent.day_before) ||
      !parse_day(lines[4], intent.day_after) || !parse_record(lines[5], intent.record_before) ||
      !parse_record(lines[6], intent.record_after)) {
    return std::nullopt;
  }
  return intent;
}

}  // namespace vmoth

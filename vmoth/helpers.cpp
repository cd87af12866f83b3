/*
 * Gives the attractions their common tools: chance, conversion between numbers and text, printing,
 * keys, prices and pauses. Output goes through print to the door kit, which reads the colour codes
 * between bars. Keys for menus go through read_key, which also stores them in visit.key, while
 * press_enter_pause reads around it. menu_key and choose_from_list join a key read to the special
 * event check and keep the key in a local, so that an event cannot alter it.
 */
#include "vmoth/helpers.h"

#include <cmath>
#include <cstdio>

#include "igm/cp437.h"
#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/events/events.h"

namespace vmoth {

void reseed_from_clock(igm::Door& door, double offset) {
  const double seconds = igm::seconds_since_midnight(door.clock().now());
  door.random.reseed(seconds + offset);
}

// With low 1 and high 6, a draw of 0.5 gives floor(6 * 0.5 + 1), which is 4. The bounds become
// doubles before the subtraction, so a wide range cannot overflow 32 bits.
int32_t random_integer(igm::Door& door, int32_t low, int32_t high) {
  reseed_from_clock(door);
  const double r = door.random.draw();
  // Double precision keeps the result inside [low, high]; single precision
  // could round a draw just below 1 up to high + 1.
  return static_cast<int32_t>(
      std::floor((static_cast<double>(high) - low + 1) * r + static_cast<double>(low)));
}

// The sum is unsigned because unsigned wrapping is defined and signed overflow is not.
// "4294967301" is 5 more than 2 to the 32nd and gives 5, so callers must check the range of what
// they get.
int32_t decimal_to_long(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10u + static_cast<uint32_t>(c - '0');  // wraps: the low 32 bits of the number
  }
  return static_cast<int32_t>(value);
}

int16_t decimal_to_integer(std::string_view text) {
  // The -1 for bad text survives the cut to 16 bits: its low half is 65535, which reads as -1
  // again. "65537" gives 1.
  return static_cast<int16_t>(static_cast<uint16_t>(decimal_to_long(text) & 0xFFFF));
}

std::string number_to_text(int16_t v) { return igm::decimal(v); }
std::string number_to_text(int32_t v) { return igm::decimal(v); }

std::string number_to_text(float v) {
  // Whole numbers below ten million print as plain digits. The finite test comes first because an
  // infinity or NaN has no integer to convert to.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e7f) {
    return igm::decimal(static_cast<int64_t>(v));
  }
  char buf[32];
  // From ten million on, the format turns to an exponent: 12345678 gives "1.234568E+07". Fractions
  // lose their leading zero below, so 0.25 becomes ".25" and -0.5 becomes "-.5".
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
  std::string s = buf;
  // No zero before the point, and a two-digit exponent "E+07".
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

void print(Visit& visit, std::string_view text, bool line_end) {
  igm::print_codes(visit.door, text, line_end);
}

void print_lines(Visit& visit, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) print(visit, line);
}

std::string news_name(const Visit& visit) { return igm::trim_left(visit.door.player.name); }

std::string trimmed_name(const Visit& visit) { return igm::trim_right(visit.door.player.name); }

std::string repeated(std::string_view glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

void print_box(Visit& visit, int blanks_before, std::string_view title, int blanks_after,
               std::initializer_list<std::string_view> lines) {
  using namespace igm::literals;
  print(visit, "|5|" + repeated("▄"_cp, 78));
  // The two bars take 2 of the 78 columns, so the blanks and the title together must come to 76.
  // Nothing here measures them, and a negative count of blanks must not be passed.
  print(visit, std::string("|5|█|13|"_cp) + std::string(static_cast<size_t>(blanks_before), ' ') +
                   std::string(title) + std::string(static_cast<size_t>(blanks_after), ' ') +
                   std::string("|5|█"_cp));
  print(visit, std::string("|5|█"_cp) + repeated("▀"_cp, 76) + std::string("█"_cp));
  for (std::string_view line : lines) print(visit, line);
  print(visit, "|5|" + repeated("▀"_cp, 78));
}

std::string read_key(Visit& visit) {
  visit.key = igm::hotkey_read(visit.door);
  return visit.key;
}

std::string menu_key(Visit& visit, int row, int column, std::string_view lead_in, int chance) {
  igm::position_cursor(visit.door, row, column);
  // visit.key holds the key as typed; the upper-cased copy is what the menu gets back.
  const std::string key = igm::upper(read_key(visit));
  print(visit, "");
  special_event_check(visit, lead_in, chance);
  return key;
}

int cash_check(Visit& visit, int32_t price, std::string_view colour) {
  // A price equal to the gold in hand passes. Nothing is paid here; the caller takes the gold
  // after a 0.
  if (price <= visit.door.player.gold) return 0;
  refuse(visit, "|" + std::string(colour) + "|You don't seem to have the cash!");
  return 1;
}

void refuse(Visit& visit, std::string_view message) {
  print(visit, message);
  press_enter_pause(visit, "10");
}

void mark_dead(igm::PlayerRecord& player) { player.status = 5; }

int choose_from_list(Visit& visit, const NumberedList& list) {
  const std::string heading(list.heading);
  print(visit, list.line_break_first ? visit.line_break + heading : heading);
  print(visit, "|5|-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  for (std::string_view line : list.lines) print(visit, line);
  print(visit, list.shows_gold ? "|2|(Enter nothing to abort.) |14|You have " +
                                     number_to_text(visit.door.player.gold) + " gp"
                               : std::string("|2|(Enter nothing to abort.) "));
  print(visit, list.prompt, false);
  const std::string key = read_key(visit);
  print(visit, "");
  special_event_check(visit, list.lead_in, 15);
  if (visit.event_flag == 1) return 0;  // the event took the moment: nothing is chosen
  const int rows = static_cast<int>(list.lines.size());
  // One key is read, so a list can have nine rows at most. With four rows, "3" returns 3, while
  // "0" and "5" fall outside and return 0. The size test has to come first, since key[0] means
  // nothing for an empty key.
  if (key.size() != 1 || key[0] < '1' || key[0] > '0' + rows) return 0;
  return key[0] - '0';
}

void press_enter_pause(Visit& visit, std::string_view colour) {
  print(visit, "|" + std::string(colour) + "|Press enter to continue....", false);
  igm::hotkey_read(visit.door);  // the menus' key stays as it was
  // The return goes back to the start of the row, and 27 blanks cover the 27 characters of the
  // prompt.
  print(visit, "|10|\r" + std::string(27, ' '), true);
}

void dot_pause(Visit& visit, int count, std::string_view colour) {
  for (int i = 1; i < count; ++i) {
    visit.door.sleep_ms(1000);
    print(visit, "|" + std::string(colour) + "|.", false);
  }
}

// Looking for "cat" in "concat cat", the match at position 3 fails because an N stands before it,
// and the search goes on to position 7, which succeeds. Blanks and the ends of the text are the
// sole boundaries, so "cat," does not count.
int whole_word_match(std::string& word, std::string& text) {
  word = igm::upper(igm::trim(word));
  text = igm::upper(text);
  if (word.size() > text.size()) return 0;
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (text.compare(i, word.size(), word) != 0) continue;
    const bool alone_before = i == 0 || text[i - 1] == ' ';
    const size_t after = i + word.size();
    const bool alone_after = after == text.size() || text[after] == ' ';
    if (alone_before && alone_after) return 1;
  }
  return 0;
}

// nearbyint follows the current rounding mode, which by default sends halves to the even side:
// 10.5 to 10, 11.5 to 12.
int32_t round_even(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace vmoth

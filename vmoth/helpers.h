// The small operations every attraction uses: random numbers, the player's
// typed numbers, numbers as text, paying, refusals and pauses, and the
// screens' shared shapes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "vmoth/visit.h"

namespace vmoth {

// A uniform integer from low to high inclusive, the source re-seeded from
// the time of day first: the door's own chance. Attractions draw through
// visit.chance().
int32_t random_integer(igm::Door& door, int32_t low, int32_t high);

// Re-seeds the run's random source from the time of day plus `offset`.
void reseed_from_clock(igm::Door& door, double offset = 0);

// "" gives 0; any character but a digit gives -1; otherwise the value,
// wrapping in 32 bits (and, for the integer, to its low 16 bits).
int16_t decimal_to_integer(std::string_view text);
int32_t decimal_to_long(std::string_view text);

// Numbers as the game prints them: plain digits, "-" before a negative.
std::string number_to_text(int16_t v);
std::string number_to_text(int32_t v);
std::string number_to_text(float v);  // at most seven significant digits

// Prints the refusal ("You don't seem to have the cash!" in `colour`) and
// pauses when the price is above the gold in hand; returns 1 then, else 0.
int cash_check(Visit& visit, int32_t price, std::string_view colour = "12");

// "|<colour>|Press enter to continue....", any key, then the prompt wiped.
void press_enter_pause(Visit& visit, std::string_view colour = "10");

// A refusal: its message, then the pause; nothing changes.
void refuse(Visit& visit, std::string_view message);

// Marks the player dead, as LORD reads the status byte.
void mark_dead(igm::PlayerRecord& player);

// count - 1 dots, one a second.
void dot_pause(Visit& visit, int count, std::string_view colour);

// 1 when `word` stands alone in `text` (blank-separated). Both are changed
// in place: the word upper-cased and trimmed, the text upper-cased.
int whole_word_match(std::string& word, std::string& text);

// Shorthands for the door kit's printing.
void print(Visit& visit, std::string_view text, bool line_end = true);
void print_lines(Visit& visit, std::initializer_list<std::string_view> lines);

// The player's name as news lines carry it: the 20-character field with
// its leading blanks cut, the trailing ones kept.
std::string news_name(const Visit& visit);

// The player's name with its trailing blanks cut, as the bar counter's
// and the dates' news lines carry it.
std::string trimmed_name(const Visit& visit);

// `count` copies of a glyph.
std::string repeated(std::string_view glyph, int count);

// The magenta box an attraction's screen opens with: a row of "▄", the
// title in colour 13 between bars and blanks, a row of "▀" under it, the
// text lines (each with its own bars) and a closing row of "▀".
void print_box(Visit& visit, int blanks_before, std::string_view title, int blanks_after,
               std::initializer_list<std::string_view> lines);

// A numbered list to choose one row from: drinks, topics, dishes, flirts.
struct NumberedList {
  std::string_view heading;
  std::span<const std::string_view> lines;  // rows 1, 2, ...
  std::string_view prompt;
  std::string_view lead_in;      // of the special event check, chance 15
  bool line_break_first = true;  // the visit's line break before the heading
  bool shows_gold = true;        // the gold in hand after "(Enter nothing to abort.)"
};

// Prints the list under a rule, reads one key and runs the event check.
// Returns the row chosen (1 to the number of lines), or 0 when an event
// dropped the choice (visit.event_flag is 1 then) or the key chose no row
// (Enter included).
int choose_from_list(Visit& visit, const NumberedList& list);

// A menu's key through the kit's hotkey read, also kept as the visit's last
// key. The menu acts on what this returns: an event run after the read
// cannot change it.
std::string read_key(Visit& visit);

// One turn of a menu's key loop: the key read with the cursor at (row,
// column), upper-cased, the line ended, then the menu's special event
// check, which cannot change the key.
std::string menu_key(Visit& visit, int row, int column, std::string_view lead_in, int chance);

// Round to the nearest integer, a half going to the even neighbour.
int32_t round_even(double v);

}  // namespace vmoth

#include <limits>

namespace vmoth {

// A field plus a change, stopping at the ends of the field's range rather
// than wrapping into the wrong sign.
template <class Field>
Field add_clamped(Field field, int64_t delta) {
  const int64_t sum = static_cast<int64_t>(field) + delta;
  if (sum > std::numeric_limits<Field>::max()) return std::numeric_limits<Field>::max();
  if (sum < std::numeric_limits<Field>::min()) return std::numeric_limits<Field>::min();
  return static_cast<Field>(sum);
}

}  // namespace vmoth

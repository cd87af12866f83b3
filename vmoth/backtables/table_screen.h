// What the five back tables share: the framed screen with the table's two
// text lines, and the key loop under it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "vmoth/visit.h"

namespace vmoth {

// The head of a table's screen: the title with the blanks around it inside
// the frame, and the two text lines as printed (colour codes and the right
// bar included).
struct TableScreen {
  std::string_view title;
  int blanks_before;
  int blanks_after;
  std::string first_line;
  std::string second_line;
};

// A second text line that quotes the table's question: the opening words,
// the question in double quotes, the blanks, the right bar.
std::string question_line(std::string_view opening, std::string_view question, int blanks);

// Clears the screen and draws the frame with the title and the two lines.
void draw_table_head(Visit& visit, const TableScreen& screen);

// The whole table: the head, "|2|", the option lines, an empty line and
// the prompt without a line end.
void draw_table(Visit& visit, const TableScreen& screen,
                std::initializer_list<std::string_view> options);

// Reads keys at row `row`, column 25 until one of `keys` comes, ignoring
// the rest without a redraw; returns it upper-cased.
char table_key(Visit& visit, int row, std::string_view keys);

// The prompt, then the one key a lesson or a dose takes, read as a number:
// Enter gives 0 and anything but a digit -1.
int32_t numbered_choice(Visit& visit, std::string_view prompt);

// The refusal of a choice that was not 1 to 3.
void invalid_choice(Visit& visit);

}  // namespace vmoth

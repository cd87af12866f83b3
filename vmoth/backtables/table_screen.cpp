/*
 * Builds and runs the screen the tables have in common. A table calls draw_table with its
 * TableScreen and options, then table_key for the answer; the healing screen uses draw_table_head
 * alone and prints its own prompt.
 */
#include "vmoth/backtables/table_screen.h"

#include "igm/cp437.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

// The blanks are not worked out here, so a changed text needs a recount to 78 columns, colour
// codes not counted. The madman's line: 24 for the opening, 26 for the quoted question, 27 blanks,
// 1 bar.
std::string question_line(std::string_view opening, std::string_view question, int blanks) {
  return std::string(opening) + '"' + std::string(question) + '"' +
         std::string(static_cast<size_t>(blanks), ' ') + std::string("|5|█"_cp);
}

void draw_table_head(Visit& visit, const TableScreen& screen) {
  igm::clear_screen(visit.door);
  print_box(visit, screen.blanks_before, screen.title, screen.blanks_after,
            {screen.first_line, screen.second_line});
}

void draw_table(Visit& visit, const TableScreen& screen,
                std::initializer_list<std::string_view> options) {
  draw_table_head(visit, screen);
  print(visit, "|2|");
  for (std::string_view option : options) print(visit, option);
  print(visit, "");
  print(visit, "|10|So, whats on your mind?|14| ", false);
}

char table_key(Visit& visit, int row, std::string_view keys) {
  while (true) {
    // The prompt takes 24 columns, so 25 is just behind it; a rejected key brings the cursor back
    // there.
    igm::position_cursor(visit.door, row, 25);
    read_key(visit);
    print(visit, "|1|");
    const std::string key = igm::upper(visit.key);
    // Enter reads as "", which every text "contains".
    if (key.size() == 1 && keys.find(key.front()) != std::string_view::npos) return key.front();
  }
}

int32_t numbered_choice(Visit& visit, std::string_view prompt) {
  print(visit, prompt, false);
  read_key(visit);
  print(visit, "");
  return decimal_to_long(visit.key);
}

void invalid_choice(Visit& visit) {
  refuse(visit, "|10|What was that??  Enter a valid number next time!");
}

}  // namespace vmoth

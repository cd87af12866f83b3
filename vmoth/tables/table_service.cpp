/*
 * Draws the tables' screen and loops over single keys, handing each one to the attraction it names
 * until S returns to the caller. A special event check follows each key, and its flag decides what
 * happens after a key that offers nothing. The screen is redrawn after each attraction or event,
 * as those may have written over it; otherwise only the cursor moves back to the prompt.
 */
#include "vmoth/tables/table_service.h"

#include <string>

#include "igm/cp437.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/backtables/back_tables.h"
#include "vmoth/blackjack/black_jack.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"
#include "vmoth/tables/flirt.h"
#include "vmoth/tables/food.h"

namespace vmoth {

using namespace igm::literals;

namespace {

// Where the cursor waits for the next key: after "So, whats on your mind? ".
constexpr int kPromptRow = 16;
// The prompt shows 23 characters and a blank, so the next free column is 25. Rewording it, or
// adding a line above it, means changing these two constants.
constexpr int kPromptColumn = 25;

// The prompt must be printed last and without a line end, because the loop reads its key right
// there.
void draw_tables(Visit& visit) {
  const bool female = visit.female();
  igm::clear_screen(visit.door);
  const std::string greeting = "\"Hi There! Is there anything I can do for you?\"";
  constexpr std::string_view kFirst =
      "|5|█ |2|You walk off to the right of you and you sit down at one of the tables.  A |5|█"_cp;
  // The texts are padded by hand to keep the right border straight: "waiter" is two letters
  // shorter than "waitress", so its greeting line has six blanks before the border instead of
  // four.
  if (female) {
    print_box(
        visit, 29, "The Velvet Moth Tables", 25,
        {kFirst,
         std::string("|5|█ |2|waiter aproches you.  "_cp) + greeting + std::string("|5|      █"_cp),
         "|5|█ |2|the waiter asks.  You can't seem to keep yourself from noticing|5|            █"_cp,
         "|5|█ |2|his very attractive features...                                  |5|          █"_cp});
  } else {
    print_box(
        visit, 29, "The Velvet Moth Tables", 25,
        {kFirst,
         std::string("|5|█ |2|waitress aproches you.  "_cp) + greeting + std::string("|5|    █"_cp),
         "|5|█ |2|the waitress asks.  You can't seem to keep yourself from noticing         |5| █"_cp,
         "|5|█ |2|her very attractive features...                                   |5|         █"_cp});
  }
  print(visit, "");
  print(visit, "|10|                    (|13|O|10|) |2|Order some grub");
  print(visit, female ? "|10|                    (|13|F|10|) |2|Flirt with the waiter"
                      : "|10|                    (|13|F|10|) |2|Flirt with the waitress");
  print(visit, "|10|                    (|13|G|10|) |2|Go to another table");
  print(visit, "|10|                    (|13|H|10|) |2|Head over to the BJ tables");
  print(visit, "|10|                    (|13|S|10|) |2|Stand up and leave");
  print(visit, "");
  print(visit, "|10|So, whats on your mind?|14| ", false);
}

}  // namespace

void table_service(Visit& visit) {
  draw_tables(visit);
  while (true) {
    // Raised to upper case so that "h" and "H" both match.
    const std::string key = igm::upper(read_key(visit));
    print(visit, "|10|");
    special_event_check(visit, "You are about to answer when...", 10);
    // A chosen action goes ahead even when an event interrupted the choice.
    if (key == "H") {
      play_black_jack(visit);
    } else if (key == "O") {
      order_food(visit);
    } else if (key == "F") {
      flirt_menu(visit);
    } else if (key == "G") {
      back_tables(visit);
    } else if (key == "S") {
      // Leaves without a redraw; the screen is then the caller's concern.
      return;
    } else if (visit.event_flag != 1) {
      // Nothing was written over the screen: wait at the prompt again.
      igm::position_cursor(visit.door, kPromptRow, kPromptColumn);
      // Skips the redraw below. An unlisted key during an event does not come here, so the screen
      // is drawn afresh over the event's text.
      continue;
    }
    draw_tables(visit);
  }
}

}  // namespace vmoth

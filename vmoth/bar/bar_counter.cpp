/*
 * Draws the counter menu and turns each key into one of four actions, or into the return that ends
 * the loop. The actions put their own text on the screen, so the counter is drawn again after each
 * of them. Prices, limits and effects stay with the called functions, and the loop keeps no state
 * of its own between keys.
 */
#include "vmoth/bar/bar_counter.h"

#include "igm/cp437.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/bar/bar_parts.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"
#include "vmoth/tables/dates.h"

namespace vmoth {

using namespace igm::literals;

void draw_bar_counter(Visit& visit) {
  igm::clear_screen(visit.door);
  print_box(
      visit, 29, "The Velvet Moth Bar", 28,
      {"|5|█ |2|You walk off to the left of you and you sit down on one of the stools.  The|5|█"_cp,
       "|5|█ |2|bartender walks over to you. \"Welcome! What can I do for you?\" he asks.    |5|█"_cp});
  print(visit, "");
  print_lines(visit, {"|10|                    (|13|O|10|) |2|Order a drink",
                      "|10|                    (|13|A|10|) |2|Ask for some information",
                      "|10|                    (|13|B|10|) |2|Bribe the bartender",
                      "|10|                    (|13|G|10|) |2|Get youself a date",
                      "|10|                    (|13|S|10|) |2|Stand up and leave"});
  print(visit, "");
  print(visit, "|10|So, whats on your mind?|14| ", false);
}

void bar_counter(Visit& visit) {
  draw_bar_counter(visit);
  while (true) {
    // The empty line above the prompt, not the prompt's own row.
    const std::string key = menu_key(visit, 13, 25, "The bartendor stares at you when...", 20);
    if (key == "O") {
      bar::order_drink(visit);
    } else if (key == "A") {
      bar::buy_information(visit);
    } else if (key == "B") {
      bar::bribe_bartender(visit);
    } else if (key == "G") {
      get_a_date(visit);
    } else if (key == "S") {
      return;
    } else if (visit.event_flag != 1) {
      // The key named no action and no event is flagged, so the counter still stands and only the
      // key is read again. With the flag at 1 control falls through to the redraw.
      continue;  // nothing to redraw
    }
    draw_bar_counter(visit);
  }
}

}  // namespace vmoth

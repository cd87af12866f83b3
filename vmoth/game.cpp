/*
 * Runs a visit from start-up to exit status. play readies the day's record, shows the title
 * screens and enters main_menu, which loops between reading a key, running the event check and
 * calling the chosen attraction. The loop has no way out of its own: a visit ends by an exit
 * request thrown from somewhere below, which play catches and turns into the status. title_screens
 * also fills in the visit's shared texts, so it has to run before the menu.
 */
#include "vmoth/game.h"

#include "igm/cp437.h"
#include "igm/news.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/bank/bank.h"
#include "vmoth/bar/bar_counter.h"
#include "vmoth/bathroom/bathroom.h"
#include "vmoth/brawl/brawl.h"
#include "vmoth/daily.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"
#include "vmoth/stats.h"
#include "vmoth/tables/look_around.h"
#include "vmoth/tables/table_service.h"
#include "vmoth/visit_end.h"

namespace vmoth {

using namespace igm::literals;

namespace {

constexpr std::string_view kCabinLines[] = {
    "|2|As you wonder through the outskirts of your town, you seem to find yourself in",
    "|2|a strange part of the forest you never seen before.  You roam around hoping ",
    "|2|to find an area that is known to you and before you know it, you are standing",
    "|2|before a small cabin, surrounded by a purple mist, The Velvet Moth.  You see",
    "|2|people you know from town going in and out of this weird place.  You see that",
    "|2|they are laughing and enjoying themselves so you can help but walk up to",
    "|2|the small cabin and step inside.",
};

}  // namespace

void title_screens(Visit& visit) {
  igm::Door& door = visit.door;
  igm::show_display_file(door, "MAINSCR");
  if (visit.clean_mode()) print(visit, "|15|Clean mode is ON!");
  // Set before anything else is played, since return_to_town and the numbered lists put it in
  // front of their text.
  visit.line_break = "\n\r";
  // One row further down in clean mode, which has printed a line of its own.
  igm::position_cursor(door, visit.clean_mode() ? 23 : 22, 1);
  print(visit, "");
  press_enter_pause(visit, "10");

  igm::clear_screen(door);
  igm::show_display_file(door, "CABIN");
  for (std::string_view line : kCabinLines) print(visit, line);
  press_enter_pause(visit, "10");

  // These two words follow the player's sex, naming the other one: "men" and "him" for a female
  // player.
  visit.plural_word = visit.female() ? "men" : "women";
  visit.object_pronoun = visit.female() ? "him" : "her";
}

void draw_main_menu(Visit& visit) {
  igm::clear_screen(visit.door);
  // The blanks and the title must fill the 76 columns between the bars: 30 + 15 + 31. The text
  // lines bring their own bars and have to be padded by hand to the same width, not counting the
  // colour codes.
  print_box(
      visit, 30, "The Velvet Moth", 31,
      {"|5|█ |2|You shuffle inside and find the place crowded with people.  Everywhere     |5|█"_cp,
       "|5|█ |2|there seems to be something happening and a crowd gathering.  You see just|5| █"_cp,
       "|5|█ |2|ahead of you is a bathroom.  Next to you is a bar and on the other side are|5|█"_cp,
       visit.female()
           ? std::string_view(
                 "|5|█|2| some tables.  You can't help but notice the atractive males around.        |5|█"_cp)
           : std::string_view(
                 "|5|█|2| some tables.  You can't help but notice the atractive females around.      |5|█"_cp)});
  print(visit, "");
  // clang-format off
  print(visit, "|10|            (|13|S|10|) |2|Sit at the bar         |10|  (|13|W|10|) |2|Walk into the bathroom");
  print(visit, "|10|            (|13|G|10|) |2|Go sit at a table      |10|  (|13|H|10|) |2|Head over to the bank");
  print(visit, "|10|            (|13|B|10|) |2|Start a Brawl          |10|  (|13|R|10|) |2|Return to town");
  print(visit, "|10|            (|13|L|10|) |2|Look around you        |10|  (|13|*|10|) |2|Your stats");
  // clang-format on
  print(visit, "");
  print(visit, "|10|So, where are ya headed to?|14| ", false);
}

void main_menu(Visit& visit) {
  igm::Door& door = visit.door;
  draw_main_menu(visit);
  while (true) {
    // The prompt's place on the drawn screen: eight rows of box, a blank, four rows of choices and
    // another blank put it on row 15, and its 27 characters end just before column 28. A row added
    // to draw_main_menu means a new number here.
    igm::position_cursor(door, 15, 28);
    // Kept apart from the shared key, which an event (its brawl included)
    // must not be able to change under this menu.
    const std::string key = igm::upper(read_key(visit));
    // Runs before the key is acted on, and for keys that choose nothing as well. When the event
    // comes back, the player's choice still goes ahead.
    special_event_check(visit, "You are about to go do what you wanted when...", 10);
    if (key == "S") {
      bar_counter(visit);
    } else if (key == "G") {
      table_service(visit);
    } else if (key == "B") {
      start_brawl_from_menu(visit);
    } else if (key == "L") {
      look_around(visit);
    } else if (key == "W") {
      bathroom(visit);
    } else if (key == "R") {
      return_to_town(visit);
    } else if (key == "H") {
      igm::clear_screen(door);
      bank(visit);
    } else if (key == "*") {
      stats_screen(visit);
    } else if (visit.event_flag != 1) {
      // Reached with an unknown key and no event, so the menu is still on the screen. After an
      // event the screen has been written over, and control falls through to the redraw.
      continue;  // nothing to redraw
    }
    draw_main_menu(visit);
  }
}

void return_to_town(Visit& visit) {
  print(visit, "");
  press_enter_pause(visit, "10");
  print(visit, visit.line_break + "|2|Returning you to the " + visit.door.settings.place_name);
  // The exit saves the day once, before the record.
  if (!visit.door.has_save_hook()) save_day_with_the_record(visit);
  visit.door.exit(igm::Save::kYes);
}

int play(igm::Door& door) {
  door.set_game(kGameName, kGameVersion);
  try {
    door.start_up();
    // Declared outside the inner try, so the visit still exists while the handlers below end the
    // door.
    Visit visit(door);
    try {
      // The day's record must be loaded before it is saved, and both come ahead of the title
      // screens, whose pauses can already end the visit.
      settle_last_end(visit);
      load_daily_record(visit);
      save_day_with_the_record(visit);
      title_screens(visit);
      main_menu(visit);
    } catch (const igm::RuntimeError& e) {
      // The game's own code has nothing to try again: a file error ends the
      // visit here, keeping what it can.
      igm::stop_for_error(door, e);
    } catch (const std::exception&) {
      // Asks for no save, unlike return_to_town. An exit request thrown from a handler passes by
      // its sibling handlers and reaches the outer catch. DoorExitRequest must not derive from
      // std::exception, or an ordinary exit would land here.
      igm::error_trap(door, 51);  // internal error
      door.exit(igm::Save::kNo, igm::kExitFatal);
    }
  } catch (const igm::DoorExitRequest& e) {
    return e.status;
  }
  // main_menu does not return, so the usual end of a visit goes through the catch above and not
  // this line.
  return igm::kExitNormal;
}

}  // namespace vmoth

#include "vmoth/bathroom/bathroom.h"

#include <string>
#include <string_view>

#include "igm/cp437.h"
#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/bathroom/wall.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

namespace {

constexpr size_t kMostText = 70;

void draw_bathroom(Visit& visit) {
  igm::clear_screen(visit.door);
  print_box(
      visit, 27, "The Velvet Moth Bathroom", 25,
      {"|5|█ |2|You walk off to the bathroom and you walk in, hoping no one is in there.   |5|█"_cp,
       "|5|█ |2|As soon as you walk in, you notice the horible smell.                      |5|█"_cp});
  print_lines(visit, {"", "|10|                      (|13|G|10|) |2|Go to the bathroom",
                      "|10|                      (|13|R|10|) |2|Read writting on wall",
                      "|10|                      (|13|L|10|) |2|Leave the bathroom", "",
                      "|2|Enter exits bathroom"});
}

// Above and below the wall: four shaded bars, 76 columns.
std::string wall_rule() {
  std::string rule = "|10|";
  for (int i = 0; i < 4; ++i)
    rule += std::string("░▒▓"_cp) + repeated("█"_cp, 13) + std::string("▓▒░"_cp);
  return rule;
}

void read_the_wall(Visit& visit) {
  igm::clear_screen(visit.door);
  show_wall(visit);
  print(visit, "|13|(|2|A|13|)dd a line or (|2|C|13|)ontinue [|2|C|13|]: ", false);
  const std::string key = igm::upper(read_key(visit));
  print(visit, "");
  if (key == "A") add_wall_line(visit);
}

}  // namespace

void bathroom(Visit& visit) {
  while (true) {
    draw_bathroom(visit);
    print(visit, "|10|What are you gonna do? |14|", false);
    const std::string key = igm::upper(read_key(visit));
    print(visit, "");
    if (key == "G") {
      use_bathroom(visit);
    } else if (key == "R") {
      read_the_wall(visit);
    } else {
      return;  // L, Enter and every other key leave
    }
  }
}

void use_bathroom(Visit& visit) {
  DailyRecord& daily = visit.daily;
  if (daily.bathroom_today == 1) {
    refuse(visit, "|13|You really don't have the urge right now.....");
    return;
  }
  // The day's use is taken before anything can wait: an event's pauses or
  // the pause after the hit points. Leaving at either finds it used.
  daily.bathroom_today = 1;
  special_event_check(visit, "You are about to sit down when...", 30);
  if (visit.event_flag == 1) return;  // the event took the visit, and the hit points with it
  print_lines(visit,
              {"|13|You sit down and you let loose what you have been holding in for days....",
               "|13|You feel very relieved......", "|2|(5 hitpoints have been restored.)"});
  igm::PlayerRecord& p = visit.door.player;
  p.hit_points = add_clamped(p.hit_points, 5);  // past the maximum too
  press_enter_pause(visit, "10");
}

void show_wall(Visit& visit) {
  print(visit, "|13|The Velvet Moth Bar Bathroom Wall");
  print(visit, wall_rule());
  for (const std::string& line : read_wall(visit.door)) {
    print(visit, "|3|" + igm::backtick_translation(visit.door, line));
  }
  print(visit, wall_rule());
}

void add_wall_line(Visit& visit) {
  igm::Door& door = visit.door;
  print(visit, "|10|Enter the text you wish to add.  Enter to abort (70 Max)");
  print(visit, "|13|> ", false);
  igm::set_colour(door, 14, 0, 0);
  const std::string text = igm::line_input(door, " ");
  print(visit, " ");
  const std::string kept = wall_text(text.substr(0, kMostText));
  if (kept.empty() || kept == " ") return;  // a text of codes alone is no text
  add_to_wall(door, "  `%" + trimmed_name(visit) + ":", "  `2" + kept);
}

}  // namespace vmoth

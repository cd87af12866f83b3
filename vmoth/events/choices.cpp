// The events that ask the player a question or start a brawl.
#include <initializer_list>

#include "igm/input.h"
#include "igm/news.h"
#include "igm/text.h"
#include "vmoth/brawl/brawl.h"
#include "vmoth/events/event_parts.h"
#include "vmoth/helpers.h"

namespace vmoth::events {
// Gives the answer as text and leaves its reading to the caller: wishing_well turns it into a
// number, the other events compare it in upper case.
std::string event_answer(Visit& visit) { return igm::hotkey_read(visit.door); }

void punch_and_brawl(Visit& visit) {
  print(visit, "|2|A man walks up to you and he punches you in the face!");
  print(visit, visit.clean_mode() ? "|2|You get pissed as heck and begin to beat on him.  Before"
                                  : "|2|You get pissed as hell and begin to beat on him.  Before");
  print(visit, "|2|you know it, a browl has broken out!");
  igm::news_entry(visit.door, "`5A brawl started at the Velvet Moth, much to the suprise of " +
                                  news_name(visit));
  press_enter_pause(visit, "10");
  // The flag makes the brawl skip its opening and the bartender's refusal,
  // and keeps it out of the day's count of brawls.
  visit.event_brawl_flag = 1;
  brawl(visit);
  // Cleared again, or a later brawl in the same visit would also skip its opening and stay out of
  // the day's count.
  visit.event_brawl_flag = 0;
}

// Grants one wish. `p` refers to the player record held by the door, so a gift takes effect there
// at once, and the function has nothing to write back at the end.
void wishing_well(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  print_lines(visit, {"|2|A young man walks up to you and he asks you to fallow him.",
                      "|2|You fallow him to the back of the bar to a wishing well.",
                      "|2|You tells you that you are the chosen one and may make a wish.",
                      "|2|You think about your answer."});
  print_lines(visit, {"|10|(|13|1|10|) Charm             (|13|2|10|) Children",
                      "|10|(|13|3|10|) Money             (|13|4|10|) Strength",
                      "|10|(|13|5|10|) Hit Points        (|13|6|10|) A Horse",
                      "|10|(|13|7|10|) Defense           (|13|8|10|) Forest Fights"});
  print(visit, "|10|Enter your choice [1-8]: ", false);
  const std::string answer = event_answer(visit);
  print(visit, "");
  // An answer that does not come out as 1 to 8 lands in the default branch, which ends the event
  // without a gift. The case numbers have to match the menu printed above.
  switch (decimal_to_long(answer)) {
    case 1:
      print_lines(visit, {"|10|The man looks at you in a sexual way.",
                          "|10|You decide to leave before he is too turned on by you."});
      p.charm = add_clamped(p.charm, 1);
      break;
    case 2:
      print_lines(visit, {"|10|Before you know it, some young child is next to you.",
                          "|10|You wonder where he came from but you have a funny feeling",
                          "|10|that he's your child so you take home."});
      p.children = add_clamped(p.children, 1);
      break;
    case 3:
      print(visit, "|10|Your wallet seems to get larger as you walk away.");
      p.gold = add_clamped(p.gold, 1000);
      break;
    case 4:
      print(visit, "|10|Your muscles seems to grow all at once.");
      p.attack = add_clamped(p.attack, 10);
      break;
    case 5:
      print(visit, "|10|You get stronger as you walk away.");
      // Raises the maximum alone; the current hit points stay as they were.
      p.max_hit_points = add_clamped(p.max_hit_points, 2);
      break;
    case 6:
      // The horse is a flag, not a count, so it is set to 1 instead of added to. A player who
      // already has one uses up the wish and gains nothing.
      if (p.horse == 1) {
        print(visit, "|10|You seem to have forgotten that you have a horse.");
      } else {
        print_lines(visit, {"|10|All of a sudden a horse's nose nudges your back and",
                            "|10|you take him."});
        p.horse = 1;
      }
      break;
    case 7:
      print(visit, "|10|You feel stronger now.");
      p.defense = add_clamped(p.defense, 10);
      break;
    case 8:
      print(visit, "|10|The well has given you the courage to search the forest some more.");
      p.forest_fights = add_clamped(p.forest_fights, 10);
      break;
    default:
      print(visit, "|10|You just walk off leaving them behind.");
      break;
  }
}

void tripped(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  print_lines(visit, {"|2|You trip on the floor and are nocked out cold.",
                      "|2|You wake up behind the bar.", "|10|What do you want to do?",
                      "|2|(|13|L|2|) Look around a while.", "|2|(|13|R|2|) Return to the bar."});
  print(visit, "|10|What's your decision [R]? ", false);
  const std::string key = igm::upper(event_answer(visit));
  print(visit, "");
  // Only L, in either case, goes looking. Whatever else comes back counts as the R offered as the
  // default, and leaves the player unchanged.
  if (key != "L") {
    print(visit, "|10|You head back inside.");
    return;
  }
  // Found and kept before the dots: a caller who leaves during them has it.
  const int32_t find = visit.chance().draw(1, 50);
  // Starts out as the text for the lowest band, which is why the last else below adds the defense
  // without setting `found`. Texts and amounts are separate literals and have to be changed
  // together.
  std::string_view found = "|13|50 more defense!";
  // The thresholds are tested from the top and cut 1 to 50 into five bands of ten. A draw of 27
  // fails 41 and 31 but passes 21, so it brings 1000 gold; 10 or less brings the defense. The
  // order of the tests matters: with the lowest threshold first, the bands above it would not be
  // reached.
  if (find >= 41) {
    found = "|13|a pouch with 5 gems in it!";
    p.gems = add_clamped(p.gems, 5);
  } else if (find >= 31) {
    found = "|13|a child!";
    p.children = add_clamped(p.children, 1);
  } else if (find >= 21) {
    found = "|13|1000 gold.";
    p.gold = add_clamped(p.gold, 1000);
  } else if (find >= 11) {
    found = "|13|100 more strength!";
    p.attack = add_clamped(p.attack, 100);
  } else {
    p.defense = add_clamped(p.defense, 50);
  }
  print(visit, "|2|You look around you and find.", false);
  // By now the find is already in the player's record; the dots only hold back the text that names
  // it.
  dot_pause(visit, 4, "10");
  print(visit, found);
}

void new_love(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  // Clean mode asks no question and posts no news. It gives 1 charm and returns, so the 10 charm
  // and the lay at the end belong to the other path alone.
  if (visit.clean_mode()) {
    print(visit, "|2|You find new love for life! (+1 charm)");
    p.charm = add_clamped(p.charm, 1);
    return;
  }
  // Selects the wording here and in both replies below; the gains do not depend on it.
  const bool female = visit.female();
  if (female) {
    print_lines(visit,
                {"|2|A sexy young man comes up to you and begins to",
                 "|2|kiss you all over.  He urges you to go with him to a back", "|2|room."});
    print(visit, "|10|Go with him [y/N]? ", false);
  } else {
    print_lines(visit,
                {"|2|A beutiful young woman comes up to you and begins to",
                 "|2|kiss you all over.  She urges you to go with her to a back", "|2|room."});
    print(visit, "|10|Go with her [y/N]? ", false);
  }
  const std::string answer = event_answer(visit);
  print(visit, "");
  // Only Y accepts. Other answers count as the N shown as the default and return before the news
  // and the gains.
  if (igm::upper(answer) != "Y") {
    print(visit, female ? "|2|You tell him to scram and he runs off."
                        : "|2|You tell her to scram and she runs off.");
    return;
  }
  // Built once for both branches, each of which posts it a single time: the first after the line
  // with the gains, the second before it.
  const std::string news = "`5" + news_name(visit) + "`5 got lucky at the Velvet Moth!";
  if (female) {
    print_lines(visit, {"|13|You go with him to a back room where 2 hours later you are glad",
                        "|13|you went with him."});
    print(visit, "|2|(+1 lays, +10 Charm)");
    igm::news_entry(visit.door, news);
  } else {
    print_lines(visit, {"|13|You go with her to a back room where 2 hours later you are glad",
                        "|13|you went with her."});
    igm::news_entry(visit.door, news);
    print(visit, "|2|(+1 lays, +10 Charm)");
  }
  // Shared by both branches. The amounts are also spelled out in the two lines printed above, so a
  // change here has to be made there as well.
  p.charm = add_clamped(p.charm, 10);
  p.lays = add_clamped(p.lays, 1);
}

// Drinking adds 5 to the current hit points and leaves the maximum alone, so a player at 20 of 20
// walks off with 25 of 20.
void mug_of_mixture(Visit& visit) {
  print_lines(visit, {"|10|You find a mug with some wierd mixture in it!",
                      "|2|You look around and find that it is alone on this table.",
                      "|2|You walk over to it and look at it."});
  print(visit, "|10|Drink the stuff [y/N]? ", false);
  const std::string key = igm::upper(event_answer(visit));
  print(visit, "");
  // Only a Y drinks; any other answer leaves the mug and the hit points untouched.
  if (key != "Y") {
    print(visit, "|10|You leave it alone and you walk off.");
    return;
  }
  print_lines(visit, {"|13|You grab the drink and you slam it down.",
                      "|2|You notice it's horrible taste but you begin to feeling better.",
                      "|2|(+5 hit points)"});
  // Not held to the maximum hit points.
  visit.door.player.hit_points = add_clamped(visit.door.player.hit_points, 5);
}

}  // namespace vmoth::events

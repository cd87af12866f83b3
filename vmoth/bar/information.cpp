// The bartender's information: six topics, one a day.
#include <array>

#include "igm/news.h"
#include "vmoth/bar/bar_parts.h"
#include "vmoth/helpers.h"

namespace vmoth::bar {
namespace {

// In the order of the rows in topic_lines: topic 3 is charged kPrices[2], which is 30,000 gp. The
// menu text repeats these amounts, so a price has to be changed in both places.
constexpr int32_t kPrices[] = {1000, 2000, 30000, 50000, 100000, 500000};
// Ties the sixth row to its case in tell and to the check for a horse already owned in
// buy_information.
constexpr int kHorses = 6;

// The menu; topic 3 is the other sex.
std::array<std::string_view, 6> topic_lines(const Visit& visit) {
  // The views point at string literals, so they stay valid after this function returns. Text built
  // at run time could not be handed back this way.
  return {"|1|(|13|1|1|) |2|Defense            -  |14|1,000 gp",
          "|1|(|13|2|1|) |2|Attacking          -  |14|2,000 gp",
          visit.female() ? "|1|(|13|3|1|) |2|Men                -  |14|30,000 gp"
                         : "|1|(|13|3|1|) |2|Women              -  |14|30,000 gp",
          "|1|(|13|4|1|) |2|Strength           -  |14|50,000 gp",
          "|1|(|13|5|1|) |2|Children           -  |14|100,000 gp",
          "|1|(|13|6|1|) |2|Horses             -  |14|500,000 gp"};
}

// What the bartender tells, and what it does for the player.
void tell(Visit& visit, int topic) {
  // Expects a topic from 1 to 6 that is already paid for; the daily flag and the closing pause are
  // left to buy_information.
  igm::PlayerRecord& p = visit.door.player;
  switch (topic) {
    case 1:
      print_lines(
          visit,
          {"|13|The Bartender talks on about how he defended his store from a robber.",
           "|13|You listen very closly and learn a thing or two.", "|2| (+5 defense point)"});
      p.defense = add_clamped(p.defense, 5);
      break;
    case 2:
      print_lines(visit, {"|13|The Bartender starts talking about the Red Dragon he killed.",
                          "|13|You find it hard to believe but you listen anyways.",
                          "|2| (+5 strength point)"});
      p.attack = add_clamped(p.attack, 5);
      break;
    case 3:
      print(visit, "|13|The Bartender looks at you strangly and tries his best to explain ");
      // Printed on its own because the word comes from the visit at run time, while print_lines
      // gets fixed texts elsewhere here.
      print(visit, "|13|" + visit.plural_word + " but he seems to be at a loss for words. ");
      print(visit, "|2| (You gain 10 charm.)");
      p.charm = add_clamped(p.charm, 10);
      break;
    case 4:
      print_lines(visit,
                  {"|13|You stare at the bartender as he flexes his muscles, but",
                   "|13|the only thing bulging out is his pot belly.",
                   "|13|You are really discusted, but you do learn what a true warrior isn't.",
                   "|2| (+10 Hit Points)"});
      // A player with 19 of 20 hit points leaves with 29.
      p.hit_points = add_clamped(p.hit_points, 10);  // not held to the maximum
      break;
    case 5:
      print_lines(
          visit,
          {"|13|The Bartender begins to chat about how children are a pain in the butt.  You",
           "|13|hear a baby's cry and you look down and there was one sitting there...",
           "|2| (+1 Child)"});
      p.children = add_clamped(p.children, 1);
      // Of the six topics, this one alone is also announced in the news.
      igm::news_entry(visit.door,
                      "`%" + trimmed_name(visit) + "`5 found a child at the Velvet Moth!");
      break;
    case kHorses:
      print_lines(visit, {"|13|\"A horse, eh?  I got an extra one...\" the bartender explains.",
                          "|13|You fallow him in back where you find a white harse waiting.",
                          "|2| (You now have a horse)"});
      // A flag and not a count: buy_information refuses a second horse while it is 1.
      p.horse = 1;
      break;
    default:
      break;
  }
}

}  // namespace

void buy_information(Visit& visit) {
  // Tested before the menu, so a player who has bought today sees no prices and meets no event
  // check from it.
  if (visit.daily.info_today == 1) {
    print(visit, " ");
    refuse(visit, "|15|Hmmmm, haven't I seen you before?? ");
    return;
  }
  const auto lines = topic_lines(visit);
  const int topic = choose_from_list(
      visit, {"|13|So, what do you want to you want information on? ", lines,
              "|10|Whats on your mind? |14|", "You are about to get some information when..."});
  // An abort, an unknown key or an event ends here with the day's purchase still open.
  if (topic == 0) return;
  const int32_t price = kPrices[topic - 1];
  // The cash comes first: a poor player with a horse hears about the cash.
  if (cash_check(visit, price) == 1) return;
  igm::PlayerRecord& p = visit.door.player;
  // Refused before the payment, so an owner keeps the 500,000 gp and may still buy another topic
  // today.
  if (topic == kHorses && p.horse == 1) {
    refuse(visit, "|12|You don't need a horse!");
    return;
  }
  // The gold goes before tell runs, so the effect is never given unpaid. A player with 60,000 gp
  // who picks topic 4 has 10,000 left.
  p.gold = add_clamped(p.gold, -int64_t{price});
  tell(visit, topic);
  // Set only once a topic has been sold, and before the pause, so leaving at the pause does not
  // reopen the day's purchase.
  visit.daily.info_today = 1;
  press_enter_pause(visit, "10");
}

}  // namespace vmoth::bar

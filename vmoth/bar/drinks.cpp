// The drinks: seven prices, five a day, and one that kills.
#include "igm/news.h"
#include "vmoth/bar/bar_parts.h"
#include "vmoth/game.h"
#include "vmoth/helpers.h"

namespace vmoth::bar {
namespace {

// The row order is the key order: row 1 answers to key 1 and is charged kPrices[0].
// choose_from_list takes its highest valid key from the number of rows, so a new drink needs a row
// here, a price and a case in order_drink.
constexpr std::string_view kDrinkLines[] = {
    "|1|(|13|1|1|) |2|Water              -  |14|1,000 gp",
    "|1|(|13|2|1|) |2|Coke               -  |14|2,000 gp",
    "|1|(|13|3|1|) |2|Duff               -  |14|3,000 gp",
    "|1|(|13|4|1|) |2|Wiskey             -  |14|5,000 gp",
    "|1|(|13|5|1|) |2|The Secret Stuff   -  |14|10,000 gp",
    "|1|(|13|6|1|) |2|Love Potion #9     -  |14|50,000 gp",
    "|1|(|13|7|1|) |2|Urine              -  |14|200,000 gp",
};

// What each drink costs, by key; the last one's menu line says 200,000 but
// it is sold for this.
constexpr int32_t kPrices[] = {1000, 2000, 3000, 5000, 10000, 50000, 100000};
// Must stay the number of the row that kills; order_drink compares the chosen key with it.
constexpr int kDeadlyDrink = 7;

// Ends the visit from inside order_drink, which has already taken the 100,000 gp. The news, the
// count and the death are all set before the pause, so none of them waits for the caller's key.
[[noreturn]] void deadly_drink(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  print_lines(visit, {"|13|You almost die from the smell, but you take a swig anyways.",
                      "|13|\"Well, if the smell doesn't get them, the poison does.\" laughs",
                      "|13|while you slip to your death........",
                      "|2| (What did you expect, you drank friggin piss?\?\?)"});
  igm::news_entry(visit.door,
                  "`%" + trimmed_name(visit) + "`5 died of urine drinking at the Velvet Moth!");
  // Counted here because control never gets back to the count at the end of order_drink.
  visit.daily.drinks_today = add_clamped(visit.daily.drinks_today, 1);
  mark_dead(p);  // the hit points stay as they are
  press_enter_pause(visit, "10");
  // The function is declared noreturn, so this call must not come back.
  return_to_town(visit);
}

}  // namespace

void order_drink(Visit& visit) {
  // The count rises by one for each drink sold, so the sixth order of the day stops here, before
  // the menu is shown.
  if (visit.daily.drinks_today == 5) {
    refuse(visit, "|10|I think you have had too much already!");
    return;
  }
  const int drink =
      choose_from_list(visit, {"|13|So, what'll it be today? ", kDrinkLines,
                               "|10|Whats your poison? |14|", "You are about to order when..."});
  // Zero stands for an empty or unknown key and for an event alike; nothing is charged or counted.
  if (drink == 0) return;
  const int32_t price = kPrices[drink - 1];
  // A 1 means the sale is off, and it comes before any gold moves or the day's count changes.
  if (cash_check(visit, price) == 1) return;

  igm::PlayerRecord& p = visit.door.player;
  // The price is widened before it is negated, and the sum is clamped. With 12,000 gp, drink 4
  // leaves 7,000 here.
  p.gold = add_clamped(p.gold, -int64_t{price});
  // This does not return, which is why the switch below has no case for drink 7.
  if (drink == kDeadlyDrink) deadly_drink(visit);
  switch (drink) {
    case 1:
      print_lines(visit, {"|13|Smart choice! This will help you stay on your feet.",
                          "|2| (+5 defense point)"});
      p.defense = add_clamped(p.defense, 5);
      break;
    case 2:
      print_lines(visit, {"|13|The Caffine makes you feel as light as a feather.",
                          "|2| (+5 strength point)"});
      p.attack = add_clamped(p.attack, 5);
      break;
    case 3:
      print_lines(visit, {"|13|You begin to forget about your problems.",
                          "|2| (Your hit points have been restored.)"});
      p.hit_points = p.max_hit_points;  // also when they stood above the maximum
      break;
    case 4:
      print_lines(visit, {"|13|You get too drunk and lose conciousness.",
                          "|13|You wake up later with 100 bucks in your glass.",
                          "|13|At first you seem happy, but you realize you just paid 5,000 bucks.",
                          "|2| (+100 bucks)"});
      // The full 5,000 gp went above, so the drink costs 4,900 gp in the end.
      p.gold = add_clamped(p.gold, 100);
      break;
    case 5:
      print(visit, "|13|World spins around you as you lose conciousness.");
      print(visit, visit.clean_mode() ? "|13|You wake up in feeling tougher than heck."
                                      : "|13|You wake up in feeling tougher than hell.");
      print(visit, "|2| (+10 Max Hit Points)");
      // Only the maximum rises; the current hit points are left alone, so drink 3 is one way to
      // fill the gap.
      p.max_hit_points = add_clamped(p.max_hit_points, 10);
      break;
    case 6:
      print_lines(visit,
                  {"|13|You sip some of that magic potion and you begin to kiss everything",
                   "|13|in sight, until you kissed the friggin bartender.  Even he can't help",
                   "|13|but to notice your new charm.", "|2| (+2 charm)"});
      p.charm = add_clamped(p.charm, 2);
      break;
    default:
      break;
  }
  // Reached by the six harmless drinks, after their effect and before the pause.
  visit.daily.drinks_today = add_clamped(visit.daily.drinks_today, 1);
  press_enter_pause(visit, "10");
}

}  // namespace vmoth::bar

/*
 * Serves the meal at the tables: the player picks a dish, pays, and either gains hit points or
 * falls sick. order_food takes the order and makes the sickness draw, then checks the cash, and
 * passes the draw to food_poisoning_check; only when that returns 0 does eat run. Exactly one of
 * those two charges the price and counts the meal, so neither may be called after the other has
 * done so.
 */
#include "vmoth/tables/food.h"

#include <array>
#include <string>
#include <string_view>

#include "igm/news.h"
#include "vmoth/helpers.h"

namespace vmoth {
namespace {

struct Dish {
  std::string_view menu_line;
  int32_t price;
  int sickness_chance;  // of 100
  int divisor;          // of the maximum hit points gained; 1 is all of them
  std::string_view eaten;
};

// Dearer dishes heal more and are riskier: roast beef gives a tenth of the maximum at 10 in 100,
// steak all of it at 35 in 100. Prices also stand in the menu lines and must be changed in both
// places.
constexpr Dish kDishes[6] = {
    {"|1|(|13|1|1|) |2|Roast Beef         -  |14|500 gp", 500, 10, 10,
     "|13|You really don't like roast beef but you eat it anyways."},
    {"|1|(|13|2|1|) |2|Chicken            -  |14|600 gp", 600, 15, 8,
     "|13|You try the chicken and you find out that it is ok."},
    {"|1|(|13|3|1|) |2|Soup of the day    -  |14|700 gp", 700, 20, 6,
     "|13|You feel full after a good serving of soup."},
    {"|1|(|13|4|1|) |2|Ham                -  |14|800 gp", 800, 25, 4,
     "|13|You feel better after eating their great ham."},
    {"|1|(|13|5|1|) |2|Turkey             -  |14|900 gp", 900, 30, 2,
     "|13|You enjoy the turkey very much."},
    {"|1|(|13|6|1|) |2|Steak              -  |14|1000 gp", 1000, 35, 1,
     "|13|You eat the steak up and you feel like a million bucks."},
};

void eat(Visit& visit, const Dish& dish) {
  igm::PlayerRecord& p = visit.door.player;
  p.gold = add_clamped(p.gold, -int64_t{dish.price});
  print(visit, dish.eaten);
  // Whole-number division drops the rest: ham at a maximum of 45 gives 11, and roast beef at a
  // maximum of 9 gives 0.
  const int16_t gain = static_cast<int16_t>(p.max_hit_points / dish.divisor);
  print(visit, "|2| (+" + number_to_text(gain) + " hit points)");
  visit.daily.food_today = add_clamped(visit.daily.food_today, 1);
  // No cap at the maximum: the steak at full health doubles the hit points.
  p.hit_points = add_clamped(p.hit_points, gain);
  press_enter_pause(visit, "10");
}

}  // namespace

int food_poisoning_check(Visit& visit, int32_t draw, int chance, int32_t price) {
  // The bound belongs to the sick side: with a chance of 10, draws 1 to 10 make the player sick
  // and 11 does not, which is exactly 10 in 100.
  if (draw > chance) return 0;
  igm::PlayerRecord& p = visit.door.player;
  p.gold = add_clamped(p.gold, -int64_t{price});
  print(visit, "|12|Oh NO!|13| The food they gave you wasn't cooked well, you get sick!");
  igm::news_entry(visit.door, "`%" + trimmed_name(visit) +
                                  "`5 got sick from poorly prepared food at the Velvet Moth!");
  // Worked out before the hit points are overwritten: 30 falls to 1 and shows as -29.
  const int32_t loss = int32_t{p.hit_points} - 1;
  print(visit, "|2| (-" + number_to_text(loss) + " hit points)");
  visit.daily.food_today = add_clamped(visit.daily.food_today, 1);
  p.hit_points = 1;
  press_enter_pause(visit, "10");
  return 1;
}

void order_food(Visit& visit) {
  if (visit.daily.food_today == 1) return refuse(visit, "|10|You really aren't that hungry.");
  // Built at compile time from kDishes, so the menu order cannot drift from the index used below.
  static constexpr std::array<std::string_view, std::size(kDishes)> kLines = [] {
    std::array<std::string_view, std::size(kDishes)> lines{};
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = kDishes[i].menu_line;
    return lines;
  }();
  const int chosen = choose_from_list(
      visit, {"|13|So, what'll it be today? ", kLines, "|10|What are you hungry for? |14|",
              "You are about to order when...", false});
  // Tested apart from the choice because an interrupted order must use no draw, while an unlisted
  // key still does.
  if (visit.event_flag == 1) return;
  // Drawn whenever the order was not interrupted, whatever the key.
  const int32_t draw = visit.chance().draw(1, 100);
  if (chosen == 0) return;
  const Dish& dish = kDishes[chosen - 1];
  // Must come before both outcomes, since each of them takes the price without checking again.
  if (cash_check(visit, dish.price) == 1) return;
  if (food_poisoning_check(visit, draw, dish.sickness_chance, dish.price) == 1) return;
  eat(visit, dish);
}

}  // namespace vmoth

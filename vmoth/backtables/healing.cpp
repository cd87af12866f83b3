// The priest heals for gold: all wounds, all the gold will buy, or an exact
// number of hit points.
#include <algorithm>
#include <limits>

#include "igm/cp437.h"
#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/backtables/priest.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

namespace {

// The longest amount the priest reads.
constexpr size_t kAmountDigits = 7;
constexpr int32_t kMostHitPoints = std::numeric_limits<int16_t>::max();

const TableScreen& healing_screen() {
  static const TableScreen screen{
      "The Priest's Healing", 27, 29,
      std::string(
          "|5|█ |2|You show the priest your wounds and you beg him to heal you.  He agrees    |5|█"_cp),
      std::string(
          "|5|█ |2|to for a price.  You grunt, count up your gold, and agree.                 |5|█"_cp)};
  return screen;
}

void draw_healing(Visit& visit, int32_t price) {
  draw_table_head(visit, healing_screen());
  print_lines(visit, {"|2|", "|10|               (|13|A|10|)  |2|Heal all wounds",
                      "|10|               (|13|H|10|)  |2|Heal all you can afford",
                      "|10|               (|13|E|10|)  |2|Heal an exact amount", "|10|"});
  print(visit, "|2|(Enter anything else to exit) |14|" + number_to_text(visit.door.player.gold) +
                   " gold peices.");
  print(visit, "|2|Healing costs |10|" + number_to_text(price) + " |2|per hit point.");
  print(visit, "|10|What do you with to heal? ", false);
}

// A: every missing hit point, or nothing.
std::string_view heal_all(igm::PlayerRecord& p, int32_t price) {
  const int64_t cost = (int64_t{p.max_hit_points} - p.hit_points) * price;
  if (cost > p.gold) return "|13|You really don't have that kind of money.";
  p.gold = static_cast<int32_t>(p.gold - cost);
  p.hit_points = p.max_hit_points;
  return "|13|All healed!";
}

// H: the gold buys hit points at the price, rounded half to even, past the
// maximum if need be. Only the field's limit stops it, and then only what
// was healed is paid for.
std::string heal_affordable(igm::PlayerRecord& p, int32_t price) {
  int32_t healed = round_even(static_cast<double>(p.gold) / price);
  const int32_t room = kMostHitPoints - p.hit_points;
  if (healed > room) {
    healed = room;
    p.gold = static_cast<int32_t>(p.gold - int64_t{healed} * price);  // less than the gold held
  } else {
    p.gold = 0;
  }
  p.hit_points = static_cast<int16_t>(p.hit_points + healed);
  return "|13|" + number_to_text(healed) + " hit points healed!";
}

// E: the amount the player types. An empty or zero amount returns
// silently: "" then.
std::string heal_exact(Visit& visit, int32_t price) {
  igm::PlayerRecord& p = visit.door.player;
  print(visit, "|2|Enter nothing to abort.");
  print(visit, "|10|How much do you wish to heal? ", false);
  igm::set_colour(visit.door, 13, 0, 0);
  const std::string typed = igm::line_input(visit.door, " ");
  print(visit, " ");
  if (typed.size() > kAmountDigits) return "|13|Sorry, I can't really heal that much.";
  // Read in 32 bits: seven digits never wrap, so every amount is compared
  // as typed.
  const int32_t amount = decimal_to_long(typed);
  if (amount == 0) return "";
  if (amount < 0) return "|13|That wasn't a valid amount!";
  const int64_t cost = int64_t{amount} * price;
  if (cost > p.gold) return "|13|You really don't have that kind of money.";
  if (amount > p.max_hit_points - p.hit_points) return "|13|You don't need that kind of healing!";
  p.gold = static_cast<int32_t>(p.gold - cost);
  p.hit_points = static_cast<int16_t>(p.hit_points + amount);
  return "|13|" + number_to_text(amount) + " hitpoints healed!";
}

}  // namespace

int32_t healing_price(const igm::PlayerRecord& player) {
  return std::max<int32_t>(player.level, 1) * 5;
}

void healing(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  const int32_t price = healing_price(p);
  draw_healing(visit, price);
  read_key(visit);
  print(visit, "");
  const std::string key = igm::upper(visit.key);
  if (key != "A" && key != "H" && key != "E") return;

  std::string message;
  if (p.hit_points >= p.max_hit_points) {
    message = "|13|You look fine to us!";
  } else if (key == "A") {
    message = heal_all(p, price);
  } else if (price > p.gold) {
    message = "|13|You really don't have the money to heal one hit point.";
  } else if (key == "H") {
    message = heal_affordable(p, price);
  } else {
    message = heal_exact(visit, price);
    if (message.empty()) return;
  }
  print(visit, message);
  press_enter_pause(visit, "10");
}

}  // namespace vmoth

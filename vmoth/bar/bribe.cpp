// The bribe: any amount the player holds, up to eight digits.
#include "igm/input.h"
#include "igm/output.h"
#include "vmoth/bar/bar_parts.h"
#include "vmoth/helpers.h"

namespace vmoth::bar {
namespace {

constexpr size_t kLongestAmount = 8;  // characters; 99,999,999 still fits a long
constexpr int32_t kCharmBribe = 10000;
constexpr int32_t kWarriorBribe = 100000;

}  // namespace

void bribe_bartender(Visit& visit) {
  igm::Door& door = visit.door;
  igm::PlayerRecord& p = door.player;
  print(visit, " ");
  print(visit, "|2|(Enter 0 to abort) |14|You have " + number_to_text(p.gold) + " gp. ");
  print(visit, "|10|How much do you slip him?|14|", false);
  igm::set_colour(door, 14, 0, 0);
  const std::string text = igm::line_input(door, " ");
  if (text.size() > kLongestAmount) return refuse(visit, "|12|You shouldn't give him that much.");
  print(visit, " ");
  const int32_t amount = decimal_to_long(text);
  if (amount == 0) return;  // an empty line too
  if (amount < 0) return refuse(visit, "|12|Invalid Amount");
  if (amount > p.gold) return refuse(visit, "|12|You don't have that kind of money!");

  // The outcome goes with the payment, before the dots: a caller who
  // leaves while the bartender considers it keeps what was paid for.
  p.gold = add_clamped(p.gold, -int64_t{amount});
  std::string_view outcome = "|13|He slips the money in his pocket...";
  if (amount >= kWarriorBribe) {
    outcome = "|13|He comments on what a warrior you are...|2|(+1 forest fight)";
    p.forest_fights = add_clamped(p.forest_fights, 1);
  } else if (amount >= kCharmBribe) {
    outcome = "|13|He seems surprised and he seems to look apon you better....|2|(+10 charm)";
    p.charm = add_clamped(p.charm, 10);
  }
  print(visit, "|2|You slip him " + number_to_text(amount) + " gp.", false);
  dot_pause(visit, 5, "2");  // four dots, a second each
  print(visit, " ");
  print(visit, outcome);
  press_enter_pause(visit, "10");
}

}  // namespace vmoth::bar

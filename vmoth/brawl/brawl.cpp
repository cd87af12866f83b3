#include "vmoth/brawl/brawl.h"

#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"
#include "vmoth/brawl/brawl_parts.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace brawl_parts;

namespace {

enum class Ending { kBeaten, kRanAway };

// Steps 1-3 of a menu brawl; false when the bartender stops it.
bool opening(Visit& visit) {
  reseed_from_clock(visit.door);
  igm::clear_screen(visit.door);
  print(visit, "|10|\"Anyone want to fight?\" you yell.  You look around.");
  print(visit, "|10|You start to curse and yell at people.", false);
  dot_pause(visit, 5, "10");
  if (visit.chance().draw(1, 10) == 3) {
    print(visit, " ");
    // "hell" stays in clean mode too.
    print(visit, "|13|The bartender gets pissed as hell at you and he threatens to personally");
    print(visit, "|13|kick your puny little but in.  You back off, embarrassed.");
    press_enter_pause(visit);
    return false;
  }
  print(visit, "|14|You start a brawl!!!!");
  press_enter_pause(visit);
  return true;
}

void show_turn(Visit& visit, const std::string& name, int32_t health) {
  const igm::PlayerRecord& p = visit.door.player;
  print(visit, "|2| Your Health: |5|" + number_to_text(p.hit_points) + "|2| of |5|" +
                   number_to_text(p.max_hit_points) + "|2|");
  print(visit, "|2| " + name + "'s Health: |5|" + number_to_text(health));
  print(visit, "");
  print(visit, "|1|     (|13|A|1|) |10|Attack!");
  print(visit, "|1|     (|13|R|1|) |10|Run!");
  print(visit, "|1|     (|13|P|1|) |10|Pick up something!");
  print(visit, " ");
  print(visit, "|2|What do you want to do [|13|A|2|]? ", false);
}

// The P choice: what the player finds, and the damage it does.
int32_t pick_up(Visit& visit, const std::string& name, int32_t health) {
  print(visit, "|2|You look around to find.", false);
  dot_pause(visit, 3, "2");
  const std::string item = pick_item(visit);
  if (item == "NO") {
    print(visit, "|13|Nothing!");
  } else if (item == "blade of grass") {
    print(visit, "|13|a blade of grass!");
    print(visit, "|2|You wonder what you can do with a blade of grass while you");
    print(visit, "|2|get the crap beat out of you!");
  } else if (item == "penny") {
    print(visit, "|13|a penny!");
    print(visit, "|2|What luck you say as you are beaten to a bloody pulp.");
  } else if (item == "porno") {
    print(visit, "|13|a magazine!");
    print(visit, "|2|You read the articles while you are punched in the back.");
  } else {
    print(visit, "|13|a " + item + ".");
    print(visit, "|2|You begin to hit " + name + " with the " + item + ".");
    const int32_t damage = visit.chance().draw(health - 3, health + 70);
    press_enter_pause(visit);
    return damage;
  }
  press_enter_pause(visit);
  return 0;
}

// Returns after the opponent's blow, unless the player is dead.
void opponent_blow(Visit& visit, const std::string& name) {
  igm::PlayerRecord& p = visit.door.player;
  reseed_from_clock(visit.door);
  const int32_t damage = visit.chance().draw(1, opponent_damage_high(p.max_hit_points));
  if (p.hit_points <= damage) die(visit, name);
  print(visit, "|13|" + name + " hits you for |4|" + number_to_text(damage) + "|13| damage.");
  p.hit_points = add_clamped(p.hit_points, -int64_t{damage});
  press_enter_pause(visit);
}

void reward(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  const int32_t gold = gold_reward(visit.door);
  const int32_t experience = experience_reward(visit.door);
  print(visit,
        "|2|(+" + number_to_text(experience) + " experience, +" + number_to_text(gold) + " gold.)");
  p.experience = add_clamped(p.experience, experience);
  p.gold = add_clamped(p.gold, gold);
  press_enter_pause(visit);
}

// One opponent, turn by turn, until it is beaten or the player runs.
Ending fight(Visit& visit) {
  igm::Door& door = visit.door;
  const std::string name = opponent_name(visit, visit.chance().draw(1, 30));
  print(visit, "|14|" + name + " runs at you.");
  int32_t health = visit.chance().draw(10, opponent_health_high(door.player.max_hit_points));
  while (true) {
    show_turn(visit, name, health);
    // Not the menus' key: a brawl that an event started must leave the
    // interrupted menu its own key (a last "R" is no return to town).
    const std::string key = igm::upper(igm::hotkey_read(door));
    print(visit, " ");
    if (key == "R") {
      reseed_from_clock(door);
      if (visit.chance().draw(1, 10) != 7) {
        print(visit, "|13|You barely make it out and you wan't till things settle down agian.");
        press_enter_pause(visit);
        return Ending::kRanAway;
      }
      print(visit, "|13|Oh no, you try to run, but you didn't make it.");
    } else {
      reseed_from_clock(door);
      const int32_t damage =
          key == "P" ? pick_up(visit, name, health)
                     : visit.chance().draw(3, player_damage_high(door.player.max_hit_points));
      if (health <= damage) {
        print(visit,
              "|13|You hit him for |4|" + number_to_text(damage) + "|13| damage.  He runs off.");
        reward(visit);
        return Ending::kBeaten;
      }
      print(visit, "|13|You hit him for |4|" + number_to_text(damage) + "|13| damage.");
      press_enter_pause(visit);
      health -= damage;
    }
    opponent_blow(visit, name);
  }
}

void survival_bonus(Visit& visit) {
  igm::PlayerRecord& p = visit.door.player;
  print(visit, "|13|You look around to find that things have settled down.");
  print(visit, "|13|You feel good that you survived todays brawl.");
  const int32_t quarter = round_even(static_cast<double>(p.experience) / 4);
  const int32_t bonus = visit.chance().draw(quarter, p.experience);
  print(visit, "|2|(+" + number_to_text(bonus) + " experience!)");
  p.experience = add_clamped(p.experience, bonus);
  press_enter_pause(visit);
}

}  // namespace

void start_brawl_from_menu(Visit& visit) {
  DailyRecord& daily = visit.daily;
  if (daily.brawls_today == 3) {
    print(visit, "");
    print(visit, "|2|You better not try agian.  You don't want to get kicked out.");
    press_enter_pause(visit);
    return;
  }
  // Counted before the first wait, so that a caller who leaves in the
  // middle of it has had the day's brawl with its rewards; a refused or fled
  // brawl counts too, and a death takes the count back.
  daily.brawls_today = add_clamped(daily.brawls_today, 1);
  igm::clear_screen(visit.door);
  brawl(visit);
}

void brawl(Visit& visit) {
  if (visit.event_brawl_flag != 1 && !opening(visit)) return;
  const int32_t opponents = visit.chance().draw(10, 20);
  for (int32_t beaten = 0; beaten < opponents; ++beaten) {
    if (fight(visit) == Ending::kRanAway) return;
  }
  survival_bonus(visit);
}

}  // namespace vmoth

#include "vmoth/brawl/brawl_parts.h"

#include <algorithm>
#include <cmath>

#include "igm/errors.h"
#include "igm/news.h"
#include "igm/text.h"
#include "vmoth/helpers.h"

namespace vmoth::brawl_parts {

std::string file_line(Visit& visit, std::string_view file, int32_t k) {
  igm::Door& door = visit.door;
  std::string line;
  int32_t read = 0;
  igm::with_retry(door, [&] {
    line.clear();
    read = 0;
    igm::DosFile f = igm::open_once(door, file, igm::OpenMode::kInput);
    // Running past the end would raise "input past end of file", which the
    // game's handler takes for a player without a daily record; a short
    // installation file lends its last line instead.
    while (read < k && !f.at_end()) {
      line = f.read_line(kFileLineLimit);
      ++read;
    }
    f.close();
  });
  if (read == 0) {
    igm::fatal_stop(door, std::string(file) + " is empty!!!, Terminating...", igm::Save::kNo);
  }
  return line;
}

std::string opponent_name(Visit& visit, int32_t k) { return file_line(visit, kOpponentFile, k); }

std::string pick_item(Visit& visit) {
  const int32_t r = visit.chance().draw(1, 1000);
  if (r > 850) return "NO";
  if (r > 800) return "blade of grass";
  if (r > 750) return "penny";
  if (r > 700) return "porno";
  return file_line(visit, kItemFile, visit.chance().draw(1, 20));
}

int32_t opponent_health_high(int16_t max_hit_points) {
  return std::max<int32_t>(10, int32_t{max_hit_points} + 30);
}

int32_t player_damage_high(int16_t max_hit_points) { return std::max<int32_t>(3, max_hit_points); }

int32_t opponent_damage_high(int16_t max_hit_points) {
  return std::max<int32_t>(1, int32_t{max_hit_points} - 4);
}

int32_t gold_reward(igm::Door& door) {
  int32_t amount = round_even(static_cast<double>(door.player.experience) / 5);
  igm::level_gold_amount(door.random, door.player.level, 2, amount);
  return amount;
}

int32_t experience_reward(igm::Door& door) {
  reseed_from_clock(door, 666);
  const double experience = door.player.experience;
  const double a = experience / 15;
  const double b = experience / 20;
  return static_cast<int32_t>(std::floor(b + (a + b) * door.random.draw()));
}

void die(Visit& visit, const std::string& opponent) {
  igm::Door& door = visit.door;
  print(visit, "|13|You are beaten to a bloody pulp by " + opponent + "!");
  print(visit, "|5|You are dead!");
  igm::news_entry(door, "`5" + news_name(visit) + "`5 was killed in a brawl at the Velvet Moth!");
  door.player.hit_points = 1;
  mark_dead(door.player);
  // A brawl that ends in death is not one of the day's: the menu's brawl
  // counted itself as it began.
  if (visit.event_brawl_flag != 1) {
    visit.daily.brawls_today = add_clamped(visit.daily.brawls_today, -1);
  }
  press_enter_pause(visit, "10");
  print(visit, "");
  press_enter_pause(visit, "10");
  print(visit, visit.line_break + "|2|Returning you to the " + door.settings.place_name);
  door.exit(igm::Save::kYes);
}

}  // namespace vmoth::brawl_parts

/*
 * Hands out gold by the player's level, credits it and puts it in the news before pausing. The
 * flag lives in the visit, not in the daily record, so a new visit starts with it clear.
 */
#include "vmoth/tables/look_around.h"

#include "igm/news.h"
#include "vmoth/helpers.h"

namespace vmoth {

void look_around(Visit& visit) {
  igm::Door& door = visit.door;
  if (visit.looked_around) {
    print(visit, "");
    refuse(visit, "|2|You've seen all there is to see for today.");
    return;
  }
  visit.looked_around = true;
  print(visit, " ");
  print(visit, "|13|You look around the room and scope out your surroundings.");
  print(visit, "|2|You find.", false);
  dot_pause(visit, 5, "2");

  int32_t amount = 0;
  // Writes its result into amount, which the message, the gold and the news then share.
  igm::level_gold_amount(door.random, door.player.level, 3, amount);
  print(visit, "|14|" + number_to_text(amount) + " gold pieces!");
  door.player.gold = add_clamped(door.player.gold, amount);

  igm::news_entry(door, "`%" + trimmed_name(visit) + "`5 found " + number_to_text(amount) +
                            " gold pieces at the Velvet Moth!");
  press_enter_pause(visit, "10");
}

}  // namespace vmoth

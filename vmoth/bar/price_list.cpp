/*
 * Prints a priced menu with the player's gold, reads one key, and lets the event check run before
 * that key becomes a row number, with 0 for no choice.
 */
#include "vmoth/bar/bar_parts.h"
#include "vmoth/helpers.h"

namespace vmoth::bar {

int choose_from_list(Visit& visit, const EventCheck& check, const PriceList& list) {
  print(visit, visit.line_break + std::string(list.heading));
  print(visit, "|5|-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  for (std::string_view line : list.lines) print(visit, line);
  print(visit, "|2|(Enter nothing to abort.) |14|You have " +
                   number_to_text(visit.door.player.gold) + " gp");
  print(visit, list.prompt, false);
  const std::string key = read_key(visit);
  print(visit, "");
  check(visit, list.lead_in, 15);
  if (visit.event_flag == 1) return 0;  // the event took the moment: nothing is ordered
  const int rows = static_cast<int>(list.lines.size());
  // Seven rows accept '1' to '7'. One character is compared, so a list can have nine rows at most.
  if (key.size() != 1 || key[0] < '1' || key[0] > '0' + rows) return 0;
  return key[0] - '0';
}

}  // namespace vmoth::bar

/*
 * Shows the player's figures as a table of two columns, then pauses. Left cells are padded to a
 * fixed width and printed without a line end, so the full-line print that follows each one lands
 * in the right column; the calls must keep alternating. The player record is only read.
 */
#include "vmoth/stats.h"

#include "igm/output.h"
#include "vmoth/game.h"
#include "vmoth/helpers.h"

namespace vmoth {
namespace {

// A left cell: label, value and blanks to 40 visible columns.
void left_cell(Visit& visit, std::string_view label, const std::string& value) {
  // A label shows 15 columns, colour codes not counted, so the value gets 25: "1500" is followed
  // by 21 blanks. The comparison comes first because size_t would wrap below zero for a longer
  // value.
  const size_t blanks = value.size() < 25 ? 25 - value.size() : 0;
  print(visit, std::string(label) + value + std::string(blanks, ' '), false);
}

// The weapon and armour cells: the 20-character name as stored.
void name_cell(Visit& visit, std::string_view label, const std::string& name) {
  // 20 + 5 gives the same 25 columns as left_cell, provided the name arrives padded to 20; a
  // shorter one would pull the right column left.
  print(visit, std::string(label) + name + std::string(5, ' '), false);
}

}  // namespace

void stats_screen(Visit& visit) {
  igm::Door& door = visit.door;
  const igm::PlayerRecord& p = door.player;
  igm::clear_screen(door);
  print(visit, "");
  print(visit, "|15|" + door.settings.display_name + "|2|'s stats");
  print(visit, "|5|=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");

  left_cell(visit, "|2|Experience   :|10| ", number_to_text(p.experience));
  print(visit, "|2|Hitpoints        :|10| |2|(|10|" + number_to_text(p.hit_points) + "|2| of |10|" +
                   number_to_text(p.max_hit_points) + "|2|)");
  left_cell(visit, "|2|Level        :|10| ", number_to_text(p.level));
  print(visit, "|2|Player Fights    :|10| " + number_to_text(p.player_fights));
  left_cell(visit, "|2|Forest Fights:|10| ", number_to_text(p.forest_fights));
  print(visit, "|2|Gold in Bank     :|10| " + number_to_text(p.bank_gold));
  left_cell(visit, "|2|Gold in Hand :|10| ", number_to_text(p.gold));
  print(visit, "|2|Attack Strength  :|10| " + number_to_text(p.attack));
  name_cell(visit, "|2|Weapon       :|10| ", p.weapon_name);
  print(visit, "|2|Defense Strength :|10| " + number_to_text(p.defense));
  name_cell(visit, "|2|Armour       :|10| ", p.armour_name);
  print(visit, "|2|Gems             :|10| " + number_to_text(p.gems));
  left_cell(visit, "|2|Charm        :|10| ", number_to_text(p.charm));
  // Charm has no right-hand partner, so this ends its line.
  print(visit, "");

  press_enter_pause(visit, "10");
}

}  // namespace vmoth

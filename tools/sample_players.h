// The players of the sample installation, made by our own encoder so that
// the sample's PLAYER.DAT is ours and in the form LORD writes.
#pragma once

#include <string>
#include <vector>

#include "igm/player.h"
#include "igm/text.h"

namespace sample {

// One row of the sample list, holding only what differs from player to player; record() adds the
// rest. The rows are positional, so a new or moved member must be matched in each row of
// players(): swapping two ints still compiles and gives wrong records. The int members other than
// gold, bank and experience are narrowed to 16 bits there and must stay within 32767.
struct PlayerSpec {
  const char* name;
  const char* user_name;
  bool female;
  int level;
  const char* spouse;  // "" when unmarried
  int hit_points, max_hit_points, attack, defense, charm, gems;
  int gold, bank, experience, children, horse;
  const char* weapon;
  const char* armour;
};

// Row order matters: the position becomes the index given to record(), which links the married
// couple by it. The two spouse texts repeat each other's name, colour code included.
inline const std::vector<PlayerSpec>& players() {
  static const std::vector<PlayerSpec> list = {
      {"Grimwald", "JOHN SMITH", false, 3, "`#Brightwater", 38, 45, 24, 17, 12, 3, 1520, 4000, 2350,
       1, 0, "Short Sword", "Leather Vest"},
      {"`#Brightwater", "MARY JONES", true, 7, "Grimwald", 160, 180, 96, 71, 40, 12, 30000, 120000,
       88000, 1, 1, "Broad Sword", "Chain Mail"},
      {"Old Tom", "TOM BAKER", false, 1, "", 15, 20, 5, 2, 1, 0, 120, 0, 40, 0, 0, "Stick", "Coat"},
      {"Vixen", "ANNA KOWALSKA", true, 12, "", 900, 950, 600, 550, 120, 80, 300000, 2000000,
       21000000, 0, 1, "Death Sword", "Blood Armour"},
      {"Dorn the Bold", "PETER DORN", false, 9, "", 420, 450, 250, 210, 30, 25, 61000, 90000,
       1900000, 2, 0, "Bastard Sword", "Splint Mail"},
  };
  return list;
}

// Index is the 0-based place of the player in the file, not part of the row itself.
inline igm::PlayerRecord record(const PlayerSpec& s, int index) {
  igm::PlayerRecord r;
  r.name = igm::fixed(s.name, 20);
  r.user_name = igm::fixed(s.user_name, 50);
  r.hit_points = static_cast<int16_t>(s.hit_points);
  r.max_hit_points = static_cast<int16_t>(s.max_hit_points);
  // Weapon and armour number both follow the level, so a level 3 player carries weapon 3 and
  // armour 3.
  r.weapon_number = static_cast<int16_t>(s.level);
  r.weapon_name = igm::fixed(s.weapon, 20);
  r.forest_fights = 15;
  r.player_fights = 3;
  r.gold = s.gold;
  r.bank_gold = s.bank;
  r.defense = static_cast<int16_t>(s.defense);
  r.attack = static_cast<int16_t>(s.attack);
  r.charm = static_cast<int16_t>(s.charm);
  r.level = static_cast<int16_t>(s.level);
  r.armour_name = igm::fixed(s.armour, 20);
  r.armour_number = static_cast<int16_t>(s.level);
  r.gems = static_cast<int16_t>(s.gems);
  r.experience = s.experience;
  // A woman is stored as 5, not 1; a man is 0.
  r.sex = static_cast<int16_t>(s.female ? 5 : 0);
  r.horse = static_cast<int16_t>(s.horse);
  r.spouse_name = igm::fixed(s.spouse, 25);
  // The link below serves one couple in the first two rows: index 0 gets 1, and any other married
  // index gets 0.
  const bool married = s.spouse[0] != '\0';
  // Married players point at each other: records 1 and 2 (0-based 0, 1).
  r.spouse_link = static_cast<int16_t>(married ? (index == 0 ? 1 : 0) : -1);
  // The priest's married() needs -1 in both links, besides a blank name, to see a player as
  // unmarried.
  r.second_spouse_link = -1;
  r.children = static_cast<int16_t>(s.children);
  // Carried fields hold values of their own, so that a round trip that
  // loses them shows.
  r.carried_54 = static_cast<int16_t>(100 + index);
  r.carried_56 = -7;
  r.carried_103 = 1;
  // Varies with the record like carried_54 above: index 4 gives 12 here and 104 there.
  r.carried_109 = static_cast<int16_t>(index * 3);
  r.carried_135 = 2;
  r.carried_143 = 1;
  r.carried_144 = 1234;
  r.carried_148 = -1;
  r.carried_150 = 200;
  r.carried_151 = 4321;
  r.carried_153 = igm::fixed("ab", 5);
  r.carried_159 = 9;
  r.carried_192 = 77;
  r.death_knight_skill = 1;
  r.wizard_skill = 2;
  r.skills = {3, 4, 5, 6};
  r.carried_200 = 255;
  r.carried_203 = -123456;
  r.carried_207 = 31000;
  r.carried_211 = 17;
  r.carried_213 = {8, 16, 32};
  return r;
}

// Joins the encoded records in list order with nothing before, between or after them.
inline std::string player_file() {
  std::string out;
  int i = 0;
  for (const PlayerSpec& s : players()) {
    const auto bytes = igm::encode_player(record(s, i++));
    // The size is passed because the bytes are binary and may contain zeros.
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return out;
}

}  // namespace sample

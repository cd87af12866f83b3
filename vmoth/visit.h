// The state of one visit to the bar, beside the door's: the player's daily
// record, the last key the menus read, the event flag, the gender words and
// the visit's chance. Attractions are functions of the visit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "igm/door.h"
#include "vmoth/chance.h"
#include "vmoth/version.h"

namespace vmoth {

// What the player did today and keeps in the bar's bank (VMOTH_PD.DAT).
struct DailyRecord {
  int16_t drinks_today = 0;
  int16_t info_today = 0;
  int16_t date_today = 0;
  int16_t food_today = 0;
  int16_t flirt_today = 0;
  int16_t bathroom_today = 0;
  int16_t brawls_today = 0;
  int16_t event_allowance = 0;
  int16_t events_today = 0;
  int16_t divorce_today = 0;
  int16_t trained_today = 0;
  int16_t drugs_today = 0;
  // 1 forest fights, 2 gems, 3 player fights, 4 charm, 5 children, 6 horses
  // (index 0 is bank 1).
  std::array<int16_t, 6> bank{};

  bool operator==(const DailyRecord&) const = default;
};

struct Visit {
  explicit Visit(igm::Door& d) : door(d), door_chance_(d) {}
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  igm::Door& door;
  DailyRecord daily;

  std::string key;     // the last key the menus read
  int event_flag = 0;  // 1 when the last special event check drew an event
  int event_brawl_flag = 0;
  std::string line_break = "\n\r";
  std::string plural_word = "women";
  std::string object_pronoun = "her";
  bool looked_around = false;

  bool female() const { return door.player.female(); }
  bool clean_mode() const { return door.settings.clean_mode; }

  // Every draw and every special event check of the visit: the door's
  // source, or one a test puts in its place.
  Chance& chance() { return *chance_; }
  void use_chance(Chance& chance) { chance_ = &chance; }

 private:
  DoorChance door_chance_;
  Chance* chance_ = &door_chance_;
};

}  // namespace vmoth

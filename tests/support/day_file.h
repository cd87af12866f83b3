// A player's record of VMOTH_PD.DAT for whole visits: dated the fake
// clock's day, 12-21-2026, with every special event of the day's allowance
// met (3 of 3), so that no event takes a key meant for a menu.
#pragma once

#include <array>
#include <string>

#include "igm/text.h"

namespace testing_support {

// The 21 lines of `user`'s record (the 50-character user name as the
// record holds it) with `bank` in the bank's six balances: forest fights,
// gems, player fights, charm, children, horses.
inline std::string day_with_bank(const std::string& user, const std::array<int, 6>& bank) {
  std::string record = "+NEW USER+\r\n" + igm::fixed(user, 50) + "\r\n12-21-2026\r\n";
  for (int field = 1; field <= 18; ++field) {
    const bool events = field == 8 || field == 9;  // the allowance, and the events met
    const int value = events ? 3 : field > 12 ? bank[static_cast<size_t>(field - 13)] : 0;
    record += std::to_string(value) + "\r\n";
  }
  return record;
}

// The same with `gems` in the bank and nothing else.
inline std::string day_without_events(const std::string& user, int gems) {
  return day_with_bank(user, {0, gems, 0, 0, 0, 0});
}

}  // namespace testing_support

// A player's record of VMOTH_PD.DAT for whole visits: dated the fake
// clock's day, 12-21-2026, with every special event of the day's allowance
// met (3 of 3), so that no event takes a key meant for a menu.
#pragma once

#include <string>

#include "igm/text.h"

namespace testing_support {

// The 21 lines of `user`'s record (the 50-character user name as the
// record holds it) with `gems` in the bank.
inline std::string day_without_events(const std::string& user, int gems) {
  std::string record = "+NEW USER+\r\n" + igm::fixed(user, 50) + "\r\n12-21-2026\r\n";
  for (int field = 1; field <= 18; ++field) {
    const bool events = field == 8 || field == 9;  // the allowance, and the events met
    record += events ? "3\r\n" : field == 14 ? std::to_string(gems) + "\r\n" : "0\r\n";
  }
  return record;
}

}  // namespace testing_support

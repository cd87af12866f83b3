// The one scripted stand-in for a visit's chance: draws given in order by
// the test, with every range asked for kept, and special event checks that
// draw the events the test names (or, for tests of the check itself, run
// the real check on the scripted draws).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vmoth/chance.h"
#include "vmoth/events/events.h"
#include "vmoth/visit.h"

namespace testing_support {

using Range = std::pair<int32_t, int32_t>;

// A draw was asked for that the test did not script (and nothing answers
// the rest): it stops the attraction where it stands.
struct OutOfDraws {};

struct CheckCall {
  std::string lead_in;
  int chance;
  std::string screen;  // the local screen as the check found it, with attributes
  bool operator==(const CheckCall& o) const { return lead_in == o.lead_in && chance == o.chance; }
};

inline void PrintTo(const CheckCall& c, std::ostream* os) {
  *os << "{\"" << c.lead_in << "\", " << c.chance << "}";
}

class ScriptedChance final : public vmoth::Chance {
 public:
  // The draws, in order; each must lie in the range asked for.
  std::deque<int32_t> values;
  // Every range asked for, in order.
  std::vector<Range> asked;
  // Answers once the values are used up; without it such a draw throws
  // OutOfDraws.
  std::function<int32_t(int32_t low, int32_t high)> rest;

  // Every special event check, in order.
  std::vector<CheckCall> checks;
  // Check number n (from 0) draws event events[n]; the others draw none.
  std::map<size_t, int> events;
  // The next this many checks (any number for every one) are the real
  // check, on the scripted draws: whether (1-1000), then which (1-200).
  int real_checks = 0;

  int32_t draw(int32_t low, int32_t high) override {
    asked.emplace_back(low, high);
    if (values.empty()) {
      if (rest) return rest(low, high);
      throw OutOfDraws{};
    }
    const int32_t v = values.front();
    values.pop_front();
    EXPECT_TRUE(low <= v && v <= high) << v << " drawn from " << low << " to " << high;
    return v;
  }

  void event_check(vmoth::Visit& visit, std::string_view lead_in, int chance) override {
    const size_t n = checks.size();
    checks.push_back({std::string(lead_in), chance, visit.door.screen.text_with_attributes()});
    if (real_checks > 0) {
      --real_checks;
      return vmoth::drawn_event_check(visit, lead_in, chance);
    }
    const auto it = events.find(n);
    if (it == events.end()) {
      visit.event_flag = 0;
      return;
    }
    vmoth::special_event(visit, it->second, lead_in);
  }

  // Starts afresh: these draws, nothing asked yet.
  void script(std::initializer_list<int32_t> draws) {
    values.assign(draws);
    asked.clear();
  }

  // The next check to be made draws `number`.
  void next_check_draws(int number) { events[checks.size()] = number; }

  // The chances of the checks made so far, in order.
  std::vector<int> chances() const {
    std::vector<int> out;
    for (const CheckCall& c : checks) out.push_back(c.chance);
    return out;
  }
};

}  // namespace testing_support

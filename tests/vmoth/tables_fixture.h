// A door started on the sample installation (Grimwald, node 1, local mode),
// a visit, and its chance scripted by the test: the tables' draws in order,
// and the special event checks that draw an event.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/text_rows.h"
#include "tests/support/visit_fixture.h"
#include "vmoth/events/events.h"
#include "vmoth/helpers.h"
#include "vmoth/tables/table_service.h"

namespace tables_testing {

using testing_support::bytes_of;
using testing_support::news_entry_text;
using testing_support::rows_of;

using testing_support::OutOfDraws;

// Card numbers: denomination 1 (ace) to 13 (king) and suit 'h', 'd', 'c'
// or 's' (hearts are the numbers divisible by 4).
inline int32_t card(int denomination, char suit) {
  const int remainder = suit == 'h' ? 4 : suit == 'd' ? 1 : suit == 'c' ? 2 : 3;
  return (denomination - 1) * 4 + remainder;
}

// A text with its pipe codes removed, as the screen shows it.
inline std::string plain(std::string_view coded) {
  std::string out;
  for (size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] == '|') {
      const size_t close = coded.find('|', i + 1);
      if (close != std::string::npos && close > i + 1 && close <= i + 3) {
        i = close;
        continue;
      }
    }
    out += coded[i];
  }
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

class TablesFixture : public testing_support::VisitFixture {
 protected:
  void SetUp() override {
    VisitFixture::SetUp();
    chance.rest = nullptr;  // every draw scripted
  }

  // The door's exit status, or -1 when the body returned. A body that asked
  // for more draws than scripted fails the test, and so does a planned
  // event that came at a check of another chance.
  int run(const std::function<void()>& body) {
    const int status = h.run(door(), [&] {
      try {
        body();
      } catch (const OutOfDraws&) {
        ADD_FAILURE() << "asked for more draws than the test scripted";
      }
    });
    for (const auto& [n, percent] : planned_chance_) {
      if (n < chance.checks.size()) {
        EXPECT_EQ(chance.checks[n].chance, percent) << "check " << n;
      }
    }
    planned_chance_.clear();
    return status;
  }

  // The last frame that showed `text`.
  std::string frame_with(std::string_view text) const {
    for (auto f = h.console.frames.rbegin(); f != h.console.frames.rend(); ++f) {
      if (f->find(text) != std::string::npos) return *f;
    }
    return {};
  }

  // Keys that come at once, without the moment press() leaves.
  void type(std::string_view keys) {
    for (char c : keys) h.console.script.key(std::string(1, c));
  }

  // The next special event check, which must have the chance `percent`,
  // draws event `number`.
  void next_check_draws_event(int percent, int number) {
    planned_chance_[chance.checks.size()] = percent;
    chance.next_check_draws(number);
  }

  // How often the tables drew a meal's sickness (1-100) and a card (1-52).
  int meal_draws() const { return draws_of({1, 100}); }
  int card_draws() const { return draws_of({1, 52}); }

  // The meals' and the cards' draws: both out of the visit's one chance.
  testing_support::ScriptedChance& meals = chance;
  testing_support::ScriptedChance& cards = chance;

 private:
  int draws_of(testing_support::Range range) const {
    return static_cast<int>(std::count(chance.asked.begin(), chance.asked.end(), range));
  }

  std::map<size_t, int> planned_chance_;
};

}  // namespace tables_testing

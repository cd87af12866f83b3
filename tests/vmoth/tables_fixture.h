// A door started on the sample installation (Grimwald, node 1, local mode),
// a visit, the tables' draws fixed in order by the test, and ways to steer
// or count the special event checks that the real random source makes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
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

// A scripted draw asked for when none was left.
struct OutOfDraws {};

// Hands out the scripted values in order and counts the calls.
struct Draws {
  std::deque<int32_t> values;
  int calls = 0;

  std::function<int32_t()> fn() {
    return [this] {
      ++calls;
      if (values.empty()) throw OutOfDraws{};
      const int32_t v = values.front();
      values.pop_front();
      return v;
    };
  }
};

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
  // The door's exit status, or -1 when the body returned. A body that asked
  // for more draws than scripted fails the test.
  int run(const std::function<void()>& body) {
    return h.run(door(), [&] {
      try {
        body();
      } catch (const OutOfDraws&) {
        ADD_FAILURE() << "asked for more draws than the test scripted";
      }
    });
  }

  vmoth::TableDraws draws() { return {meals.fn(), cards.fn()}; }

  // The last frame that showed `text`.
  std::string frame_with(std::string_view text) const {
    for (auto f = h.console.frames.rbegin(); f != h.console.frames.rend(); ++f) {
      if (f->find(text) != std::string::npos) return *f;
    }
    return {};
  }

  // Keys that come at once, without the moment press() leaves: the read
  // takes them without waiting, so the clock stands still until the check
  // after them.
  void type(std::string_view keys) {
    for (char c : keys) h.console.script.key(std::string(1, c));
  }

  // Puts the random source (and if need be the clock, a few ticks on) where
  // the next special event check with `chance`, made at the clock's time,
  // draws an event numbered from `low` to `high`, with one event left in
  // today's allowance. Re-seeding from the clock keeps only the state's low
  // byte, so each tick offers 256 starts.
  void next_check_draws_event(int chance, int low, int high) {
    visit().daily.event_allowance = static_cast<int16_t>(visit().daily.events_today + 1);
    for (int tick = 0; tick < 1000; ++tick, h.clock.advance_ms(55)) {
      for (uint32_t state = 0; state < 256; ++state) {
        door().random.set_state(state);
        if (!vmoth::event_happens(vmoth::random_integer(door(), 1, 1000), chance)) continue;
        const int32_t number = vmoth::random_integer(door(), 1, 200);
        if (number < low || number > high) continue;
        door().random.set_state(state);
        return;
      }
    }
    FAIL() << "no start of the random source draws that event";
  }

  // How often the source drew between two of its states. Re-seeding keeps
  // the low byte, and a draw moves it as an LCG of its own (the multiplier
  // and increment taken mod 256), so the low bytes alone tell.
  static int draws_between(uint32_t before, uint32_t after) {
    uint32_t low = before & 0xFF;
    for (int n = 0; n < 256; ++n) {
      if (low == (after & 0xFF)) return n;
      low = (low * 0xFD + 0xC3) & 0xFF;
    }
    return -1;
  }

  Draws meals;
  Draws cards;
};

}  // namespace tables_testing

// A door started on the sample installation (Grimwald, node 1, local mode),
// a visit, and the brawl's draws fixed in order by the test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "igm/news.h"
#include "igm/player.h"
#include "tests/support/visit_fixture.h"
#include "vmoth/brawl/brawl.h"
#include "vmoth/visit.h"

namespace brawl_testing {

using Range = std::pair<int32_t, int32_t>;

// The brawl asked for a draw the test did not script.
struct OutOfDraws {};

// Hands out the scripted values in order and keeps every range asked for;
// once they are used up, `rest` answers (by default the brawl is stopped).
struct Draws {
  std::deque<int32_t> values;
  std::vector<Range> asked;
  std::function<int32_t(int32_t, int32_t)> rest;

  vmoth::BrawlDraw fn() {
    return [this](int32_t low, int32_t high) {
      asked.emplace_back(low, high);
      if (values.empty()) {
        if (rest) return rest(low, high);
        throw OutOfDraws{};
      }
      const int32_t v = values.front();
      values.pop_front();
      EXPECT_TRUE(low <= v && v <= high) << v << " drawn from " << low << " to " << high;
      return v;
    };
  }
};

using testing_support::bytes_of;

class BrawlFixture : public testing_support::VisitFixture {
 protected:
  // Runs the body; the door's exit status, or -1 when it returned. A body
  // that asked for more draws than scripted fails the test.
  int run(const std::function<void()>& body) {
    return h.run(door(), [&] {
      try {
        body();
      } catch (const OutOfDraws&) {
        ADD_FAILURE() << "the brawl asked for more draws than the test scripted";
      }
    });
  }

  int menu_brawl() {
    return run([&] { vmoth::start_brawl_from_menu(visit(), draws.fn()); });
  }
  // A brawl as a special event starts it.
  int event_brawl() {
    visit().event_brawl_flag = 1;
    return run([&] { vmoth::brawl(visit(), draws.fn()); });
  }

  Draws draws;
};

}  // namespace brawl_testing

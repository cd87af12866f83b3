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

using testing_support::Range;

using testing_support::OutOfDraws;

using testing_support::bytes_of;

class BrawlFixture : public testing_support::VisitFixture {
 protected:
  void SetUp() override {
    VisitFixture::SetUp();
    chance.rest = nullptr;
  }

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
    return run([&] { vmoth::start_brawl_from_menu(visit()); });
  }
  // A brawl as a special event starts it.
  int event_brawl() {
    visit().event_brawl_flag = 1;
    return run([&] { vmoth::brawl(visit()); });
  }

  // The brawl's draws: values in order, every range asked for; once they
  // are used up, `rest` answers (by default the brawl is stopped).
  testing_support::ScriptedChance& draws = chance;
};

}  // namespace brawl_testing

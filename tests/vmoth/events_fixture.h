// A door started on the sample installation (Grimwald, node 1, local mode)
// and a visit, for running special events through the real code.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "igm/news.h"
#include "igm/player.h"
#include "tests/support/visit_fixture.h"
#include "vmoth/events/events.h"
#include "vmoth/visit.h"

namespace events_testing {

using testing_support::bytes_of;
using testing_support::news_entry_text;

class EventFixture : public testing_support::VisitFixture {
 protected:
  // Runs the body to its end; true when it returned rather than ending the
  // run through the door (a question that waited for a key that never came
  // ends in the time-out).
  bool returns(const std::function<void()>& body) { return h.run(door(), body) == -1; }

  // One event by number with the keys for it; true when it returned.
  bool run_event(int number, std::string_view keys) {
    press(keys);
    return returns([&] { vmoth::run_event(visit(), number, "You are about to play when..."); });
  }
};

}  // namespace events_testing

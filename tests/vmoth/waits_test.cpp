// A caller can leave at any wait: the dots, a pause, a prompt. Once the
// caller has given an attraction its last key, every wait that follows must
// find the record and the day as the attraction leaves them, so that a
// hang-up there saves all of the change or none of it.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "igm/text.h"
#include "tests/support/visit_fixture.h"
#include "vmoth/backtables/back_tables.h"
#include "vmoth/bar/bar_parts.h"
#include "vmoth/bathroom/bathroom.h"
#include "vmoth/brawl/brawl.h"
#include "vmoth/events/events.h"

namespace {

using Visit = vmoth::Visit;

// One case of the table. The state function decides what is checked: a field it leaves out can
// change at the wrong moment without failing the test.
struct Row {
  const char* name;
  std::function<void(Visit&)> set_up;
  std::string keys;  // all the caller gives; the closing pause gets nothing
  // Handed to chance.values before the attraction starts; an empty list is handed over just the
  // same.
  std::deque<int32_t> draws;
  std::function<void(Visit&)> attraction;
  std::function<std::string(const Visit&)> state;
  std::string left;  // the state the attraction leaves; "" when it is the draw's
};

// The price and both possible rewards go into one string, so a wait between taking the gold and
// giving the reward reads differently from the end state.
std::string gold_charm_fights(const Visit& v) {
  const igm::PlayerRecord& p = v.door.player;
  return "gold " + std::to_string(p.gold) + ", charm " + std::to_string(p.charm) + ", fights " +
         std::to_string(p.forest_fights);
}

class EveryWait : public testing_support::VisitFixture,
                  public ::testing::WithParamInterface<Row> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace.
// Without it a parameter would be printed as raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// Samples the state at each wait once the keys are used up, then compares every sample with the
// state after the attraction has returned. The end state is the yardstick, so a case works even
// when its outcome is not known beforehand.
TEST_P(EveryWait, AfterTheLastKeySeesTheWholeChange) {
  const Row& row = GetParam();
  row.set_up(visit());
  press(row.keys);
  chance.values = row.draws;
  std::vector<std::string> at_waits;
  // Waits with keys still queued are skipped, since the old state is still right there. A case
  // with no keys is sampled from its first wait, so its whole change must be made before that.
  h.clock.on_wait = [&] {
    if (h.console.script.empty()) at_waits.push_back(row.state(visit()));
  };
  h.run(door(), [&] { row.attraction(visit()); });
  // The hook holds references to locals of this test, while the clock belongs to the fixture and
  // outlives them.
  h.clock.on_wait = nullptr;
  const std::string left = row.state(visit());
  // Rows with a fixed outcome also pin the end state itself; otherwise an attraction that changed
  // nothing would agree with itself at every wait.
  if (!row.left.empty()) {
    EXPECT_EQ(left, row.left);
  }
  // With no samples the loop below would pass without checking anything.
  ASSERT_FALSE(at_waits.empty());
  for (size_t i = 0; i < at_waits.size(); ++i) {
    // Stops at the first differing wait; the number counts only the sampled waits, from one.
    ASSERT_EQ(at_waits[i], left) << "wait " << i + 1 << " after the last key";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attractions, EveryWait,
    ::testing::Values(Row{"bribe_for_charm",
                          [](Visit& v) {
                            // The bribe of 10000 leaves 10000 of the 20000 and lifts charm from 0
                            // to 10; a wait showing "gold 10000, charm 0" would be half a change.
                            v.door.player.gold = 20000;
                            v.door.player.charm = 0;
                            v.door.player.forest_fights = 0;
                          },
                          "10000\r",
                          {},
                          [](Visit& v) { vmoth::bar::bribe_bartender(v); },
                          gold_charm_fights,
                          "gold 10000, charm 10, fights 0"},
                      Row{"bribe_for_a_fight",
                          [](Visit& v) {
                            // Here 100000 of the 150000 goes, fights rise from 2 to 3 and charm
                            // stays 0.
                            v.door.player.gold = 150000;
                            v.door.player.charm = 0;
                            v.door.player.forest_fights = 2;
                          },
                          "100000\r",
                          {},
                          [](Visit& v) { vmoth::bar::bribe_bartender(v); },
                          gold_charm_fights,
                          "gold 50000, charm 0, fights 3"},
                      Row{"bathroom",
                          [](Visit& v) { v.door.player.hit_points = 20; },
                          "",
                          {},
                          [](Visit& v) { vmoth::use_bathroom(v); },
                          [](const Visit& v) {
                            // From 20 hit points to 25 with the use counted. No keys are given, so
                            // both must be in place by the first wait.
                            return "hit points " + std::to_string(v.door.player.hit_points) +
                                   ", used " + std::to_string(v.daily.bathroom_today);
                          },
                          "hit points 25, used 1"},
                      Row{"divorce_granted",
                          [](Visit& v) {
                            // A married player is needed for the divorce: the link goes from 3 to
                            // -1 in the same step as the day's count of requests.
                            v.door.player.spouse_name = igm::fixed("Violet", 25);
                            v.door.player.spouse_link = 3;
                          },
                          "1G",
                          {1},
                          [](Visit& v) { vmoth::back_tables(v); },
                          [](const Visit& v) {
                            return "spouse " + std::to_string(v.door.player.spouse_link) +
                                   ", asked " + std::to_string(v.daily.divorce_today);
                          },
                          "spouse -1, asked 1"},
                      Row{"madmans_bad_pill",
                          [](Visit& v) { v.door.player.hit_points = 30; },
                          "5T2",
                          {2},
                          [](Visit& v) { vmoth::back_tables(v); },
                          [](const Visit& v) {
                            // The loss from 30 hit points to 1 and the day's dose belong together,
                            // so hanging up cannot keep one without the other.
                            return "hit points " + std::to_string(v.door.player.hit_points) +
                                   ", dosed " + std::to_string(v.daily.drugs_today);
                          },
                          "hit points 1, dosed 1"},
                      Row{"brawl_run_from",
                          [](Visit& v) {
                            v.door.player.hit_points = 30;
                            v.door.player.max_hit_points = 30;
                          },
                          "\rR",
                          {1, 10, 1, 10, 1},
                          [](Visit& v) { vmoth::start_brawl_from_menu(v); },
                          [](const Visit& v) {
                            // Only the day's count is compared, so hit points may still move
                            // between the waits.
                            return "brawls " + std::to_string(v.daily.brawls_today);
                          },
                          "brawls 1"},
                      Row{"event_that_only_tells",
                          [](Visit& v) {
                            // Starting from zero, the end state shows the event's gift alone:
                            // 20000 gold, with charm and fights untouched.
                            v.door.player.gold = 0;
                            v.door.player.charm = 0;
                            v.door.player.forest_fights = 0;
                          },
                          "",
                          {},
                          [](Visit& v) { vmoth::run_event(v, 41, "Then..."); },
                          gold_charm_fights,
                          "gold 20000, charm 0, fights 0"},
                      Row{"event_trip_looked_around",
                          [](Visit&) {},
                          "\rL",
                          {},
                          [](Visit& v) { vmoth::run_event(v, 21, "Then..."); },
                          [](const Visit& v) {
                            // The outcome is not fixed for this case, so all five fields are
                            // listed and the waits are held only against the end state.
                            const igm::PlayerRecord& p = v.door.player;
                            return "gems " + std::to_string(p.gems) + ", children " +
                                   std::to_string(p.children) + ", gold " + std::to_string(p.gold) +
                                   ", strength " + std::to_string(p.attack) + ", defense " +
                                   std::to_string(p.defense);
                          },
                          ""}),
    [](const ::testing::TestParamInfo<Row>& p) { return p.param.name; });

}  // namespace

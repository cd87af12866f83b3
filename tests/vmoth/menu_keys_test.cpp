// Every menu acts on the key it read itself, after any event: the main
// menu to the bar counter and back, and a brawl that an event starts,
// which leaves the interrupted menu its own key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "igm/text.h"
#include "tests/support/install.h"
#include "tests/support/visit_fixture.h"
#include "tests/vmoth/brawl_fixture.h"
#include "vmoth/daily.h"
#include "vmoth/events/events.h"
#include "vmoth/game.h"
#include "vmoth/helpers.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::bytes_of;

class MainMenuKeys : public testing_support::VisitFixture {};

TEST_F(MainMenuKeys, RunningFromAnEventBrawlIsNoReturnToTown) {
  ASSERT_EQ(h.run(door(), [&] { vmoth::load_daily_record(visit()); }), -1);
  visit().daily.event_allowance = 1;
  visit().daily.events_today = 0;
  chance.next_check_draws(5);      // the punch and its brawl
  chance.values = {10, 1, 10, 1};  // opponents, the first one's name and health, the run succeeds
  const std::string before = bytes_of(player());
  // An unlisted key; the event's lead-in and punch; the brawl's run and its
  // pause. Then the stats, and the way back to town.
  h.console.script.keys("x\r\rR\r");
  press("*\rR\r");
  ASSERT_EQ(h.run(door(), [&] { vmoth::main_menu(visit()); }), igm::kExitNormal);

  EXPECT_THAT(news(), HasSubstr("A brawl started at the Velvet Moth"));
  EXPECT_THAT(h.console.all_frames(), HasSubstr("'s stats")) << "the menu took its own key";
  EXPECT_EQ(visit().daily.events_today, 1);
  EXPECT_EQ(visit().daily.brawls_today, 0);
  EXPECT_EQ(bytes_of(player()), before);
}

TEST(BarVisit, TheMainMenusSSitsAtTheBarAndTheBarsSStandsUp) {
  testing_support::Harness h;
  std::string day = "+NEW USER+\r\n" + igm::fixed("JOHN SMITH", 50) + "\r\n12-21-2026\r\n";
  for (int k = 0; k < 18; ++k) day += "0\r\n";  // an allowance of no events
  h.install.write("VMOTH/VMOTH_PD.DAT", day);
  for (char c : std::string("\r\rsSR\r")) {  // the title screens, s, S, back to town
    h.console.script.pause(1);
    h.console.script.key(std::string(1, c));
  }
  auto door = h.make_door();
  ASSERT_EQ(vmoth::play(*door), igm::kExitNormal);
  const std::vector<std::string>& frames = h.console.frames;
  size_t menu = 0, bar = 0, menu_again = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    const bool at_menu = frames[k].find("So, where are ya headed to?") != std::string::npos;
    const bool at_bar = frames[k].find("So, whats on your mind?") != std::string::npos;
    if (at_menu && bar == 0 && menu == 0) menu = k + 1;
    if (at_bar && bar == 0) bar = k + 1;
    if (at_menu && bar != 0 && menu_again == 0) menu_again = k + 1;
  }
  EXPECT_GT(menu, 0u);
  EXPECT_GT(bar, menu) << "s at the main menu sits down at the bar";
  EXPECT_GT(menu_again, bar) << "S at the bar stands up again";
  EXPECT_THAT(h.console.all_frames(), HasSubstr("Returning you to the"));
}

class BrawlKeys : public brawl_testing::BrawlFixture {};

TEST_F(BrawlKeys, AnEventBrawlsTurnKeysAreNotTheMenusKey) {
  visit().key = "x";
  draws.values = {10, 1, 20, 1};  // opponents, name, health, the run succeeds
  press("R\r");
  ASSERT_EQ(event_brawl(), -1);
  EXPECT_THAT(shown(), HasSubstr("You barely make it out"));
  EXPECT_EQ(visit().key, "x");
}

}  // namespace

// The special event check: its decision, the day's allowance, the event
// flag, and the events that only tell and change.
#include "vmoth/events/events.h"

#include <climits>
#include <functional>
#include <string>

#include "tests/vmoth/events_fixture.h"

namespace events_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The draw is divided by 10, rounded to a whole number and compared with the chance, and an event
// comes when it is not above it. Chance 10 is therefore met by draws 1 to 105, and chance 15 only
// by 1 to 154. The uneven surplus of 5 or 4 comes from the rounding of halves.
TEST(EventHappens, FrequencyOverEveryFirstDraw) {
  struct Row {
    int chance, events;
  };
  for (const Row& row : {Row{10, 105}, Row{15, 154}, Row{20, 205}, Row{30, 305}}) {
    int events = 0;
    // The bool adds as 0 or 1, so the sum is the number of draws that give an event.
    for (int32_t draw = 1; draw <= 1000; ++draw) events += vmoth::event_happens(draw, row.chance);
    EXPECT_EQ(events, row.events) << "chance " << row.chance;
  }
}

TEST(EventHappens, HalvesGoToTheEvenNeighbour) {
  struct Row {
    int32_t draw;
    int chance;
    bool event;
  };
  // Most rows sit on either side of a bound. Draws 105, 205 and 305 are halves that round down to
  // an even number and still meet their chance, while 155 rounds up to 16 and misses 15. Rounding
  // every half up would break the first three, and rounding every half down would break the last.
  const Row rows[] = {
      {1, 10, true},     {100, 10, true},   {104, 10, true},  {105, 10, true},  // 10.5 gives 10
      {106, 10, false},  {154, 15, true},   {155, 15, false},                   // 15.5 gives 16
      {205, 20, true},   {206, 20, false},  {305, 30, true},  {306, 30, false},
      {1000, 30, false}, {1000, 100, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vmoth::event_happens(r.draw, r.chance), r.event)
        << "draw " << r.draw << " chance " << r.chance;
  }
}

// The check itself, on the door's own draws.
class EventCheck : public EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    // Set after the base SetUp so that nothing done there can replace it. The number only has to
    // be larger than the count of checks any one test makes.
    chance.real_checks = 1000;
  }
};

TEST_F(EventCheck, NoEventShowsNothingAndClearsTheFlag) {
  // Starting from 1 shows that the check clears the flag and does not merely leave it alone.
  visit().event_flag = 1;
  // The allowance leaves room, so only the chance can hold the event back. A chance of 0 would not
  // do for this: draws 1 to 5 round to 0 and would meet it.
  visit().daily.event_allowance = 5;
  const std::string screen = door().screen.text();
  // A chance below 0 can never be met.
  ASSERT_TRUE(returns([&] { vmoth::special_event_check(visit(), "Lead in...", -1); }));
  EXPECT_EQ(visit().event_flag, 0);
  EXPECT_EQ(visit().daily.events_today, 0);
  EXPECT_EQ(door().screen.text(), screen);
}

TEST_F(EventCheck, AnEventShowsTheLeadInAndCountsAgainstTheAllowance) {
  // Room for two events: the first two checks below use it up, and the third must then be refused.
  visit().daily.event_allowance = 2;
  press(std::string(30, '\r'));  // Enough for any event's questions and pauses.
  ASSERT_TRUE(returns(
      [&] { vmoth::special_event_check(visit(), "You are about to sit down when...", 100); }));
  EXPECT_EQ(visit().event_flag, 1);
  EXPECT_EQ(visit().daily.events_today, 1);
  const std::string seen = shown();
  const size_t lead_in = seen.find("You are about to sit down when...");
  const size_t title = seen.find("Special Event:\n--------------\n");
  // Both texts must be found before their places are compared. A missing title gives npos, which
  // is larger than any position and would pass the comparison on its own.
  ASSERT_NE(lead_in, std::string::npos);
  ASSERT_NE(title, std::string::npos);
  EXPECT_LT(lead_in, title);
  EXPECT_THAT(seen, Not(HasSubstr("punches you")));  // keeps this test clear of the brawl

  // No keys are pressed for this check: it lives on what the first one left of the 30 Enters.
  // Chance 100 is met by every draw, as even 1000 rounds to 100.
  ASSERT_TRUE(returns([&] { vmoth::special_event_check(visit(), "Again...", 100); }));
  EXPECT_EQ(visit().event_flag, 1);
  EXPECT_EQ(visit().daily.events_today, 2);

  // The allowance is used up: a draw that would have made an event shows
  // nothing and leaves the counter where it is.
  mark();
  const std::string screen = door().screen.text();
  ASSERT_TRUE(returns([&] { vmoth::special_event_check(visit(), "Once more...", 100); }));
  // The flag was 1 after the second event, so a refusal by the allowance clears it just as a
  // missed chance does.
  EXPECT_EQ(visit().event_flag, 0);
  EXPECT_EQ(visit().daily.events_today, 2);
  EXPECT_EQ(door().screen.text(), screen);
}

// The events that ask nothing: the lead-in's pause, the lines, the closing
// pause; then the record holds exactly the change.
TEST_F(EventCheck, EventsThatOnlyTellAndChange) {
  using Change = std::function<void(igm::PlayerRecord&)>;
  struct Row {
    int number;
    bool female;
    Change change;
    std::string line;  // one of the lines shown
    std::string news;  // the news line, or "" for none
  };
  // The name appears at its full field width of 20, which is 8 letters and 12 blanks, with the
  // text after it.
  const std::string bashed = "`5Grimwald            `5 bashed his head in at the Velvet Moth!";
  // Several events appear under two numbers, such as 41 and 50 for the gold or 191 and 200 for the
  // bashed head. The love letter and the slap word their lines by the player's sex, so their
  // second number is run with a female player.
  const Row rows[] = {
      {41, false, [](auto& p) { p.gold += 20000; }, "You find 20,000 gold!", ""},
      {50, false, [](auto& p) { p.gold += 20000; }, "You find 20,000 gold!", ""},
      {51, false, [](auto& p) { p.attack += 1000; }, "Attack strength raised!", ""},
      {71, false, [](auto& p) { p.charm += 1; },
       "You eat it and you seem to notice your fresh breath.", ""},
      {95, false, [](auto& p) { p.children += 1; },
       "you calls you dad.  You decide to take him with you.", ""},
      {101, false, [](auto& p) { p.partner_visit = 0; }, "The scroll is a love letter to violet.",
       ""},
      {110, true, [](auto& p) { p.partner_visit = 0; },
       "(You may see seth able agian if you have already before.)", ""},
      {120, false, [](auto& p) { p.gems += 10; }, "You look inside and find 10 gems.", ""},
      {121, false, [](auto& p) { p.love_letter = 0; },
       "(You may send a love letter agian today if you have already.)", ""},
      {131, false, [](auto& p) { p.master_visit = 0; },
       "(You may see your master agian if you have already.)", ""},
      {141, false, [](auto& p) { p.weird_event = 5; },
       "You get this funny feeling that something weird might happen.", ""},
      {151, false, [](auto& p) { p.charm -= 3; }, "You get slaped in the face by some girl!", ""},
      {160, true, [](auto& p) { p.charm -= 3; }, "You get slaped in the face by some man!", ""},
      {161, false, [](auto& p) { p.hit_points = 1; }, "You pick yourself up and stubble away.", ""},
      {171, false, [](auto&) {}, "You find a spoon!", ""},
      {190, false, [](auto&) {}, "You have this funny feeling you are being stalked.", ""},
      {191, false, [](auto& p) { p.attack -= 2; }, "(-2 strength)", bashed},
      {200, true, [](auto& p) { p.attack -= 2; }, "You curse and then walk on.", bashed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("event " + std::to_string(row.number));
    // A reference to the live record, so the lines below prepare the player itself, while expected
    // is a separate copy taken once they are done.
    igm::PlayerRecord& p = player();
    p.sex = row.female ? 5 : 0;
    // The three marks start at 1 because events 101, 110, 121 and 131 each set one of them to 0.
    // Starting from 0, an event that did nothing would pass.
    p.partner_visit = p.love_letter = p.master_visit = 1;
    p.weird_event = 0;
    p.charm = 2;  // the slap takes it below zero
    igm::PlayerRecord expected = p;
    row.change(expected);
    mark();
    ASSERT_TRUE(run_event(row.number, "\r\r"));
    EXPECT_EQ(bytes_of(p), bytes_of(expected));
    EXPECT_THAT(shown(), HasSubstr(row.line));
    EXPECT_EQ(news(), row.news.empty() ? "" : news_entry_text(row.news));
  }
}

TEST_F(EventCheck, SumsStopAtTheEndsOfTheFieldsRange) {
  struct Row {
    int number;
    std::function<void(igm::PlayerRecord&)> set;
    // The wide result lets one comparison serve both the 16-bit fields and the 32-bit gold.
    std::function<int64_t(const igm::PlayerRecord&)> field;
    int64_t expected;
  };
  // Each start value is so near its limit that the event must run past it: 32000 + 1000 is 33000
  // and stops at 32767, and -32767 - 2 is -32769 and stops at -32768. Charm at -32766 less 3 stops
  // at the same lower end.
  const Row rows[] = {
      {51, [](auto& p) { p.attack = 32000; }, [](const auto& p) { return p.attack; }, 32767},
      {191, [](auto& p) { p.attack = -32767; }, [](const auto& p) { return p.attack; }, -32768},
      {151, [](auto& p) { p.charm = -32766; }, [](const auto& p) { return p.charm; }, -32768},
      {41, [](auto& p) { p.gold = INT32_MAX - 100; }, [](const auto& p) { return p.gold; },
       INT32_MAX},
      {111, [](auto& p) { p.gems = 32760; }, [](const auto& p) { return p.gems; }, 32767},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("event " + std::to_string(row.number));
    row.set(player());
    ASSERT_TRUE(run_event(row.number, "\r\r"));
    EXPECT_EQ(row.field(player()), row.expected);
  }
}

// Only what comes before and after the brawl: the brawl itself is its own.
TEST_F(EventCheck, PunchStartsABrawlAndWritesTheNews) {
  for (bool clean : {false, true}) {
    SCOPED_TRACE(clean ? "clean mode" : "not clean");
    door().settings.clean_mode = clean;
    player().hit_points = player().max_hit_points = 30000;
    player().attack = 30000;
    const int16_t brawls = visit().daily.brawls_today;
    mark();
    // The result is kept and not asserted, because the brawl may end the visit. The texts and the
    // news come before the fight and are checked either way.
    const bool returned = run_event(1, "\r\r");
    const std::string seen = shown();
    EXPECT_THAT(seen, HasSubstr("A man walks up to you and he punches you in the face!"));
    EXPECT_THAT(seen,
                HasSubstr(clean ? "You get pissed as heck and begin to beat on him.  Before"
                                : "You get pissed as hell and begin to beat on him.  Before"));
    EXPECT_THAT(seen, HasSubstr("you know it, a browl has broken out!"));
    // A match at position 0 means that the news begins with this entry, so whatever the brawl
    // itself adds after it does not matter.
    EXPECT_EQ(
        news().rfind(
            "`5A brawl started at the Velvet Moth, much to the suprise of Grimwald            "
            "\r\n" +
                igm::news_separator(),
            0),
        0u);
    if (!returned) return;  // the brawl ended the visit
    EXPECT_EQ(visit().event_brawl_flag, 0);
    // A brawl that starts from an event must not count towards the day's brawls.
    EXPECT_EQ(visit().daily.brawls_today, brawls);
  }
}

}  // namespace
}  // namespace events_testing

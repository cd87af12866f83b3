// The madman: the medicine and the pill texts by clean mode, the day's one
// dose, the bad one and the good ones.
#include "vmoth/backtables/madman.h"

#include <climits>

#include "tests/vmoth/back_tables_fixture.h"

namespace back_tables_testing {
namespace {

// What the madman says in one clean mode. `swallow` has no line end because `bad` or `good` runs
// on from it on the same line, while `offer` ends its own line so that `prompt` starts a new one.
struct Variant {
  const char* name;
  bool clean;
  std::string option, refusal, offer, prompt, swallow, bad, good;
};

// Spelling and line ends count, since the tests look for these strings exactly as they stand. The
// order counts too: some tests take the pills directly as `kVariants[1]`.
const Variant kVariants[] = {
    {"headache medicine", true, "(T) Take some headache medicine",
     "You don't really have a headache.",
     "There are three painkiller brands infront of you.\n"
     "The madman tells you that you have a 1 in 3 chance of it not working.\n"
     "(1) Tylonel, (2) Bayer, (3) Excedren\n",
     "Choose your brand [1-3]: ", "You swallow the painkiller and.....",
     "it doesn't work!!\nYour headache gets worse and you screem in pain.\n",
     "your headache slips away!\n"},
    {"pills", false, "(T) Take some drugs", "You don't really want any more drugs.",
     "There are three pills infront of you.\n"
     "The madman tells you that you have a 1 in 3 chance of getting a bad pill.\n"
     "(1) Blue pill, (2) Green pill, (3) Yellow pill.\n",
     "Choose your drug [1-3]: ", "You swallow the pill and.....",
     "start to feel dizy!\n"
     "You must have taken the bad pill because before you know it, you\n"
     "are slumped over your table.\n",
     "start to feel stronger!\n"},
};

class Madman : public BackTablesFixture {
 protected:
  // Plays one dose from a fresh day: 5 for the table, T to take, the choice, Enter for the pause,
  // S to leave. `bad` is the number the madman's draw will give. A failed ASSERT here leaves only
  // this helper, so the caller's own checks still run.
  void dose(const Variant& v, std::string_view choice, int32_t bad) {
    door().settings.clean_mode = v.clean;
    // Without this the second pass of a caller's loop would meet the refusal instead of the offer.
    visit().daily.drugs_today = 0;
    draws.script({bad});
    h.clock.sleeps.clear();
    ASSERT_EQ(run("5T" + std::string(choice) + "\rS"), -1);
  }
};

TEST_F(Madman, TheBadDoseLeavesOneHitPoint) {
  for (const Variant& v : kVariants) {
    // The loss shown is whatever leaves one point: 40 gives "(-39 hit points)", and 1 gives "(-0
    // hit points)".
    for (int16_t hit_points : {int16_t{40}, int16_t{1}}) {
      SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(hit_points) + " hit points");
      player().hit_points = hit_points;
      igm::PlayerRecord expected = player();
      expected.hit_points = 1;
      dose(v, "2", 2);
      EXPECT_THAT(sent_text(), HasSubstr("\n" + v.offer + v.prompt + "\n" + v.swallow + v.bad +
                                         "(-" + std::to_string(hit_points - 1) + " hit points)\n" +
                                         std::string(kPause)));
      // Comparing the whole record also catches a change to a field the dose has no business with.
      EXPECT_EQ(bytes_of(player()), bytes_of(expected));
      EXPECT_EQ(visit().daily.drugs_today, 1);
      EXPECT_THAT(draws.asked, ElementsAre(Range{1, 3}));
      EXPECT_EQ(h.clock.sleeps, (std::vector<int>{1000, 1000, 1000, 1000}));
      EXPECT_EQ(sent_count("What are you looking at?"), 2u) << "the madman's table again";
    }
  }
}

TEST_F(Madman, AGoodDoseRaisesTheMaximumOnly) {
  for (const Variant& v : kVariants) {
    for (int32_t bad : {1, 3}) {
      SCOPED_TRACE(std::string(v.name) + ", the bad one " + std::to_string(bad));
      // Copied anew on each pass, because the maximum keeps growing by 10 from one dose to the
      // next.
      igm::PlayerRecord expected = player();
      expected.max_hit_points = static_cast<int16_t>(expected.max_hit_points + 10);
      dose(v, "2", bad);
      EXPECT_THAT(sent_text(),
                  HasSubstr(v.swallow + v.good + "(+10 max hit points)\n" + std::string(kPause)));
      EXPECT_EQ(bytes_of(player()), bytes_of(expected));
      EXPECT_EQ(visit().daily.drugs_today, 1);
    }
  }
}

// Each of the three is a dose: the bad one when the madman's draw names it,
// a good one otherwise.
TEST_F(Madman, EveryChoiceOfTheThreeIsADose) {
  struct Row {
    const char* choice;
    int32_t bad;
  };
  // A choice is paired with its own number and with others, so a fixed good or bad answer cannot
  // pass.
  const Row rows[] = {{"1", 1}, {"1", 3}, {"2", 2}, {"3", 3}, {"3", 1}, {"3", 2}};
  const Variant& v = kVariants[1];
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("choice ") + row.choice + ", the bad one " + std::to_string(row.bad));
    // Set back for each row, as an earlier bad dose leaves 1 and an earlier good one raises the
    // maximum.
    player().hit_points = 40;
    player().max_hit_points = 45;
    dose(v, row.choice, row.bad);
    const bool bad = std::to_string(row.bad) == row.choice;
    EXPECT_THAT(sent_text(), HasSubstr(v.swallow + (bad ? v.bad : v.good)));
    EXPECT_EQ(player().hit_points, bad ? 1 : 40);
    EXPECT_EQ(player().max_hit_points, bad ? 45 : 55);
  }
}

TEST_F(Madman, TheMaximumStopsAtTheFieldsLimit) {
  // 32765 + 10 would be 32775, past the 32767 an int16_t holds, so the sum has to be capped.
  player().max_hit_points = 32765;
  dose(kVariants[1], "1", 3);
  EXPECT_EQ(player().max_hit_points, INT16_MAX);
}

TEST_F(Madman, AnInvalidChoiceUsesUpTheDose) {
  for (const Variant& v : kVariants) {
    // Enter alone is an empty answer; 4 and 0 lie just outside 1 to 3.
    for (std::string_view key : {"\r", "4", "0", "x"}) {
      SCOPED_TRACE(std::string(v.name) + ", " + (key == "\r" ? "Enter" : std::string(key)));
      const std::string before = bytes_of(player());
      dose(v, key, 1);
      EXPECT_THAT(sent_text(),
                  HasSubstr(v.prompt + "\nWhat was that??  Enter a valid number next time!\n" +
                            std::string(kPause)));
      EXPECT_THAT(sent_text(), Not(HasSubstr("You swallow")));
      EXPECT_EQ(bytes_of(player()), before);
      EXPECT_EQ(visit().daily.drugs_today, 1);
    }
  }
}

TEST_F(Madman, OneDoseADay) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    door().settings.clean_mode = v.clean;
    visit().daily.drugs_today = 0;
    draws.script({3});
    // The first T takes choice 1, a good dose as the draw is 3; the second T, on the same day, is
    // refused.
    ASSERT_EQ(run("5T1\rT\rS"), -1);
    EXPECT_THAT(sent_text(), HasSubstr("\n" + v.refusal + "\n" + std::string(kPause)));
    EXPECT_EQ(sent_count(v.prompt), 1u);
    EXPECT_EQ(draws.asked.size(), 1u) << "no draw for a refusal";
  }
}

TEST_F(Madman, EachVariantShowsOnlyItsOwnTexts) {
  for (const Variant& v : kVariants) {
    // Compares addresses, so `v` must stay a reference: a copy would never match the first
    // element.
    const Variant& other = &v == &kVariants[0] ? kVariants[1] : kVariants[0];
    SCOPED_TRACE(v.name);
    std::string seen;
    // With choice 1, a draw of 1 brings out the bad text and 2 the good one.
    for (int32_t bad : {1, 2}) {
      dose(v, "1", bad);
      seen += sent_text();
    }
    // Called without `dose`, which would clear the day's count; the last dose left it at 1.
    ASSERT_EQ(run("5T\rS"), -1);  // the refusal
    seen += sent_text();
    EXPECT_THAT(seen, HasSubstr(v.option));
    for (const std::string* text : {&other.option, &other.refusal, &other.offer, &other.prompt,
                                    &other.swallow, &other.bad, &other.good}) {
      EXPECT_THAT(seen, Not(HasSubstr(*text)));
    }
    // A single word also catches a stray phrase that matches none of the other variant's full
    // texts.
    EXPECT_THAT(seen, Not(HasSubstr(v.clean ? "pill" : "headache")));
  }
}

}  // namespace
}  // namespace back_tables_testing

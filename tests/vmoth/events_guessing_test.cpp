// The number-guessing man: declining, too little gold, four tries, a win.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/vmoth/events_fixture.h"
#include "vmoth/events/event_parts.h"
#include "vmoth/events/events.h"

namespace events_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class GuessingMan : public EventFixture {
 protected:
  // Guesses typed as lines, each ended by Enter.
  void guesses(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) press(line + "\r");
  }

  // The four tries at a secret of the test's choosing.
  bool play(int32_t secret) {
    return returns([&] { vmoth::events::guessing_game(visit(), secret); });
  }

  // Where each text shows on the screen as it is now, one after the other;
  // npos for the first one missing. The tries fit on one screen.
  std::vector<size_t> positions(std::initializer_list<std::string> texts) {
    std::vector<size_t> at;
    const std::string seen = door().screen.text();
    size_t from = 0;
    for (const std::string& t : texts) {
      from = seen.find(t, from);
      at.push_back(from);
      if (from == std::string::npos) break;
      from += t.size();
    }
    return at;
  }
};

TEST_F(GuessingMan, DecliningTakesNothing) {
  player().gold = 30000;
  ASSERT_TRUE(run_event(61, "\rn\r"));
  EXPECT_THAT(shown(), HasSubstr("You tell the man to leave you alone and you walk away."));
  EXPECT_EQ(player().gold, 30000);
  EXPECT_EQ(news(), "");
}

TEST_F(GuessingMan, LessThanTheStakeIsRefusedBeforeAnyDraw) {
  player().gold = 24999;
  chance.asked.clear();
  ASSERT_TRUE(run_event(70, "\ry\r"));
  EXPECT_THAT(shown(), HasSubstr("You tell the man you don't have the money and you walk off."));
  EXPECT_THAT(shown(), Not(HasSubstr("Please enter your guess:")));
  EXPECT_TRUE(chance.asked.empty()) << "no draw";
  EXPECT_EQ(player().gold, 24999);
}

// Exactly the stake is enough; guesses that are not a number from 1 to 50
// each use up a try, and the fourth miss costs the stake.
TEST_F(GuessingMan, FourUnusableGuessesLoseTheStake) {
  player().gold = 25000;
  press("\rY");
  guesses({"0", "51", "4x", ""});
  press("\r");
  ASSERT_TRUE(returns([&] { vmoth::run_event(visit(), 65); }));
  const std::string seen = shown();
  EXPECT_THAT(seen, HasSubstr("\"I'll give you 25,000 in gold if you can"));
  EXPECT_THAT(seen, HasSubstr("guess what number i'm thinking of,\" he says,"));
  EXPECT_THAT(seen, HasSubstr("\"if you loose, you owe me the money!\""));
  const std::string eh = "Eh?  That aint it...";
  const auto at = positions({eh, eh, eh, eh, "Sorry, you didn't guess it correctly."});
  EXPECT_EQ(std::count(at.begin(), at.end(), std::string::npos), 0) << door().screen.text();
  EXPECT_EQ(player().gold, 0);
  EXPECT_EQ(news(), "");
}

TEST_F(GuessingMan, FourthMissShowsItsHintThenTheLoss) {
  player().gold = 40000;
  guesses({"10", "40", "29", "31"});
  ASSERT_TRUE(play(30));
  const auto at =
      positions({"It's higher than that.", "It's lower than that.", "It's higher than that.",
                 "It's lower than that.", "Sorry, you didn't guess it correctly."});
  EXPECT_EQ(std::count(at.begin(), at.end(), std::string::npos), 0) << door().screen.text();
  EXPECT_EQ(player().gold, 15000);
  EXPECT_EQ(news(), "");
}

TEST_F(GuessingMan, RightGuessWinsAndMakesTheNews) {
  player().gold = 25000;
  guesses({"51", "5", "17"});
  // A fourth try would wait for a line that never comes, until the time-out.
  ASSERT_TRUE(play(17));
  const auto at = positions({"Eh?  That aint it...", "It's higher than that.", "You got it!"});
  EXPECT_EQ(std::count(at.begin(), at.end(), std::string::npos), 0) << door().screen.text();
  EXPECT_THAT(shown(), Not(HasSubstr("Sorry")));
  EXPECT_EQ(player().gold, 50000);
  EXPECT_EQ(news(),
            news_entry_text("`5Grimwald            `5 won some money on a game at Velvet Moth!"));
}

TEST_F(GuessingMan, WinOnTheLastTry) {
  player().gold = 25000;
  guesses({"1", "2", "3", "50"});
  ASSERT_TRUE(play(50));
  EXPECT_THAT(shown(), HasSubstr("You got it!"));
  EXPECT_THAT(shown(), Not(HasSubstr("Sorry")));
  EXPECT_EQ(player().gold, 50000);
}

}  // namespace
}  // namespace events_testing

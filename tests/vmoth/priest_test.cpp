// The priest: a divorce once a day, the confession's words, and healing
// for gold, all from the table choice.
#include "vmoth/backtables/priest.h"

#include <climits>
#include <functional>

#include "tests/support/coloured.h"
#include "tests/vmoth/back_tables_fixture.h"

namespace back_tables_testing {
namespace {

using testing_support::as_sent;

// Each test plays a visit as keys: 1 picks the priest from the table choice, G asks for the
// divorce, Enter answers the pause and S leaves. The dice come from a script, so the answer is
// settled beforehand, and the tests judge the text, the player's marriage and the day's mark.
class Divorce : public BackTablesFixture {};

// Of the draws 1 to 3 only 2 refuses, so two draws in three grant the divorce. The refusal speaks
// of a wife or a husband by the player's sex, which is why it has a row for each.
TEST_F(Divorce, ThePriestsAnswer) {
  const std::string beg =
      "You beg the priest to let you have a divorce.\n"
      "He considers it and.....";
  const std::string granted =
      beg +
      "grants you a divorce!\n"
      "You feel as if a great weight has been lifted from your shoulders.\n" +
      std::string(kPause);
  struct Row {
    const char* name;
    int32_t draw;
    bool female;
    std::string seen;
    // Decides whether the expected record loses its marriage; the day's request is used up either
    // way.
    bool divorced;
  };
  const Row rows[] = {
      {"draw 1 grants", 1, false, granted, true},
      {"draw 3 grants", 3, true, granted, true},
      {"draw 2 refuses him", 2, false,
       beg + "decides agianst it!\nYou decide you are lucky to have such a great wife.\n" +
           std::string(kPause),
       false},
      {"draw 2 refuses her", 2, true,
       beg + "decides agianst it!\nYou decide you are lucky to have such a great husband.\n" +
           std::string(kPause),
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row before has used up the request, so without this reset the later rows would be told
    // not to try again.
    visit().daily.divorce_today = 0;
    // A granted row wipes the marriage, and an unmarried player is turned away before the draw, so
    // it has to be put back for each row.
    married();
    player().sex = row.female ? 5 : 0;
    // Copied after the setup and before the run, so the byte comparison below also catches a
    // change to a field that has nothing to do with the divorce.
    igm::PlayerRecord expected = player();
    if (row.divorced) {
      expected.spouse_name = std::string(25, ' ');
      // -1 is the value for no spouse. 0 would not do, because a link of 0 still counts as
      // married.
      expected.spouse_link = expected.second_spouse_link = -1;
    }
    draws.script({row.draw});
    h.clock.sleeps.clear();
    ASSERT_EQ(run("1G\rS"), -1);
    EXPECT_THAT(shown(), HasSubstr(row.seen));
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    EXPECT_EQ(visit().daily.divorce_today, 1);
    EXPECT_THAT(draws.asked, ElementsAre(Range{1, 3}));
    // The answer is held back by four waits of a second, although the line shows five dots. The
    // list is cleared before each run, so an earlier row's waits don't add to it.
    EXPECT_EQ(h.clock.sleeps, (std::vector<int>{1000, 1000, 1000, 1000}));
    // One showing is the arrival and the other follows the pause.
    EXPECT_EQ(sent_count("What can I do for you?"), 2u) << "the priest's table again";
  }
}

// Each G needs an Enter for its own pause. Only one draw is asked for in two requests, so the
// day's mark is looked at before the dice, and the link still being 3 shows that the refusal left
// the marriage alone.
TEST_F(Divorce, OneRequestADayEvenWhenItWasRefused) {
  draws.script({2});
  ASSERT_EQ(run("1G\rG\rS"), -1);
  EXPECT_THAT(shown(), HasSubstr("decides agianst it!"));
  EXPECT_THAT(shown(),
              HasSubstr("\nYou don't think it is wise to try agian.\n" + std::string(kPause)));
  EXPECT_EQ(draws.asked.size(), 1u);
  EXPECT_EQ(player().spouse_link, 3);
  EXPECT_EQ(sent_count("What can I do for you?"), 3u);
}

TEST_F(Divorce, MarriedUnlessAllThreeSayUnmarried) {
  struct Row {
    const char* name;
    std::string spouse;
    // 0 is a real link here: the last row is married by a second link of 0 alone, so a check for
    // links above zero would get it wrong.
    int16_t link, second;
    bool married;
  };
  const Row rows[] = {
      {"all three unmarried", "", -1, -1, false},
      {"a name alone", "Violet", -1, -1, true},
      {"a spouse link alone", "", 4, -1, true},
      {"a second spouse link alone", "", -1, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    visit().daily.divorce_today = 0;
    player().spouse_name = igm::fixed(row.spouse, 25);
    player().spouse_link = row.link;
    player().second_spouse_link = row.second;
    // A granting draw lies ready in the unmarried row too; the empty list of draws below then
    // proves that the priest turned the player away before the dice.
    draws.script({1});
    ASSERT_EQ(run("1G\rS"), -1);
    if (row.married) {
      EXPECT_THAT(shown(), HasSubstr("grants you a divorce!"));
      EXPECT_EQ(visit().daily.divorce_today, 1);
      EXPECT_EQ(player().spouse_name, std::string(25, ' '));
      EXPECT_EQ(player().spouse_link, -1);
      EXPECT_EQ(player().second_spouse_link, -1);
    } else {
      EXPECT_THAT(shown(), HasSubstr("\nYou aren't married!\n" + std::string(kPause)));
      EXPECT_THAT(shown(), Not(HasSubstr("You beg the priest")));
      EXPECT_TRUE(draws.asked.empty());
      EXPECT_EQ(visit().daily.divorce_today, 0) << "the day's request is still there";
    }
  }
}

// The tests hand over confessions as plain lines and get back one reply for each in the same
// order, so a table's row and its reply share an index.
class Confession : public BackTablesFixture {
 protected:
  // Confesses the lines, then ends with an empty one; what the priest said
  // to each, one reply a line, as the caller got it: colour sequences and
  // words.
  std::vector<std::string> confess(const std::vector<std::string>& lines) {
    std::string keys = "1C";
    // For the single line "mabel" the keys become 1Cmabel, Enter, Enter, S. The second Enter is
    // the empty confession that ends the loop, and S then leaves the priest.
    for (const std::string& line : lines) keys += line + "\r";
    keys += "\rS";
    EXPECT_EQ(run(keys), -1);
    std::vector<std::string> replies;
    const std::string s = sent();
    size_t at = 0;
    // The line as typed ends with CR LF; the reply is the next line.
    for (const std::string& line : lines) {
      // The search goes on from the last reply, so a prompt is not matched twice. If a prompt is
      // missing, at becomes npos and later searches find nothing either; the remaining lines then
      // get the placeholder, which keeps the list as long as the input.
      at = s.find("Confess your sins: ", at);
      const size_t echo_end = at == std::string::npos ? at : s.find("\r\n", at);
      if (echo_end == std::string::npos) {
        replies.push_back("<not confessed: " + line + ">");
        continue;
      }
      const size_t from = echo_end + 2;
      // If no CR LF follows, find gives npos and substr stops at the end of the text, so a reply
      // that was cut off comes back as far as it goes.
      replies.push_back(s.substr(from, s.find("\r\n", from) - from));
      at = from;
    }
    return replies;
  }
};

// The numbers between bars are colour codes. The tests pass these strings through as_sent before
// comparing, so a reply in the wrong colour fails as well.
const std::string kStupid = "|2|You now realize you just said the most stupidest thing ever.";
const std::string kSex = "|5|Whats this about sex, eh? Come back later, i'll be waiting...";

// Matching ignores case, as "GOLD for SATAN" shows, and a phrase has to stand whole: "plum is
// bold" has its own reply, while "plum is bolder" falls through to the draw.
TEST_F(Confession, EachWordHasItsReply) {
  struct Row {
    std::string confession;
    std::string reply;
  };
  const Row rows[] = {
      {"i saw viola crane sing", "|1|Ah, the nightingale of the north road!"},
      {"mabel", "|15|Sexiest lady alive!"},
      {"satan", "|4|The streets will run red with the blood of the non-believers!"},
      {"i want gold", "|14|You feel richer!"},
      {"fuck", "|2|Same to you f**k head!"},
      {"shit", "|2|You smell like s**t!"},
      {"eat me", "|2|Eat yourself"},
      {"damn", "|4|Damn yourself!"},
      {"kribo527", "|5|Wow, you understand so much about cool things!"},
      {"ass", "|2|I don't know what a donkey has to do with this."},
      {"no sex please", "|5|Whats this about sex, eh? Come back later, i'll be waiting..."},
      {"friend", "|11|Would you like to be my friend?"},
      {"plum is bold", "|6|You sure know who rules!"},
      {"dude", "|10|Like, totaly narly dude!"},
      {"no way", "|2|Which way??"},
      {"sourwater", "|3|\"The rain knows my name and it never calls me back\""},
      {"rage", "|3|\"Tear Down the Baron's Tollgate\""},
      {"insaine", "|3|HAhaHahAhahaHaHaHAhahA"},
      {"hurt", "|3|iwearmysleeveslongeveninjuly"},
      // The order of the words decides, not where they stand.
      {"GOLD for SATAN", "|4|The streets will run red with the blood of the non-believers!"},
      {"Satan took my gold", "|4|The streets will run red with the blood of the non-believers!"},
      {"dude no way", "|10|Like, totaly narly dude!"},
      // Whole words only, blank-separated.
      {"golden", kStupid},
      {"eat meat", kStupid},
      {"gold!", kStupid},
      {"assassin", kStupid},
      {"plum is bolder", kStupid},
      // Two blanks are a confession too.
      {"  ", kStupid},
  };
  std::vector<std::string> lines;
  for (const Row& row : rows) lines.push_back(row.confession);
  draws.values.assign(std::size(rows), 1);  // enough for every line without a word
  const std::vector<std::string> replies = confess(lines);
  ASSERT_EQ(replies.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(replies[i], as_sent(rows[i].reply)) << "confessing \"" << rows[i].confession << "\"";
  }
  EXPECT_THAT(shown(), HasSubstr("You consider what you want to tell him and what not to tell "
                                 "him.\nEnter nothing to exit\nConfess your sins:  "));
  // Said once, however long the confession goes on.
  EXPECT_EQ(sent_count("Enter nothing to exit"), 1u);
  // The priest's table comes back after the empty line only, not after each reply.
  EXPECT_EQ(sent_count("What can I do for you?"), 2u);
}

// A line with none of the known words costs one draw from 1 to 3, and the draw picks the reply: 3
// gives relief, 2 lifts the weight and 1 gives kStupid. That is why tests expecting kStupid load
// ones.
TEST_F(Confession, WithoutAWordOneOfThreeComforts) {
  draws.values = {3, 2, 1};
  EXPECT_THAT(
      confess({"i lied", "i cheated", "i stole a pie"}),
      ElementsAre(
          as_sent("|2|You feel better now you got that off your chest."),
          as_sent("|2|You feel as though a weight has just been lifted from your shoulders."),
          as_sent(kStupid)));
  EXPECT_THAT(draws.asked, ElementsAre(Range{1, 3}, Range{1, 3}, Range{1, 3}));
}

// With 55 letters in front, one blank puts "sex" at characters 57 to 59, so it is heard. Three
// blanks put it at 59 to 61 and only "se" is left. Two blanks put "sexy" at 58 to 61, and losing
// the y makes it the known word.
TEST_F(Confession, OnlyTheFirstSixtyCharactersAreHeard) {
  draws.values = {1, 1};
  const std::string a55(55, 'a');
  EXPECT_THAT(confess({a55 + " sex", a55 + "   sex", a55 + "  sexy"}),
              ElementsAre(as_sent(kSex),
                          as_sent(kStupid),  // the word starts at 59 and is cut
                          // Cut to "...  SEX", the word stands alone.
                          as_sent(kSex)));
  draws.values = {1};
  // The sixty letters fill the whole part that is heard, so "gold" lies beyond it and the line
  // counts as having no word.
  EXPECT_THAT(confess({std::string(60, 'b') + " gold"}), ElementsAre(as_sent(kStupid)));
}

// A single blank counts as nothing typed, whereas two blanks are answered as a confession in
// EachWordHasItsReply. One S is then enough to leave, since the priest's table is already back.
TEST_F(Confession, ABlankLineEndsIt) {
  ASSERT_EQ(run("1C \rS"), -1);
  EXPECT_THAT(shown(), Not(HasSubstr("You now realize")));
  EXPECT_EQ(sent_count("Confess your sins: "), 1u);
  EXPECT_EQ(sent_count("What can I do for you?"), 2u);
  EXPECT_TRUE(draws.asked.empty());
}

// The words that count are "kribo527" and "plum is bold". Each is said twice, in another case or
// inside a longer line, among words that only bring a reply.
TEST_F(Confession, OnlyTwoWordsChangeTheRecordAndTheyRepeat) {
  igm::PlayerRecord& p = player();
  p.attack = 17;
  p.defense = 12;
  // 38 is kept below the maximum of 45 so that the two can be told apart: the expected 1045 is the
  // maximum plus 1000, and the maximum itself stays 45.
  p.hit_points = 38;
  p.max_hit_points = 45;
  igm::PlayerRecord expected = p;
  // Saying both words twice adds 400 to the 17 and the 12, so a repeated word counts again.
  expected.attack = 417;
  expected.defense = 412;
  expected.hit_points = 1045;
  draws.values.assign(3, 1);
  confess({"kribo527", "KRIBO527", "i am plum is bold", "plum is bold", "mabel", "satan", "gold",
           "friend", "nothing at all", "hurt"});
  EXPECT_EQ(bytes_of(p), bytes_of(expected));
}

// Saying each word once adds half of the 400 in the test above, so 32700 and 32600 would become
// 32900 and 32800, and 32000 plus 1000 would be 33000. These pass 32767, the top of 16 bits, where
// an unchecked sum would turn negative.
TEST_F(Confession, StrengthAndHitPointsStopAtTheFieldsLimit) {
  igm::PlayerRecord& p = player();
  p.attack = 32700;
  p.defense = 32600;
  p.max_hit_points = 32000;
  confess({"kribo527", "plum is bold"});
  EXPECT_EQ(p.attack, INT16_MAX);
  EXPECT_EQ(p.defense, INT16_MAX);
  EXPECT_EQ(p.hit_points, INT16_MAX);
}

}  // namespace
}  // namespace back_tables_testing

namespace back_tables_testing {
namespace {

using namespace igm::literals;

class Healing : public BackTablesFixture {
 protected:
  // Sets the wounds, the gold and the level that fixes the price together, because the rows of a
  // table run on one player and would otherwise inherit what the last row left.
  void set(int16_t level, int16_t hit_points, int16_t max_hit_points, int32_t gold) {
    player().level = level;
    player().hit_points = hit_points;
    player().max_hit_points = max_hit_points;
    player().gold = gold;
  }
};

TEST_F(Healing, TheScreenShowsTheGoldAndThePrice) {
  set(12, 40, 45, 1234);
  // x is none of the healing menu's choices, so it goes back to the priest without a pause, and S
  // leaves from there.
  ASSERT_EQ(run("1HxS"), -1);
  const std::string frame = last_frame_with("What do you with to heal?");
  ASSERT_FALSE(frame.empty());
  const std::vector<std::string> lines = {
      "|5|" + repeated("▄"_cp, 78),
      std::string("|5|█|13|"_cp) + std::string(27, ' ') + "The Priest's Healing" +
          std::string(29, ' ') + std::string("|5|█"_cp),
      std::string("|5|█"_cp) + repeated("▀"_cp, 76) + std::string("█"_cp),
      std::string(
          "|5|█ |2|You show the priest your wounds and you beg him to heal you.  He agrees    |5|█"_cp),
      std::string(
          "|5|█ |2|to for a price.  You grunt, count up your gold, and agree.                 |5|█"_cp),
      "|5|" + repeated("▀"_cp, 78),
      "|2|",
      "|10|               (|13|A|10|)  |2|Heal all wounds",
      "|10|               (|13|H|10|)  |2|Heal all you can afford",
      "|10|               (|13|E|10|)  |2|Heal an exact amount",
      "|10|",
      "|2|(Enter anything else to exit) |14|1234 gold peices.",
      "|2|Healing costs |10|60 |2|per hit point.",
      "|10|What do you with to heal? ",
  };
  EXPECT_EQ(frame, drawn(door(), lines, false));
}

// Levels below 1 are charged as level 1: 12 gives 60, while 0 and -4 both give 5. Without that
// floor healing would be free at level 0 and would cost a negative sum below it.
TEST_F(Healing, PriceIsTheLevelTimesFiveFromLevelOne) {
  struct Row {
    int16_t level;
    int32_t price;
  };
  for (const Row& row : {Row{1, 5}, Row{3, 15}, Row{12, 60}, Row{0, 5}, Row{-4, 5}}) {
    player().level = row.level;
    EXPECT_EQ(vmoth::healing_price(player()), row.price) << "level " << row.level;
  }
}

struct HealCase {
  const char* name;
  int16_t level, hit_points, max_hit_points;
  int32_t gold;
  std::string keys;     // after the healing menu's key
  std::string message;  // "" for a silent return
  int16_t hit_points_after;
  int32_t gold_after;
};

// H spends the gold divided by the price, rounded to the nearest point and to the even one at a
// tie: at 5 a point, 7 gold buys 1 and 8 buys 2; at 10, 25 buys 2 and 35 buys 4. The purse is
// emptied, and the points may pass the maximum. Only the field's limit holds them back: from 10
// hit points, 32757 are added and 163785 gold is charged, not the whole 2000000.
const HealCase kHealCases[] = {
    {"A when fine", 1, 45, 45, 100, "A", "You look fine to us!", 45, 100},
    {"A above the maximum", 1, 50, 45, 100, "a", "You look fine to us!", 50, 100},
    {"A unaffordable", 1, 40, 45, 24, "A", "You really don't have that kind of money.", 40, 24},
    {"A with the gold just enough", 1, 40, 45, 25, "A", "All healed!", 45, 0},
    {"A at level 12", 12, 40, 45, 1000, "A", "All healed!", 45, 700},
    {"H when fine", 1, 45, 45, 100, "H", "You look fine to us!", 45, 100},
    {"H below one hit point's price", 1, 40, 45, 4, "H",
     "You really don't have the money to heal one hit point.", 40, 4},
    {"H with one hit point's price exactly", 1, 40, 45, 5, "H", "1 hit points healed!", 41, 0},
    {"H 7 gold at 5", 1, 40, 45, 7, "H", "1 hit points healed!", 41, 0},
    {"H 8 gold at 5", 1, 40, 45, 8, "h", "2 hit points healed!", 42, 0},
    {"H 2.5 rounds to 2", 2, 40, 45, 25, "H", "2 hit points healed!", 42, 0},
    {"H 3.5 rounds to 4", 2, 40, 45, 35, "H", "4 hit points healed!", 44, 0},
    {"H past the maximum", 1, 44, 45, 50, "H", "10 hit points healed!", 54, 0},
    {"H up to the field's limit", 1, 10, 20, 2000000, "H", "32757 hit points healed!", 32767,
     2000000 - 32757 * 5},
    {"H at level 0", 0, 40, 45, 8, "H", "2 hit points healed!", 42, 0},
    {"E when fine", 1, 45, 45, 100, "E", "You look fine to us!", 45, 100},
    {"E below one hit point's price", 1, 40, 45, 4, "E",
     "You really don't have the money to heal one hit point.", 40, 4},
    {"E with one hit point's price exactly", 1, 40, 45, 5, "E1\r", "1 hitpoints healed!", 41, 0},
    {"E nothing", 1, 40, 45, 100, "E\r", "", 40, 100},
    {"E 0", 1, 40, 45, 100, "E0\r", "", 40, 100},
    {"E 000", 1, 40, 45, 100, "e000\r", "", 40, 100},
    {"E eight characters", 1, 40, 45, 100, "E12345678\r", "Sorry, I can't really heal that much.",
     40, 100},
    {"E eight zeros", 1, 40, 45, 100, "E00000000\r", "Sorry, I can't really heal that much.", 40,
     100},
    {"E seven digits", 1, 40, 45, 100, "E1234567\r", "You really don't have that kind of money.",
     40, 100},
    {"E letters", 1, 40, 45, 100, "Eabc\r", "That wasn't a valid amount!", 40, 100},
    {"E a sign", 1, 40, 45, 100, "E-5\r", "That wasn't a valid amount!", 40, 100},
    {"E a leading blank", 1, 40, 45, 100, "E 5\r", "That wasn't a valid amount!", 40, 100},
    {"E some", 1, 40, 45, 100, "E3\r", "3 hitpoints healed!", 43, 85},
    {"E all that is missing", 1, 40, 45, 25, "E5\r", "5 hitpoints healed!", 45, 0},
    {"E more than missing", 1, 40, 45, 100, "E6\r", "You don't need that kind of healing!", 40,
     100},
    {"E more than missing and unaffordable", 1, 40, 45, 100, "E30\r",
     "You really don't have that kind of money.", 40, 100},
    {"E 65541 is not 5", 1, 40, 45, 10000000, "E65541\r", "You don't need that kind of healing!",
     40, 10000000},
    {"E 65536 is not 0", 1, 40, 45, 100, "E65536\r", "You really don't have that kind of money.",
     40, 100},
    {"E at level -4", -4, 40, 45, 100, "E2\r", "2 hitpoints healed!", 42, 90},
    {"another key", 1, 40, 45, 100, "x", "", 40, 100},
    {"Enter", 1, 40, 45, 100, "\r", "", 40, 100},
};

// E refuses by length first, so eight zeros are too much rather than nothing. The cost comes
// before the need: 30 points cost 150 and fail on 100 gold, while 6 cost 30 and fail because only
// 5 are missing. Cut to 16 bits, 65541 would pass for 5.
TEST_F(Healing, EveryChoiceAndRefusal) {
  for (const HealCase& c : kHealCases) {
    SCOPED_TRACE(c.name);
    set(c.level, c.hit_points, c.max_hit_points, c.gold);
    const bool pause = !c.message.empty();
    // The extra Enter answers the pause that follows a message. After a silent return there is no
    // pause, and the key would go to the priest's table instead.
    ASSERT_EQ(run("1H" + c.keys + (pause ? "\r" : "") + "S"), -1);
    const std::string seen = sent_text();
    if (pause) {
      EXPECT_THAT(seen, HasSubstr("\n" + c.message + "\n" + std::string(kPause)));
    } else {
      EXPECT_THAT(seen, Not(HasSubstr(kPause)));
    }
    EXPECT_EQ(player().hit_points, c.hit_points_after);
    EXPECT_EQ(player().gold, c.gold_after);
    EXPECT_EQ(sent_count("What can I do for you?"), 2u) << "the priest's table again";
    // A lone E belongs to the rows refused before the amount is asked for. Rows with more keys,
    // even just E and Enter, have reached the question.
    const bool asks = c.keys.size() > 1;
    EXPECT_EQ(sent_count("How much do you wish to heal? "), asks ? 1u : 0u);
  }
}

// Two blanks stand before the 3: the prompt's own and one more put in front of the typing. The
// second is not part of the amount, since a typed leading blank is refused as invalid and this 3
// heals.
TEST_F(Healing, TheAmountIsTypedAfterTheLeadBlank) {
  set(1, 40, 45, 100);
  ASSERT_EQ(run("1HE3\r\rS"), -1);
  EXPECT_THAT(sent_text(), HasSubstr("What do you with to heal? \n"
                                     "Enter nothing to abort.\n"
                                     "How much do you wish to heal?  3\n"
                                     " \n"
                                     "3 hitpoints healed!\n"));
}

}  // namespace
}  // namespace back_tables_testing

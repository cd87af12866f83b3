// The bank: its screen, every transfer and refusal of the five counted
// items and of the horses, the totals, and its special event check.
#include "vmoth/bank/bank.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/text_rows.h"
#include "tests/support/visit_fixture.h"
#include "tests/vmoth/event_plan.h"

namespace {

using testing_support::repeated;
using testing_support::rows_of;
using testing_support::split_crlf;

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::bytes_of;

// A text as the game writes it, shown as the screen shows it: without pipe codes.
std::string plain(const std::string& text) {
  // Only digits between two bars count as a code, so "|10|007 gems withdrawled." becomes "007 gems
  // withdrawled." and a bar without digits after it stays.
  return std::regex_replace(text, std::regex("\\|[0-9]+\\|"), "");
}

// What the player carries of item 1-5, by menu key.
int16_t igm::PlayerRecord::*const kHeld[] = {
    &igm::PlayerRecord::forest_fights, &igm::PlayerRecord::gems, &igm::PlayerRecord::player_fights,
    &igm::PlayerRecord::charm, &igm::PlayerRecord::children};
// In the same order as kHeld, since both are indexed by menu key minus one. The words don't change
// with the count: one child is "1 children". Horses are absent because they go through other
// questions and have their own tests.
const char* const kWords[] = {"forest fights", "gems", "player fights", "charm", "children"};

// The base of the suites below. A test sets the player's goods and the bank's balances directly,
// passes the keys of a whole session, normally ending in R, and then looks at the records and the
// screen.
class Bank : public testing_support::VisitFixture {
 protected:
  // Runs the bank with the keys; true when it returned to its caller.
  bool visit_bank(const std::string& keys) {
    // The keys are queued before the bank runs, since visit_bank only gets control back once the
    // bank has ended.
    press(keys);
    return h.run(door(), [&] { vmoth::bank(visit()); }) == -1;
  }

  // Turns a menu key into its slot in the daily record: key 1 is slot 0 and key 6, the horses,
  // slot 5. The item must lie in 1 to 6, as nothing is checked here. It returns a reference, so
  // tests can set a balance as well as read it.
  int16_t& balance(int item) { return visit().daily.bank[static_cast<size_t>(item - 1)]; }
};

TEST_F(Bank, ScreenLineByLineWithItsColours) {
  ASSERT_TRUE(visit_bank("R"));
  const std::vector<std::string> rows = rows_of(door().screen.text());
  // The border rows are 78 columns wide; in the title row 29 blanks, 19 letters and 28 blanks fill
  // the 76 between the blocks. The prompt is sent with a blank at its end, which the row read back
  // does not have.
  const std::vector<std::string> expected = {
      repeated("▄", 78),
      "█" + std::string(29, ' ') + "The Velvet Moth Bar" + std::string(28, ' ') + "█",
      "█" + repeated("▀", 76) + "█",
      "█ You step off to the left where you find a door.  You walk in and up to a   █",
      "█ man behind a counter.  You think about what you wanted to deal with.       █",
      repeated("▀", 78),
      "",
      "                    (1)  Forest Fights",
      "                    (2)  Gems",
      "                    (3)  Player Fights",
      "                    (4)  Charm",
      "                    (5)  Children",
      "                    (6)  Horses",
      "                    (V)  View Bank Totals",
      "                    (R)  Return to Main Bar",
      "",
      "What are you interested in?",
  };
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(rows[k], expected[k]) << "row " << k + 1;
  struct Cell {
    int row, column, colour;
  };
  // One cell for each change of colour. In row 2 the border block and 29 blanks put the title's
  // first letter in column 31. In row 8, 20 blanks put "(1)" in columns 21 to 23, and two more
  // blanks put the item's name in column 26.
  for (const Cell& c : {Cell{1, 1, 5}, Cell{2, 1, 5}, Cell{2, 31, 13}, Cell{2, 78, 5},
                        Cell{4, 3, 2}, Cell{4, 78, 5}, Cell{8, 21, 10}, Cell{8, 22, 13},
                        Cell{8, 23, 10}, Cell{8, 26, 2}, Cell{17, 1, 10}}) {
    EXPECT_EQ(door().screen.cell(c.row, c.column).attr, c.colour)
        << "row " << c.row << " column " << c.column;
  }
}

// A caller on COM1: what was sent shows how often the bank was drawn.
class RemoteBank : public Bank {
 protected:
  // The node file has to be changed before Bank::SetUp(), which starts the visit from the
  // installation.
  void SetUp() override {
    std::string node = h.install.read("LORD/INFO.1");
    // Changes only the single digit in front of the line break and 38400. If that text were not
    // found, replace() would throw and the test would fail instead of running on as a local visit.
    node.replace(node.find("0\r\n38400"), 1, "1");
    h.install.write("LORD/INFO.1", node);
    Bank::SetUp();
  }

  // Counts the prompt, which is sent once with each drawing of the screen; the cursor moves for
  // repeated reads don't include its text. It searches the whole link, from the start of the
  // visit.
  size_t screens_sent() const {
    size_t n = 0;
    const std::string& sent = h.link.sent;
    for (size_t at = 0; (at = sent.find("What are you interested in? ", at)) != std::string::npos;
         ++at) {
      ++n;
    }
    return n;
  }
};

// x, 7, Enter and the blank lead nowhere, v shows the totals, the next Enter ends their pause, and
// r leaves. That Enter is read at the pause, so seven keys make six reads at the prompt. The
// lower-case v and r must work like the capitals.
TEST_F(RemoteBank, KeysLeadingNowhereRedrawNothingAndEveryReadSitsOnThePrompt) {
  ASSERT_TRUE(visit_bank("x7\r v\rr"));
  EXPECT_EQ(screens_sent(), 2u) << "drawn at the start and after the totals";
  EXPECT_THAT(shown(), HasSubstr("Current bank totals:"));
  // Each of the six reads at the prompt puts the cursor on row 17, column 28.
  const std::string& sent = h.link.sent;
  size_t reads = 0;
  for (size_t at = 0; (at = sent.find("\x1b[17;28H", at)) != std::string::npos; ++at) ++reads;
  EXPECT_EQ(reads, 6u);
  // The question has 27 characters, so column 28 is the place of the blank sent after it.
  EXPECT_THAT(sent, HasSubstr("What are you interested in? \x1b[17;28H"));
}

// -- The five counted items. --

struct Transfer {
  // Becomes the end of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  char item;           // menu key 1-5
  char way;            // the key at "[D]eposit or [W]ithdrawl?"
  const char* amount;  // typed, then Enter; nullptr when refused before the prompt
  // What the player and the bank hold before the visit; the next two fields are the same pair
  // afterwards. A refusal repeats the first pair.
  int16_t held, balance;
  int16_t held_after, balance_after;
  std::string message;  // shown after, or "" for a silent return
};

// GoogleTest finds this by the type's namespace and prints the case's name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const Transfer& t, std::ostream* os) { *os << t.name; }

class Transfers : public Bank, public ::testing::WithParamInterface<Transfer> {};

// Builds the complete expected player record and day, changing just the one item in each, so goods
// landing in another field also fail the test. For the case "007", gems go from 3 to 10 while the
// bank goes from 10 to 3.
TEST_P(Transfers, MoveOrRefuseWithNothingMoved) {
  const Transfer& t = GetParam();
  const int item = t.item - '0';
  igm::PlayerRecord expected = player();
  player().*kHeld[item - 1] = t.held;
  balance(item) = t.balance;
  expected.*kHeld[item - 1] = t.held_after;
  vmoth::DailyRecord expected_day = visit().daily;
  expected_day.bank[static_cast<size_t>(item - 1)] = t.balance_after;

  // The first case types 2, W, 007, Enter, Enter, R. With a null amount nothing is typed at the
  // amount prompt; an empty one still sends its Enter, which is how a player aborts.
  std::string keys = {t.item, t.way};
  if (t.amount) keys += std::string(t.amount) + "\r";
  // The pause, or a key that leads nowhere; then leave.
  ASSERT_TRUE(visit_bank(keys + "\rR"));

  EXPECT_EQ(bytes_of(player()), bytes_of(expected));
  EXPECT_EQ(visit().daily, expected_day);
  const std::string seen = shown();
  const std::string word = kWords[item - 1];
  // Both counts are shown before the question even when the transfer is then refused, and as they
  // stood before it, negative ones included.
  EXPECT_THAT(seen, HasSubstr("You have " + std::to_string(t.balance) + " " + word +
                              " in the bank.\nYou have " + std::to_string(t.held) + " " + word +
                              ".\n[D]eposit or [W]ithdrawl?"));
  // Any other key counts as a deposit here. That does no harm to the X case, which has no amount
  // and so doesn't compare the prompt.
  const bool out = t.way == 'W' || t.way == 'w';
  const std::string prompt = std::string("(Enter nothing to abort)\nHow much do you wish to ") +
                             (out ? "withdrawl?" : "deposit?");
  if (t.amount) {
    // Typed text is echoed after a blank; with nothing typed the line must end right after the
    // question mark.
    const std::string typed = *t.amount ? prompt + " " + t.amount : prompt;
    EXPECT_THAT(seen, HasSubstr(typed + "\n"));
  } else {
    EXPECT_THAT(seen, Not(HasSubstr("(Enter nothing to abort)")));
  }
  // A message is followed by a pause, which takes the extra Enter. With no message there must be
  // no pause, and that Enter goes to the menu, where it leads nowhere.
  if (!t.message.empty()) {
    EXPECT_THAT(seen, HasSubstr(plain(t.message) + "\nPress enter to continue...."));
  } else {
    EXPECT_THAT(seen, Not(HasSubstr("Press enter")));
  }
}

// One answer for amounts that are no plain positive number and for those that would overflow the
// receiving side. The horse cases expect it too, when the bank's count is full.
const std::string kInvalid = "|13|Eh?  Try entering something valid.";
const std::string kTooMuch = "|13|You don't have that much!";
const std::string kNoneInBank = "|13|You don't have any in the bank to withdrawl!";

// An empty or negative source is refused before an amount is asked for. The amount must then be a
// positive number within 32 signed bits: 4294967297 would wrap to 1, and 2147483648 is one too
// many. Its value counts, not its length, so 000000000005 is 5. It may not exceed the source, and
// the receiving side may not pass 32767: 30000 + 2767 just fits, 30000 + 5000 does not. Both
// limits are tried in both directions.
INSTANTIATE_TEST_SUITE_P(
    Items, Transfers,
    ::testing::Values(
        Transfer{"withdrawal_echoes_the_amount_as_typed", '2', 'W', "007", 3, 10, 10, 3,
                 "|10|007 gems withdrawled."},
        Transfer{"withdrawal_of_the_whole_balance", '1', 'W', "12", 15, 12, 27, 0,
                 "|10|12 forest fights withdrawled."},
        Transfer{"withdrawal_of_one_more", '1', 'W', "13", 15, 12, 15, 12, kTooMuch},
        Transfer{"withdrawal_lower_case", '5', 'w', "1", 0, 1, 1, 0, "|10|1 children withdrawled."},
        Transfer{"withdrawal_from_nothing", '3', 'W', nullptr, 3, 0, 3, 0, kNoneInBank},
        Transfer{"withdrawal_from_a_negative_balance", '3', 'W', nullptr, 3, -1, 3, -1,
                 kNoneInBank},
        Transfer{"withdrawal_into_negative_charm", '4', 'W', "10", -5, 10, 5, 0,
                 "|10|10 charm withdrawled."},
        Transfer{"deposit_of_all", '3', 'D', "3", 3, 0, 0, 3, "|10|3 player fights deposited."},
        Transfer{"deposit_lower_case", '2', 'd', "2", 3, 0, 1, 2, "|10|2 gems deposited."},
        Transfer{"deposit_of_more_than_held", '5', 'D', "4", 3, 0, 3, 0, kTooMuch},
        Transfer{"deposit_of_negative_charm", '4', 'D', nullptr, -5, 0, -5, 0,
                 "|13|You don't have any to deposit!"},
        Transfer{"deposit_of_zero", '2', 'D', "0", 3, 0, 3, 0, kInvalid},
        Transfer{"deposit_of_a_negative", '2', 'D', "-3", 3, 0, 3, 0, kInvalid},
        Transfer{"deposit_of_a_word", '2', 'D', "ten", 3, 0, 3, 0, kInvalid},
        Transfer{"deposit_after_a_blank", '2', 'D', " 2", 3, 0, 3, 0, kInvalid},
        Transfer{"amount_wrapping_32_bits_to_one", '2', 'W', "4294967297", 3, 10, 3, 10, kInvalid},
        Transfer{"amount_past_the_long", '2', 'W', "2147483648", 3, 10, 3, 10, kInvalid},
        Transfer{"amount_with_many_leading_zeros", '2', 'W', "000000000005", 3, 10, 8, 5,
                 "|10|000000000005 gems withdrawled."},
        Transfer{"empty_amount", '2', 'W', "", 3, 10, 3, 10, ""},
        Transfer{"neither_deposit_nor_withdrawal", '2', 'X', nullptr, 3, 10, 3, 10, ""},
        Transfer{"deposit_overflowing_the_bank", '2', 'D', "5000", 5000, 30000, 5000, 30000,
                 kInvalid},
        Transfer{"withdrawal_overflowing_the_record", '2', 'W', "5000", 30000, 5000, 30000, 5000,
                 kInvalid},
        Transfer{"deposit_to_the_top_of_the_bank", '2', 'D', "2767", 3000, 30000, 233, 32767,
                 "|10|2767 gems deposited."},
        Transfer{"withdrawal_to_the_top_of_the_record", '1', 'W', "767", 32000, 1000, 32767, 233,
                 "|10|767 forest fights withdrawled."}),
    [](const ::testing::TestParamInfo<Transfer>& p) { return p.param.name; });

// -- The horses: at most one with the player. --

struct HorseCase {
  const char* name;
  char way;
  char answer;  // to the [y/N] question; 0 when refused before it
  // Only 1 means that the player has a horse; the case with 2 is treated as having none, and the 2
  // is left in place.
  int16_t horse, balance;
  int16_t horse_after, balance_after;
  std::string message;
};

void PrintTo(const HorseCase& c, std::ostream* os) { *os << c.name; }

class Horses : public Bank, public ::testing::WithParamInterface<HorseCase> {};

// Works like the transfers, but with a yes or no question in place of an amount, since one horse
// moves at a time. The expected record is copied after the horse is set, so only the outcome
// differs.
TEST_P(Horses, OneAtATime) {
  const HorseCase& c = GetParam();
  player().horse = c.horse;
  balance(6) = c.balance;
  igm::PlayerRecord expected = player();
  expected.horse = c.horse_after;
  std::string keys = {'6', c.way};
  // Zero adds no key, as the bank refuses before it asks. Enter is an answer in its own right and
  // declines.
  if (c.answer) keys += c.answer;
  ASSERT_TRUE(visit_bank(keys + "\rR"));

  EXPECT_EQ(bytes_of(player()), bytes_of(expected));
  EXPECT_EQ(balance(6), c.balance_after);
  const std::string seen = shown();
  EXPECT_THAT(
      seen, HasSubstr("You have " + std::to_string(c.balance) + " horses in the bank.\nYou have " +
                      (c.horse == 1 ? "a" : "no") + " horse.\n"));
  const std::string question = c.way == 'W' ? "Do you wish to take a horse from the bank [y/N]?"
                                            : "Do you wish to put your horse in the bank [y/N]?";
  // The question must appear exactly when the case has an answer. The full bank is among those:
  // the player is asked, says yes and is refused only then.
  EXPECT_EQ(seen.find(question) != std::string::npos, c.answer != 0);
  if (!c.message.empty()) {
    EXPECT_THAT(seen, HasSubstr(plain(c.message) + "\nPress enter to continue...."));
  } else {
    EXPECT_THAT(seen, Not(HasSubstr("Press enter")));
  }
}

// A refusal leaves both sides alone: a rider can't take a second horse although two are in the
// bank, and at 32767 the horse stays with the player because one more would not fit. Y and y
// accept; N and Enter decline.
INSTANTIATE_TEST_SUITE_P(
    Bank, Horses,
    ::testing::Values(
        // The answer is not echoed: the outcome follows the question.
        HorseCase{"taken_out", 'W', 'Y', 0, 2, 1, 1,
                  "Do you wish to take a horse from the bank [y/N]? |10|You now have a horse."},
        HorseCase{"taken_out_lower_case", 'W', 'y', 0, 1, 1, 0, "|10|You now have a horse."},
        HorseCase{"take_declined", 'W', 'N', 0, 2, 0, 2, ""},
        HorseCase{"take_with_none_in_the_bank", 'W', 0, 0, 0, 0, 0, kNoneInBank},
        HorseCase{"take_while_riding_one", 'W', 0, 1, 2, 1, 2,
                  "|13|You already have a horse.  You may only have one with you!"},
        HorseCase{"put_in", 'D', 'Y', 1, 4, 0, 5, "|10|You now have no horse."},
        HorseCase{"put_declined", 'D', '\r', 1, 4, 1, 4, ""},
        HorseCase{"put_without_a_horse", 'D', 0, 0, 4, 0, 4,
                  "|13|You don't have a horse to deposit!"},
        HorseCase{"put_with_an_odd_horse_field", 'D', 0, 2, 0, 2, 0,
                  "|13|You don't have a horse to deposit!"},
        HorseCase{"put_into_a_full_bank", 'D', 'Y', 1, 32767, 1, 32767, kInvalid}),
    [](const ::testing::TestParamInfo<HorseCase>& p) { return p.param.name; });

TEST_F(Bank, EveryHorseDepositedCountsAndTheyComeBackOneByOne) {
  player().horse = 1;
  // In, out, in again: two horses in the bank from one ridden twice, and
  // a second one refused while riding.
  balance(6) = 1;
  // From one horse ridden and one in the bank: the deposit gives 0 and 2, the withdrawal 1 and 1,
  // the second withdrawal is refused without a question, and the last deposit gives 0 and 2 again.
  // The Enter after each step ends its pause.
  ASSERT_TRUE(visit_bank("6DY\r6WY\r6W\r6DY\rR"));
  EXPECT_EQ(balance(6), 2);
  EXPECT_EQ(player().horse, 0);
  EXPECT_THAT(shown(), HasSubstr("You already have a horse."));
}

TEST_F(Bank, TotalsNameItemThreeHumanFights) {
  // One value for each slot, in menu order. Zero, a negative and the largest 16-bit value must be
  // listed just as they are stored.
  visit().daily.bank = {5, 0, 3, -2, 32767, 1};
  ASSERT_TRUE(visit_bank("V\rR"));
  EXPECT_THAT(shown(), HasSubstr("                          The Velvet Moth Bank Totals\n"
                                 "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-"
                                 "=-=-=-=-=-=-=-=-\n"
                                 "\n"
                                 "Current bank totals:\n"
                                 "5 Forest Fights\n"
                                 "0 Gems\n"
                                 "3 Human Fights\n"
                                 "-2 Charm\n"
                                 "32767 Children\n"
                                 "1 Horses\n"
                                 "\n"
                                 "Press enter to continue...."));
}

// -- The special event check before the bank acts on a key. --

class BankEvents : public RemoteBank,
                   public ::testing::WithParamInterface<testing_support::EventDraw> {};

// With an event, x triggers it and two Enters pass its pauses; without one, x simply leads
// nowhere. In both cases 2 then opens the gems, x at the question goes back silently, Enter does
// nothing and R leaves.
TEST_P(BankEvents, ChanceTenBeforeTheKey) {
  const testing_support::EventDraw& e = GetParam();
  visit().daily.event_allowance = 1;
  // The second draw picks the event and matters only when the first one grants it.
  testing_support::plan_event_check(chance, e.first_draw, e.event ? 71 : 0);
  const int16_t charm = player().charm;
  // A key that leads nowhere, the event's two pauses, then 2 and its
  // question's answer, and out.
  ASSERT_TRUE(visit_bank(e.event ? "x\r\r2x\rR" : "x2x\rR"));
  const std::string seen = shown();
  EXPECT_EQ(
      seen.find("You are about to decide what you are goning to do when...") != std::string::npos,
      e.event);
  EXPECT_EQ(player().charm, charm + (e.event ? 1 : 0));  // the mint
  // The check must not swallow the keys that follow: the gems still open after the event.
  EXPECT_THAT(seen, HasSubstr("You have 0 gems in the bank."));
  // After the event the screen was drawn again for the key that led
  // nowhere; the item is drawn over by its own redraw.
  EXPECT_EQ(screens_sent(), e.event ? 3u : 2u);
}

// The two draws on either side of the limit: 105 is still an event, 106 no longer is.
INSTANTIATE_TEST_SUITE_P(
    Bank, BankEvents,
    ::testing::Values(testing_support::EventDraw{"draw_105_is_an_event", 105, true},
                      testing_support::EventDraw{"draw_106_is_none", 106, false}),
    [](const ::testing::TestParamInfo<testing_support::EventDraw>& p) { return p.param.name; });

}  // namespace

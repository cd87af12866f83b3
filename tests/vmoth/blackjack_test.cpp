// Black jack through the real code: the cards and their faces, the stake
// rules, and whole hands dealt in a fixed order for every outcome, checked
// on the screen's rows and columns and in the gold.
#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "igm/output.h"
#include "tests/vmoth/tables_fixture.h"
#include "vmoth/blackjack/black_jack.h"
#include "vmoth/blackjack/cards.h"

namespace tables_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::repeated;
using vmoth::blackjack::card_label;
using vmoth::blackjack::card_of;
using vmoth::blackjack::Side;

// A face as the screen shows it, row by row.
std::vector<std::string> face(const std::string& label, const std::string& suit) {
  const std::string side = "│             │";
  return {"┌─────────────┐",
          "│" + label + " " + suit + "         │",
          side,
          side,
          side,
          side,
          side,
          "│         " + suit + label + " │",
          "└─────────────┘"};
}
const std::vector<std::string> kBack = {
    "┌─────────────┐", "│░▓░▓░▓░▓░▓░▓░│", "│▓░▓░▓░▓░▓░▓░▓│", "│░▓░▓░▓░▓░▓░▓░│", "│▓░▓░▓░▓░▓░▓░▓│",
    "│░▓░▓░▓░▓░▓░▓░│", "│▓░▓░▓░▓░▓░▓░▓│", "│░▓░▓░▓░▓░▓░▓░│", "└─────────────┘",
};

// The nine rows from `top` hold these faces side by side from column 1:
// the cards stand edge to edge, 15 columns apart.
void expect_cards(const std::vector<std::string>& rows, int top,
                  const std::vector<std::vector<std::string>>& faces) {
  for (int r = 0; r < 9; ++r) {
    std::string want;
    for (const auto& f : faces) want += f[static_cast<size_t>(r)];
    EXPECT_EQ(rows[static_cast<size_t>(top - 1 + r)], want) << "row " << top + r;
  }
}

TEST(Cards, NumbersMakeDenominationsSuitsAndPoints) {
  struct Row {
    int32_t number;
    int16_t denomination, points, suit, colour;
  };
  const Row rows[] = {
      {1, 1, 11, 4, 0},   {2, 1, 11, 5, 12},   {3, 1, 11, 6, 12},   {4, 1, 11, 3, 0},
      {5, 2, 2, 4, 0},    {36, 9, 9, 3, 0},    {37, 10, 10, 4, 0},  {40, 10, 10, 3, 0},
      {41, 11, 10, 4, 0}, {46, 12, 10, 5, 12}, {51, 13, 10, 6, 12}, {52, 13, 10, 3, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("card " + std::to_string(r.number));
    const vmoth::blackjack::Card c = card_of(r.number);
    EXPECT_EQ(c.denomination, r.denomination);
    EXPECT_EQ(c.points, r.points);
    EXPECT_EQ(c.suit, r.suit);
    EXPECT_EQ(c.colour, r.colour);
  }
  EXPECT_EQ(card(1, 'h'), 4);
  EXPECT_EQ(card(13, 's'), 51);
}

TEST(Cards, LabelsAreTwoCharacters) {
  const std::pair<int16_t, const char*> rows[] = {{1, " A"},  {2, " 2"},  {9, " 9"}, {10, "10"},
                                                  {11, " J"}, {12, " Q"}, {13, " K"}};
  for (const auto& [denomination, label] : rows) EXPECT_EQ(card_label(denomination), label);
}

TEST(Cards, SoftAcesCountOneUntilTheTotalFits) {
  struct Row {
    const char* name;
    std::vector<int32_t> cards;
    int16_t total, soft_aces;
  };
  const Row rows[] = {
      {"two aces make 12, one still 11", {card(1, 'h'), card(1, 's')}, 12, 1},
      {"ace and king", {card(1, 'h'), card(13, 'c')}, 21, 1},
      {"a soft 21 that draws an ace is 12",
       {card(1, 'h'), card(5, 'c'), card(5, 'd'), card(1, 's')},
       12,
       0},
      {"hard 22 stays a bust", {card(10, 'h'), card(5, 'c'), card(7, 'd')}, 22, 0},
      {"three aces and a nine", {card(1, 'h'), card(1, 'c'), card(1, 'd'), card(9, 's')}, 12, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Side side;
    for (int32_t n : r.cards) {
      side.take(card_of(n));
      side.correct_soft_aces();
    }
    EXPECT_EQ(side.total, r.total);
    EXPECT_EQ(side.soft_aces, r.soft_aces);
    EXPECT_EQ(side.count, static_cast<int16_t>(r.cards.size()));
  }
}

TEST(Cards, AHandNeverDealsACardTwice) {
  testing_support::ScriptedChance numbers;
  numbers.values = {7, 7, 52, 7, 52, 1, 7};
  vmoth::blackjack::Deal deal(numbers);
  EXPECT_EQ(deal.draw_card().denomination, 2);   // 7
  EXPECT_EQ(deal.draw_card().denomination, 13);  // 7 again, then 52
  EXPECT_EQ(deal.draw_card().denomination, 1);   // 7 and 52 again, then 1
  EXPECT_EQ(numbers.asked.size(), 6u);
  // A new hand starts with every card back in.
  vmoth::blackjack::Deal next(numbers);
  EXPECT_EQ(next.draw_card().denomination, 2);
}

class BlackJack : public TablesFixture {
 protected:
  void SetUp() override {
    TablesFixture::SetUp();
    player().gold = 1000;
  }
  int play(const std::function<void()>& before = {}) {
    return run([&] {
      if (before) before();
      vmoth::play_black_jack(visit());
    });
  }
};

TEST_F(BlackJack, CardFacesStandAtTheirColumnsInTheirColours) {
  // Position, row, card, the suit's glyph code and its attribute on white.
  struct Row {
    int position, top;
    int32_t number;
    uint8_t glyph, attr;
  };
  const Row rows[] = {{1, 2, card(1, 'h'), 3, 0x70},
                      {2, 2, card(10, 'd'), 4, 0x70},
                      {3, 12, card(11, 'c'), 5, 0x7C},
                      {4, 12, card(12, 's'), 6, 0x7C},
                      {5, 2, card(13, 'h'), 3, 0x70}};
  for (const Row& r : rows) {
    SCOPED_TRACE("position " + std::to_string(r.position));
    igm::clear_screen(door());
    vmoth::blackjack::show_card(door(), card_of(r.number), r.position, r.top);
    const int column = 15 * r.position - 14;
    for (int dr = 0; dr < 9; ++dr) {
      for (int dc = 0; dc < 15; ++dc) {
        ASSERT_EQ(door().screen.cell(r.top + dr, column + dc).attr, r.attr)
            << "row " << r.top + dr << " column " << column + dc;
      }
      // Each row's line end leaves a blank in blue on black right of it.
      EXPECT_EQ(door().screen.cell(r.top + dr, column + 15).ch, ' ');
      EXPECT_EQ(door().screen.cell(r.top + dr, column + 15).attr, 0x01);
    }
    EXPECT_EQ(door().screen.cell(r.top + 1, column + 4).ch, r.glyph);
    EXPECT_EQ(door().screen.cell(r.top + 7, column + 10).ch, r.glyph);
    EXPECT_EQ(door().screen.cell(r.top - 1, column).ch, ' ');  // nothing above
    EXPECT_EQ(door().screen.cell(r.top + 9, column).ch, ' ');  // nor below
    EXPECT_EQ(door().screen.row(), r.top + 9);
    EXPECT_EQ(door().screen.column(), 1);
  }
  // The labels: 10 fills both characters, a face card has a blank first.
  igm::clear_screen(door());
  vmoth::blackjack::show_card(door(), card_of(card(10, 'd')), 1, 2);
  vmoth::blackjack::show_card(door(), card_of(card(12, 's')), 2, 2);
  const auto rows_now = rows_of(door().screen.text());
  expect_cards(rows_now, 2, {face("10", "♦"), face(" Q", "♠")});
}

TEST_F(BlackJack, TheHiddenCardIsBlueOnWhiteAtTheCursor) {
  igm::clear_screen(door());
  igm::position_cursor(door(), 2, 1);
  vmoth::blackjack::show_hidden_card(door());
  expect_cards(rows_of(door().screen.text()), 2, {kBack});
  for (int r = 2; r <= 10; ++r) {
    for (int c = 1; c <= 15; ++c) ASSERT_EQ(door().screen.cell(r, c).attr, 0x71) << r << "," << c;
  }
  EXPECT_EQ(door().screen.row(), 11);
}

// The table screen and the stake prompt, as the player first sees them.
TEST_F(BlackJack, TableScreenAndStakePrompt) {
  igm::print_codes(door(), "left on the screen");
  press("0\r");
  ASSERT_EQ(play(), -1);
  const std::vector<std::string> rows = rows_of(frame_with("How much do you want to bet?"));
  const std::string bar78 = repeated("▄", 78), bar76 = repeated("▀", 76),
                    bottom78 = repeated("▀", 78);
  const std::vector<std::string> want = {
      bar78,
      "█" + std::string(22, ' ') + "The Velvet Moth Black Jack Tables" + std::string(21, ' ') + "█",
      "█" + bar76 + "█",
      "█ You walk over to a group of tables with card games in progress.  You sit   █",
      "█ down at the closest one and notice the game is Black Jack 21.              █",
      bottom78,
      "",
      "",
      "You have 1000 gp.",
      "Enter 0 to exit",
      "How much do you want to bet? 0",
  };
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(rows[k], want[k]) << "row " << k + 1;
  // The title in colour 13, the frame in 5, the prompt in 10, the stake typed in 14.
  EXPECT_EQ(door().screen.cell(2, 24).attr, 13);
  EXPECT_EQ(door().screen.cell(2, 1).attr, 5);
  EXPECT_EQ(door().screen.cell(4, 3).attr, 2);
  EXPECT_EQ(door().screen.cell(9, 1).attr, 14);
  EXPECT_EQ(door().screen.cell(11, 1).attr, 10);
  EXPECT_EQ(door().screen.cell(11, 30).ch, '0');
  EXPECT_EQ(door().screen.cell(11, 30).attr, 14);
  EXPECT_THAT(shown(), Not(HasSubstr("left on the screen")));
}

// Each stake text: what is shown, whether a hand is dealt, and how many
// special event checks ran.
TEST_F(BlackJack, StakeRules) {
  struct Row {
    const char* name;
    int32_t gold;
    std::vector<std::string> lines;  // typed stakes, one per prompt
    std::string seen;                // shown in this order
    int checks;
    bool dealt;
  };
  const Row rows[] = {
      {"empty leaves", 1000, {""}, "How much do you want to bet?\n", 1, false},
      {"zero leaves", 1000, {"0"}, "How much do you want to bet? 0\n", 1, false},
      {"negative", 1000, {"-5"}, "bet? -5\n\nInvalid Amount\nPress enter", 1, false},
      {"not a number", 1000, {"12a"}, "bet? 12a\n\nInvalid Amount\nPress enter", 1, false},
      {"nine characters are refused before conversion",
       1000,
       {"000000001", "0"},
       "bet? 000000001\nSorry, we don't allow so large bets.  Try something smaller.\n"
       "\nYou have 1000 gp.\nEnter 0 to exit\nHow much do you want to bet? 0\n",
       1,
       false},
      {"more than in hand asks again",
       1000,
       {"1001", "0"},
       "bet? 1001\n\nYou don't have that much\n\nHow much do you want to bet? 0\n",
       2,
       false},
      {"eight nines are accepted", 99999999, {"99999999"}, "bet? 99999999\n\n", 1, true},
      {"the whole gold", 1000, {"1000"}, "bet? 1000\n\n", 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    player().gold = r.gold;
    for (const std::string& line : r.lines) {
      press(line + "\r");
      if (line == "-5" || line == "12a" || line.size() > 8 || line == "1001") press("\r");
    }
    if (r.dealt) {
      // Dealer 10 and 8, player 10 and 6, who stays: the dealer wins.
      cards.values = {card(10, 'h'), card(8, 'h'), card(10, 'c'), card(6, 'c')};
      press("S\r0\r");
    }
    mark();
    chance.checks.clear();
    ASSERT_EQ(play(), -1);
    EXPECT_THAT(shown(), HasSubstr(r.seen));
    EXPECT_EQ(chance.checks.size(), static_cast<size_t>(r.checks + (r.dealt ? 1 : 0)));
    EXPECT_EQ(player().gold, r.dealt ? 0 : r.gold);
    EXPECT_TRUE(cards.values.empty());
  }
}

// One hand for every way it can end. Cards in the order dealt: the dealer's
// two, the player's two, then the player's hits, then the dealer's draws.
struct HandCase {
  const char* name;
  std::vector<int32_t> cards;
  std::string keys;     // at the hit-or-stay prompt
  int sign;             // the stake won (+1), lost (-1) or kept (0)
  std::string message;  // where it stands: row and column
  int row, column;
  std::string row_text;  // the whole row it stands in
};

const HandCase kHands[] = {
    {"player natural",
     {card(9, 'h'), card(8, 'd'), card(1, 's'), card(13, 'c')},
     "",
     1,
     "You got a Black Jack!",
     21,
     1,
     "You got a Black Jack!"},
    {"both naturals: the player's wins",
     {card(1, 'h'), card(12, 'd'), card(1, 's'), card(13, 'c')},
     "",
     1,
     "You got a Black Jack!",
     21,
     1,
     "You got a Black Jack!"},
    {"dealer natural",
     {card(1, 'h'), card(11, 'd'), card(9, 's'), card(13, 'c')},
     "",
     -1,
     "The Dealer got a Black Jack!",
     21,
     1,
     "The Dealer got a Black Jack!"},
    {"player busts",
     {card(10, 'h'), card(7, 'd'), card(10, 's'), card(6, 'c'), card(9, 'h')},
     "H",
     -1,
     "You busted!",
     21,
     1,
     "You busted!"},
    {"player's fifth card wins whatever the dealer holds",
     {card(1, 'h'), card(9, 'd'), card(2, 's'), card(3, 'c'), card(2, 'h'), card(4, 'h'),
      card(5, 'd')},
     "hHh",
     1,
     "You get under 5 without busting (You win)!",
     21,
     1,
     "You get under 5 without busting (You win)!"},
    {"dealer busts",
     {card(10, 'h'), card(4, 'd'), card(10, 's'), card(8, 'c'), card(13, 'd')},
     "S",
     1,
     "Dealer Busts!",
     21,
     24,
     "Dealer takes his turn..Dealer Busts!"},
    {"dealer's five cards under 15 win",
     {card(2, 'h'), card(3, 'd'), card(10, 's'), card(9, 'c'), card(2, 'd'), card(2, 'c'),
      card(4, 'h')},
     "S",
     -1,
     "Dealer wins with under 5 cards!",
     21,
     24,
     "Dealer takes his turn..Dealer wins with under 5 cards!"},
    {"dealer's five cards at 16 stand and compare",
     {card(2, 'h'), card(3, 'd'), card(10, 's'), card(7, 'c'), card(2, 'd'), card(4, 'c'),
      card(5, 'h')},
     "s",
     1,
     "You Won!",
     22,
     1,
     "You Won!"},
    {"dealer stands, player lower",
     {card(10, 'h'), card(8, 'd'), card(10, 's'), card(6, 'c')},
     "S",
     -1,
     "The Dealer Wins!",
     21,
     24,
     "Dealer takes his turn..The Dealer Wins!"},
    {"dealer stands at exactly 15, player higher",
     {card(10, 'h'), card(5, 'd'), card(10, 's'), card(9, 'c')},
     "S",
     1,
     "You Won!",
     22,
     1,
     "You Won!"},
    {"dealer draws at 14",
     {card(10, 'h'), card(4, 'd'), card(10, 's'), card(9, 'c'), card(5, 'h')},
     "S",
     0,
     "Its a draw!",
     22,
     1,
     "Its a draw!"},
    {"equal totals",
     {card(10, 'h'), card(7, 'd'), card(9, 's'), card(8, 'c')},
     "S",
     0,
     "Its a draw!",
     22,
     1,
     "Its a draw!"},
    {"two aces dealt count 12 and 21 does not end the turn",
     {card(10, 'h'), card(8, 'd'), card(1, 's'), card(1, 'c'), card(9, 'h')},
     "HS",
     1,
     "You Won!",
     22,
     1,
     "You Won!"},
    {"a soft 21 that draws an ace is 12, not a bust",
     {card(10, 'h'), card(7, 'd'), card(1, 's'), card(5, 'c'), card(5, 'h'), card(1, 'd')},
     "HHS",
     -1,
     "The Dealer Wins!",
     21,
     24,
     "Dealer takes his turn..The Dealer Wins!"},
    {"dealer's two aces count 12 and draw",
     {card(1, 'h'), card(1, 'd'), card(10, 's'), card(7, 'c'), card(6, 'h')},
     "S",
     -1,
     "The Dealer Wins!",
     21,
     24,
     "Dealer takes his turn..The Dealer Wins!"},
};

void PrintTo(const HandCase& c, std::ostream* out) { *out << c.name; }

std::string hand_name(const ::testing::TestParamInfo<HandCase>& param) {
  std::string name;
  for (const char* p = param.param.name; *p; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

class Hands : public BlackJack, public ::testing::WithParamInterface<HandCase> {};

TEST_P(Hands, EndAtTheirRowAndColumnWithTheirGold) {
  const HandCase& c = GetParam();
  cards.values.assign(c.cards.begin(), c.cards.end());
  press("300\r");
  for (char k : c.keys) press(std::string(1, k));
  press("\r0\r");  // the outcome's pause, then leave
  ASSERT_EQ(play(), -1);
  EXPECT_TRUE(cards.values.empty()) << "cards left over";
  EXPECT_EQ(player().gold, 1000 + c.sign * 300);

  const std::vector<std::string> rows = rows_of(frame_with(c.message));
  ASSERT_FALSE(rows[0].empty()) << "the outcome was never shown";
  EXPECT_EQ(rows[0], "Dealers hand:");
  EXPECT_EQ(rows[10], "Your Hand:");
  EXPECT_EQ(rows[static_cast<size_t>(c.row - 1)], c.row_text);
  EXPECT_EQ(rows[static_cast<size_t>(c.row - 1)].substr(static_cast<size_t>(c.column - 1)),
            c.message);
  if (c.row == 22) {
    EXPECT_EQ(rows[20], "Dealer takes his turn..Dealer Stands!");
  }
  // The pause under the message.
  EXPECT_EQ(rows[static_cast<size_t>(c.row)], "Press enter to continue....");
}

INSTANTIATE_TEST_SUITE_P(Outcomes, Hands, ::testing::ValuesIn(kHands), hand_name);

TEST_F(BlackJack, FiveCardsOnBothSidesStandEdgeToEdge) {
  // The player's fifth card ends the hand at once, so each side holds five
  // in a hand of its own. First the dealer: 2 and 3 dealt, then 4, 5 and 2
  // make 16 on five cards, which stands over the player's four for 11.
  cards.values = {card(2, 'h'), card(3, 'd'), card(3, 's'), card(2, 'c'), card(2, 'd'),
                  card(4, 'c'), card(4, 'd'), card(5, 'h'), card(2, 's')};
  press("100\rHHS\r");
  // Then the player: 2 and 3 dealt, then 2, 4 and 5.
  cards.values.insert(cards.values.end(), {card(9, 'h'), card(8, 'd'), card(2, 's'), card(3, 'c'),
                                           card(2, 'h'), card(4, 's'), card(5, 'c')});
  press("100\rHHH\r0\r");
  ASSERT_EQ(play(), -1);
  EXPECT_TRUE(cards.values.empty());

  std::vector<std::string> rows = rows_of(frame_with("The Dealer Wins!"));
  expect_cards(
      rows, 2,
      {face(" 2", "♥"), face(" 3", "♦"), face(" 4", "♦"), face(" 5", "♥"), face(" 2", "♠")});
  expect_cards(rows, 12, {face(" 3", "♠"), face(" 2", "♣"), face(" 2", "♦"), face(" 4", "♣")});

  // The dealer's first card is revealed, and the second stays whole.
  rows = rows_of(frame_with("You get under 5 without busting"));
  expect_cards(rows, 2, {face(" 9", "♥"), face(" 8", "♦")});
  expect_cards(
      rows, 12,
      {face(" 2", "♠"), face(" 3", "♣"), face(" 2", "♥"), face(" 4", "♠"), face(" 5", "♣")});
  EXPECT_EQ(player().gold, 1000);  // one lost, one won
}

TEST_F(BlackJack, TheDealersFirstCardIsHiddenUntilTheDealerPlays) {
  cards.values = {card(12, 'h'), card(7, 'd'), card(10, 's'), card(8, 'c')};
  press("10\rS\r0\r");
  ASSERT_EQ(play(), -1);
  // While the player chooses: the back, then the second card.
  std::vector<std::string> rows = rows_of(frame_with("(H)it or (S)tay [S]?"));
  expect_cards(rows, 2, {kBack, face(" 7", "♦")});
  expect_cards(rows, 12, {face("10", "♠"), face(" 8", "♣")});
  EXPECT_EQ(rows[20], "(H)it or (S)tay [S]?");
  // The reveal leaves the second card's left border standing.
  rows = rows_of(frame_with("Dealer Stands!"));
  expect_cards(rows, 2, {face(" Q", "♥"), face(" 7", "♦")});
  EXPECT_EQ(rows[20], "Dealer takes his turn..Dealer Stands!");
  EXPECT_EQ(rows[21], "You Won!");
}

TEST_F(BlackJack, OnlyHAndSAnswerTheHitOrStayPrompt) {
  // Enter, a blank and other letters do nothing, whatever the bracket says.
  cards.values = {card(10, 'h'), card(7, 'd'), card(2, 's'), card(3, 'c'), card(4, 'h')};
  press("10\r");
  press("\r x\rq");
  press("h");  // the one hit
  press("\rs");
  press("\r0\r");
  ASSERT_EQ(play(), -1);
  EXPECT_TRUE(cards.values.empty());
  EXPECT_EQ(player().gold, 990);  // 9 against 17
}

// After a key that is neither H nor S the cursor waits behind the prompt's
// bracket again, at row 21, column 21.
TEST_F(BlackJack, AnUnlistedKeyWaitsBehindThePrompt) {
  for (const std::string key : {"x", "\r", " "}) {
    SCOPED_TRACE(key == "\r" ? "Enter" : "key '" + key + "'");
    cards.values = {card(10, 'h'), card(7, 'd'), card(2, 's'), card(3, 'c')};
    press("10\r");
    press(key);
    std::pair<int, int> waiting_at{0, 0};
    h.clock.on_wait = [&] {
      if (h.console.script.empty() && waiting_at.first == 0) {
        waiting_at = {door().screen.row(), door().screen.column()};
      }
    };
    play();  // nothing comes after the key: the keyboard time-out ends it
    h.clock.on_wait = nullptr;
    EXPECT_EQ(waiting_at, (std::pair<int, int>{21, 21}));
  }
}

TEST_F(BlackJack, GoldStopsAtTheTopOfItsRange) {
  player().gold = INT32_MAX - 5;
  cards.values = {card(9, 'h'), card(8, 'd'), card(1, 's'), card(13, 'c')};
  press("10\r\r0\r");
  ASSERT_EQ(play(), -1);
  EXPECT_EQ(player().gold, INT32_MAX);
}

TEST_F(BlackJack, ANewHandShowsTheChangedGold) {
  cards.values = {card(9, 'h'), card(8, 'd'), card(1, 's'), card(13, 'c')};
  press("250\r\r0\r");
  ASSERT_EQ(play(), -1);
  EXPECT_THAT(shown(), HasSubstr("You have 1250 gp."));
}

TEST_F(BlackJack, AnEventAtTheStakeInterruptsNothing) {
  // The spoon changes nothing, so the hand is all that moves the gold.
  cards.values = {card(9, 'h'), card(8, 'd'), card(1, 's'), card(13, 'c')};
  ASSERT_NO_FATAL_FAILURE(next_check_draws_event(15, 171));
  type("40\r");
  press("\r\r");  // the event's two pauses
  press("\r0\r");
  ASSERT_EQ(play(), -1);
  EXPECT_THAT(shown(), HasSubstr("You are about to play when...\n"));
  EXPECT_THAT(shown(), HasSubstr("You find a spoon!"));
  EXPECT_EQ(visit().daily.events_today, 1);
  EXPECT_EQ(player().gold, 1040);
}

}  // namespace
}  // namespace tables_testing

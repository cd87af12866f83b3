// The game's small helpers: the random source, the conversions, numbers as
// text, the cash check, the pauses and the whole-word match.
#include "vmoth/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "igm/clock.h"
#include "igm/output.h"
#include "tests/support/install.h"
#include "vmoth/daily.h"

namespace {

// Each test gets a new installation with a door already started on it, so the helpers run as they
// would inside a visit. The game's name and version are set before the start-up, and the visit is
// built last because it works on the started door.
class Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    door_ = h.make_door();
    door_->set_game(vmoth::kGameName, vmoth::kGameVersion);
    door_->start_up();
    visit_ = std::make_unique<vmoth::Visit>(*door_);
  }

  igm::Door& door() { return *door_; }
  vmoth::Visit& visit() { return *visit_; }

  // One key, a moment after the read began, so the screen is shown first.
  void press(const std::string& key) {
    h.console.script.pause(1);
    h.console.script.key(key);
  }

  // Declared before the door and the visit: members are destroyed in reverse order, so the visit
  // goes first, then the door made from this harness, then the harness itself.
  testing_support::Harness h;

 private:
  std::unique_ptr<igm::Door> door_;
  std::unique_ptr<vmoth::Visit> visit_;
};

// The generator as written down, kept apart from the code under test.
struct ReferenceSource {
  uint32_t s = 0x050000;
  // Only the upper four bytes of the double count, as two 16-bit words xored into the top 16 bits
  // of a 24-bit state; the state's old low byte stays. For x = 1.0 the words are 0x0000 and
  // 0x3FF0, so the start state 0x050000 becomes 0x3FF000.
  void reseed(double x) {
    unsigned char b[8];
    std::memcpy(b, &x, 8);
    const uint32_t w1 = b[4] | (b[5] << 8);
    const uint32_t w2 = b[6] | (b[7] << 8);
    s = ((w1 ^ w2) << 8) | (s & 0xFF);
  }
  // The state stays below 2^24 and is divided by 2^24, so the result is at least 0 and always less
  // than 1.
  double draw() {
    s = static_cast<uint32_t>((uint64_t{s} * 16598013u + 12820163u) % (1u << 24));
    return s / 16777216.0;
  }
  // As the draw is below 1, the floor never passes high. Floor and not a plain cast, for negative
  // ranges: -5 to 5 with r = 0.05 gives -4.45, which must become -5, where a cast would give -4.
  int32_t integer(double seconds, int32_t low, int32_t high) {
    reseed(seconds);
    const double r = draw();
    return static_cast<int32_t>(std::floor((high - low + 1.0) * r + low));
  }
};

TEST_F(Helpers, RandomSourceFollowsTheGeneratorFromItsStartState) {
  igm::Random fresh;
  EXPECT_EQ(fresh.state(), 0x050000u);
  // From state 0 the product vanishes, so a single draw leaves just the addend in the state.
  fresh.set_state(0);
  fresh.draw();
  EXPECT_EQ(fresh.state(), 12820163u);

  // Draws spread over the morning: each is re-seeded from the clock.
  ReferenceSource ref;
  for (int k = 0; k < 40; ++k) {
    h.clock.advance_ms(137 * k + 55);
    // Read after the advance and before the call, so that reference and door seed from the same
    // time.
    const double seconds = igm::seconds_since_midnight(h.clock.now());
    const int32_t expected = ref.integer(seconds, 1, 1000);
    ASSERT_EQ(vmoth::random_integer(door(), 1, 1000), expected) << "draw " << k;
    // The state is compared too: scaling to 1..1000 can hide a difference, and the low byte goes
    // into the next draw.
    ASSERT_EQ(door().random.state(), ref.s) << "draw " << k;
  }
}

TEST_F(Helpers, RandomIntegersWithinOneTickStillDifferAndStayInRange) {
  // The clock stands still: every re-seed gets the same value, yet the low
  // byte carried over keeps the draws apart.
  std::set<int32_t> seen;
  for (int k = 0; k < 20; ++k) seen.insert(vmoth::random_integer(door(), 1, 1000000));
  // A few equal results are tolerated; a source that restarted identically at each re-seed would
  // leave just one value.
  EXPECT_GT(seen.size(), 15u);

  for (int k = 0; k < 5; ++k) EXPECT_EQ(vmoth::random_integer(door(), 7, 7), 7);

  std::set<int32_t> small;
  // The low byte is all that a re-seed keeps of the old state, so 256 values cover everything an
  // earlier draw can pass on.
  for (int low_byte = 0; low_byte < 256; ++low_byte) {
    for (int tick = 0; tick < 8; ++tick) {
      door().random.set_state(static_cast<uint32_t>(low_byte));
      h.clock.advance_ms(55);
      const int32_t a = vmoth::random_integer(door(), 1, 3);
      const int32_t b = vmoth::random_integer(door(), 300, 700);
      const int32_t c = vmoth::random_integer(door(), -5, 5);
      ASSERT_TRUE(a >= 1 && a <= 3) << a;
      ASSERT_TRUE(b >= 300 && b <= 700) << b;
      ASSERT_TRUE(c >= -5 && c <= 5) << c;
      small.insert(a);
    }
  }
  // Equality, not just a range check: both ends, 1 and 3, must really come up.
  EXPECT_EQ(small, (std::set<int32_t>{1, 2, 3}));
}

TEST_F(Helpers, EventAllowanceRoundsHalvesToEvenAndSpansThreeToSeven) {
  const struct {
    double in;
    int32_t out;
  } rounding[] = {{3.5, 4},  {4.5, 4},  {5.5, 6}, {6.5, 6},
                  {3.49, 3}, {6.51, 7}, {7.0, 7}, {-2.5, -2}};
  for (const auto& c : rounding) EXPECT_EQ(vmoth::round_even(c.in), c.out) << c.in;

  std::set<int16_t> allowances;
  for (int k = 0; k < 2000; ++k) {
    h.clock.advance_ms(55);
    allowances.insert(vmoth::draw_event_allowance(visit()));
  }
  // Each of the five values must occur at least once in the 2000 draws, and nothing outside them.
  EXPECT_EQ(allowances, (std::set<int16_t>{3, 4, 5, 6, 7}));
}

// Digits alone are accepted, and the value wraps to the width of the result: 40000 - 65536 =
// -25536. Empty text is 0. Any other character gives -1, which 65535 also gives as a 16-bit
// integer, so -1 alone does not prove bad text.
TEST(Conversions, DecimalToIntegerAndLong) {
  const struct {
    const char* text;
    int16_t integer;
    int32_t long_value;
  } cases[] = {
      {"", 0, 0},
      {"0", 0, 0},
      {"007", 7, 7},
      {"12a", -1, -1},
      {"-5", -1, -1},
      {" 5", -1, -1},
      {"5 ", -1, -1},
      {"+5", -1, -1},
      {"32767", 32767, 32767},
      {"32768", -32768, 32768},
      {"40000", -25536, 40000},
      {"65535", -1, 65535},
      {"65536", 0, 65536},
      {"99999999", -7937, 99999999},
      {"2147483647", -1, 2147483647},
      {"2147483648", 0, INT32_MIN},  // 32 bits wrap without an error
      {"4294967295", -1, -1},
      {"4294967296", 0, 0},
      {"4294967301", 5, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vmoth::decimal_to_integer(c.text), c.integer) << "'" << c.text << "'";
    EXPECT_EQ(vmoth::decimal_to_long(c.text), c.long_value) << "'" << c.text << "'";
  }
}

TEST_F(Helpers, NumberToTextIsMadeInMemory) {
  EXPECT_EQ(vmoth::number_to_text(int16_t{0}), "0");
  EXPECT_EQ(vmoth::number_to_text(int16_t{-1}), "-1");
  EXPECT_EQ(vmoth::number_to_text(int16_t{-32768}), "-32768");
  EXPECT_EQ(vmoth::number_to_text(int32_t{-1}), "-1");
  EXPECT_EQ(vmoth::number_to_text(int32_t{2147483647}), "2147483647");
  EXPECT_EQ(vmoth::number_to_text(INT32_MIN), "-2147483648");
  // Whole floats come out without a point or an exponent, even at seven digits.
  EXPECT_EQ(vmoth::number_to_text(1234567.0f), "1234567");
  EXPECT_EQ(vmoth::number_to_text(-20.0f), "-20");
  EXPECT_EQ(vmoth::number_to_text(2.5f), "2.5");
  // No scratch file beside the node file, nor anywhere else.
  EXPECT_FALSE(h.install.exists("LORD/INFtmp"));
  EXPECT_FALSE(h.install.exists("VMOTH/INFtmp"));
}

TEST_F(Helpers, CashCheckRefusesOnlyAPriceAboveTheGoldInHand) {
  door().player.gold = 1520;
  EXPECT_EQ(vmoth::cash_check(visit(), 1520), 0);
  EXPECT_EQ(vmoth::cash_check(visit(), 0), 0);
  EXPECT_EQ(door().screen.text().find("cash"), std::string::npos);

  // Queued just before the refusal, which waits for Enter; the two accepted prices above had no
  // key waiting.
  press("\r");
  EXPECT_EQ(vmoth::cash_check(visit(), 1521), 1);
  EXPECT_NE(
      h.console.all_frames().find("You don't seem to have the cash!\nPress enter to continue...."),
      std::string::npos)
      << h.console.all_frames();
  // The check takes no gold, whatever it answers.
  EXPECT_EQ(door().player.gold, 1520);
}

TEST_F(Helpers, PressEnterPauseShowsItsColourAndWipesThePromptAfterAnyKey) {
  igm::clear_screen(door());
  // A marker: the pause reads a key of its own, "x", and must not leave it here.
  visit().key = "S";
  door().screen.set_cursor(5, 1);
  press("x");
  vmoth::press_enter_pause(visit(), "12");

  // The prompt is gone from the screen once the pause returns, so it is looked for in the last
  // recorded frame. Its row is one more than the line ends before it: four for row 5.
  const std::string shown = h.console.frames.back();
  const std::string prompt = "Press enter to continue....";
  const size_t at = shown.find(prompt);
  ASSERT_NE(at, std::string::npos) << shown;
  const int row = 1 + static_cast<int>(std::count(shown.begin(), shown.begin() + at, '\n'));
  EXPECT_EQ(row, 5);
  EXPECT_EQ(door().screen.cell(5, 1).attr, 10);  // the wipe is in colour 10

  EXPECT_EQ(door().screen.row_text(5), "");  // 27 blanks over the prompt
  EXPECT_EQ(door().screen.row(), 6);
  EXPECT_EQ(door().screen.column(), 1);
  EXPECT_EQ(visit().key, "S");  // the menus' key is not replaced
}

TEST_F(Helpers, DotPausePrintsOneDotASecondAfterTheFirst) {
  igm::clear_screen(door());
  door().screen.set_cursor(3, 1);
  // Forgets earlier sleeps, so that the list holds the pause's own.
  h.clock.sleeps.clear();
  vmoth::dot_pause(visit(), 5, "2");
  EXPECT_EQ(door().screen.row_text(3), "....");
  EXPECT_EQ(door().screen.cell(3, 4).attr, 2);
  // A count of 5 gives four dots and four sleeps, one less than asked; counts of 1 or below give
  // none.
  EXPECT_EQ(h.clock.sleeps, (std::vector<int>{1000, 1000, 1000, 1000}));

  h.clock.sleeps.clear();
  for (int count : {1, 0, -3}) vmoth::dot_pause(visit(), count, "2");
  EXPECT_TRUE(h.clock.sleeps.empty());
  EXPECT_EQ(door().screen.row_text(3), "....");
}

// Case is ignored and blanks around the word are dropped, but punctuation does not end a word:
// "GOLD!" fails. In "GOLDGOLD GOLD" the search must go on past the joined occurrences to find the
// last one.
TEST(WholeWordMatch, StandsAloneBetweenBlanks) {
  const struct {
    const char* word;
    const char* text;
    int match;
  } cases[] = {
      {"sex", "no sex please", 1}, {"SEX", "SEX", 1},          {"SEX", "SEXY", 0},
      {"SEX", "UNISEX", 0},        {"GOLD", "I WANT GOLD", 1}, {"GOLD", "GOLD!", 0},
      {"  gold ", "gold mine", 1}, {"GOLD", "GO", 0},          {"GOLD", "GOLDGOLD GOLD", 1},
      {"a b", "x a b y", 1},       {"GOLD", "GOLD,GOLD", 0},   {"gold", "", 0},
  };
  for (const auto& c : cases) {
    // Copies, since the function changes the strings it is given.
    std::string word = c.word, text = c.text;
    EXPECT_EQ(vmoth::whole_word_match(word, text), c.match) << c.word << " in " << c.text;
  }

  // Both arguments come back changed.
  std::string word = "  Gold ", text = "i want gold";
  vmoth::whole_word_match(word, text);
  EXPECT_EQ(word, "GOLD");
  EXPECT_EQ(text, "I WANT GOLD");
}

// The first argument's type picks the range: 32000 + 1000 = 33000 stops at 32767 for 16 bits. In
// the last case the true sum, -2147483652, does not fit 32 bits, so the limit must be applied
// without a 32-bit overflow.
TEST(AddClamped, StopsAtTheEndsOfTheFieldsRange) {
  EXPECT_EQ(vmoth::add_clamped(int16_t{32000}, 1000), int16_t{32767});
  EXPECT_EQ(vmoth::add_clamped(int16_t{-32000}, -1000), int16_t{-32768});
  EXPECT_EQ(vmoth::add_clamped(int16_t{5}, -7), int16_t{-2});
  EXPECT_EQ(vmoth::add_clamped(int32_t{2147483000}, 1000), int32_t{2147483647});
  EXPECT_EQ(vmoth::add_clamped(int32_t{-5}, -2147483647), INT32_MIN);
}

}  // namespace

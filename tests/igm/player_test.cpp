// The player record's byte layout against a record built by hand, byte by
// byte at the documented offsets, and the gold amounts by level.
#include "igm/player.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "igm/errors.h"
#include "igm/random.h"
#include "igm/text.h"

namespace igm {
namespace {

using Bytes = std::array<uint8_t, kPlayerRecordSize>;

// Writers at record offsets, independent of the codec under test.
struct Golden {
  Bytes b{};
  // Stores the low byte first. The cast to unsigned gives negative values a fixed bit pattern: -2
  // becomes 0xFFFE and is stored as FE FF.
  void i16(size_t at, int v) {
    const auto u = static_cast<uint16_t>(v);
    b[at] = static_cast<uint8_t>(u & 0xFF);
    b[at + 1] = static_cast<uint8_t>(u >> 8);
  }
  // The same order over four bytes: -2 gives FE FF FF FF.
  void i32(size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
  }
  void u8(size_t at, int v) { b[at] = static_cast<uint8_t>(v); }
  // Writes a length byte and then `width` characters, so the field takes width + 1 bytes. Bob in a
  // field of 20 is 3, the letters, then 17 spaces. `s` must not be longer than `width`, or the
  // length byte would claim more than was stored.
  void text(size_t at, size_t width, const std::string& s) {
    b[at] = static_cast<uint8_t>(s.size());
    for (size_t i = 0; i < width; ++i) b[at + 1 + i] = i < s.size() ? s[i] : ' ';
  }
};

// Every field of the record, at its record offset, with a value of its own.
Golden golden_record() {
  // The fields follow one another without a gap from byte 0 to byte 235: a text of width 20 at 0
  // ends at byte 20 and the next field starts at 21. Negative, extreme and above-127 values are
  // mixed in to show a wrong sign or width.
  Golden g;
  g.text(0, 20, "`%Sir Lancelot");
  g.text(21, 50, "ARTHUR PENDRAGON");
  g.i16(72, 1234);
  g.i16(74, -2);
  g.i16(76, 0x7F01);
  g.i16(78, 2000);
  g.i16(80, 7);
  g.text(82, 20, "Excalibur");
  g.i16(103, 1);
  g.i16(105, 12);
  g.i16(107, 3);
  g.i32(109, 1234567);
  g.i32(113, -7654321);
  g.i16(117, 300);
  g.i16(119, 400);
  g.i16(121, 55);
  g.i16(123, -300);
  g.i16(125, 1);
  g.i16(127, 11);
  g.i16(129, 0x0102);
  g.text(131, 20, "Plate of the Lake");
  g.i16(152, 9);
  g.u8(154, 5);
  g.u8(155, 0xAB);
  g.i16(156, 42);
  g.i32(158, 2000000000);
  g.u8(162, 5);
  g.u8(163, 0xCD);
  g.i16(164, -32768);
  g.i16(166, 17);
  g.i16(168, 32767);
  g.u8(170, 0xEF);
  g.i16(171, 0x1357);
  g.text(173, 5, "x`y");
  g.u8(179, 0x99);
  g.i16(180, 1);
  g.text(182, 25, "Lady Guinevere");
  g.i16(208, 3);
  g.i16(210, 2);
  g.i16(212, 0x2468);
  g.u8(214, 10);
  g.u8(215, 20);
  g.u8(216, 30);
  g.u8(217, 0x11);
  g.u8(218, 0x22);
  g.u8(219, 0x33);
  g.u8(220, 0xFE);
  g.i16(221, -1);
  g.i32(223, -19088744);
  g.i16(227, 0x0BAD);
  g.i16(229, 5);
  g.u8(231, 0x44);
  g.u8(232, 1);
  g.u8(233, 0x55);
  g.u8(234, 0x66);
  g.u8(235, 0xFF);
  return g;
}

// Texts come back padded with spaces to their full width, hence `fixed` on the expected side.
// One-byte fields must be read unsigned, or 0xAB would come out as -85 and not 171.
TEST(PlayerRecord, GoldenBytesDecodeToTheirFields) {
  const PlayerRecord r = decode_player(golden_record().b);
  EXPECT_EQ(r.name, fixed("`%Sir Lancelot", 20));
  EXPECT_EQ(r.user_name, fixed("ARTHUR PENDRAGON", 50));
  EXPECT_EQ(r.hit_points, 1234);
  EXPECT_EQ(r.carried_54, -2);
  EXPECT_EQ(r.carried_56, 0x7F01);
  EXPECT_EQ(r.max_hit_points, 2000);
  EXPECT_EQ(r.weapon_number, 7);
  EXPECT_EQ(r.weapon_name, fixed("Excalibur", 20));
  EXPECT_EQ(r.master_visit, 1);
  EXPECT_EQ(r.forest_fights, 12);
  EXPECT_EQ(r.player_fights, 3);
  EXPECT_EQ(r.gold, 1234567);
  EXPECT_EQ(r.bank_gold, -7654321);
  EXPECT_EQ(r.defense, 300);
  EXPECT_EQ(r.attack, 400);
  EXPECT_EQ(r.charm, 55);
  EXPECT_EQ(r.carried_103, -300);
  EXPECT_EQ(r.partner_visit, 1);
  EXPECT_EQ(r.level, 11);
  EXPECT_EQ(r.carried_109, 0x0102);
  EXPECT_EQ(r.armour_name, fixed("Plate of the Lake", 20));
  EXPECT_EQ(r.armour_number, 9);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.carried_135, 0xAB);
  EXPECT_EQ(r.gems, 42);
  EXPECT_EQ(r.experience, 2000000000);
  EXPECT_EQ(r.sex, 5);
  EXPECT_TRUE(r.female());
  EXPECT_EQ(r.carried_143, 0xCD);
  EXPECT_EQ(r.carried_144, -32768);
  EXPECT_EQ(r.lays, 17);
  EXPECT_EQ(r.carried_148, 32767);
  EXPECT_EQ(r.carried_150, 0xEF);
  EXPECT_EQ(r.carried_151, 0x1357);
  EXPECT_EQ(r.carried_153, "x`y  ");
  EXPECT_EQ(r.carried_159, 0x99);
  EXPECT_EQ(r.horse, 1);
  EXPECT_EQ(r.spouse_name, fixed("Lady Guinevere", 25));
  EXPECT_EQ(r.spouse_link, 3);
  EXPECT_EQ(r.children, 2);
  EXPECT_EQ(r.carried_192, 0x2468);
  EXPECT_EQ(r.death_knight_skill, 10);
  EXPECT_EQ(r.wizard_skill, 20);
  EXPECT_EQ((r.skills), (std::array<int16_t, 4>{30, 0x11, 0x22, 0x33}));
  EXPECT_EQ(r.carried_200, 0xFE);
  EXPECT_EQ(r.second_spouse_link, -1);
  EXPECT_EQ(r.carried_203, -19088744);
  EXPECT_EQ(r.carried_207, 0x0BAD);
  EXPECT_EQ(r.weird_event, 5);
  EXPECT_EQ(r.carried_211, 0x44);
  EXPECT_EQ(r.love_letter, 1);
  EXPECT_EQ((r.carried_213), (std::array<int16_t, 3>{0x55, 0x66, 0xFF}));
}

// The carried fields are compared as well, so dropping one from the codec in either direction
// fails here.
TEST(PlayerRecord, GoldenBytesComeBackIdentical) {
  const Bytes golden = golden_record().b;
  EXPECT_EQ(encode_player(decode_player(golden)), golden);
}

TEST(PlayerRecord, ChangedFieldLandsAtItsOffsetAlone) {
  const Bytes golden = golden_record().b;
  PlayerRecord r = decode_player(golden);
  r.gold = -2;            // long at data offset 89, record byte 109
  r.thief_skill() = 255;  // byte at data offset 196, record byte 216
  // The expected record is a full copy with five bytes changed, so a stray write elsewhere shows.
  Bytes expected = golden;
  expected[109] = 0xFE;
  expected[110] = expected[111] = expected[112] = 0xFF;
  expected[216] = 0xFF;
  EXPECT_EQ(encode_player(r), expected);
}

TEST(PlayerRecord, NameOfThreeLettersReadsAndWritesInItsForm) {
  Golden g = golden_record();
  g.text(0, 20, "Bob");
  const PlayerRecord r = decode_player(g.b);
  EXPECT_EQ(trim_right(r.name), "Bob");
  const Bytes back = encode_player(r);
  // Decoding padded the name to 20, so the encoder has to leave trailing spaces out of the length;
  // otherwise the 3 would come back as 20.
  EXPECT_EQ(back[0], 3);
  EXPECT_EQ(std::string(back.begin() + 1, back.begin() + 21), "Bob" + std::string(17, ' '));
  EXPECT_EQ(back, g.b);
}

TEST(PlayerRecord, WeaponStickIsWrittenWithLengthFive) {
  PlayerRecord r;
  r.weapon_name = "Stick";  // shorter than the field: padded when written
  const Bytes b = encode_player(r);
  EXPECT_EQ(b[82], 5);
  EXPECT_EQ(std::string(b.begin() + 83, b.begin() + 103), "Stick" + std::string(15, ' '));
}

TEST(PlayerRecord, TextReadsOnlyWhatItsLengthByteSays) {
  Golden g = golden_record();
  // Characters past the length byte are not part of the text.
  g.text(82, 20, "Sword of Fire");
  g.b[82] = 5;
  // A length byte above the width counts as the width.
  g.text(0, 20, "ABCDEFGHIJKLMNOPQRST");
  // Taken at its word, 200 would read far into the fields that follow.
  g.b[0] = 200;
  const PlayerRecord r = decode_player(g.b);
  EXPECT_EQ(r.weapon_name, fixed("Sword", 20));
  EXPECT_EQ(r.name, "ABCDEFGHIJKLMNOPQRST");
  // These bytes do not come back as they were: the encoder writes the corrected length 20, and
  // spaces replace the ` of Fire` that lay past the length.
  const Bytes back = encode_player(r);
  EXPECT_EQ(back[0], 20);
  EXPECT_EQ(back[82], 5);
  EXPECT_EQ(std::string(back.begin() + 83, back.begin() + 103), "Sword" + std::string(15, ' '));
}

TEST(PlayerRecord, ByteFieldOutsideItsRangeIsIllegalFunctionCall) {
  const PlayerRecord base = decode_player(golden_record().b);
  struct Case {
    const char* field;
    void (*set)(PlayerRecord&, int16_t);
  };
  const Case cases[] = {
      {"status", [](PlayerRecord& r, int16_t v) { r.status = v; }},
      {"sex", [](PlayerRecord& r, int16_t v) { r.sex = v; }},
      {"thief skill", [](PlayerRecord& r, int16_t v) { r.thief_skill() = v; }},
      {"love letter", [](PlayerRecord& r, int16_t v) { r.love_letter = v; }},
      {"carried 213", [](PlayerRecord& r, int16_t v) { r.carried_213[2] = v; }},
  };
  for (const Case& c : cases) {
    // The nearest values outside 0 to 255. The fields are wider in memory than the byte they are
    // stored in, so without the check 256 would be written as 0 and -1 as 255.
    for (int16_t bad : {int16_t{256}, int16_t{-1}}) {
      SCOPED_TRACE(std::string(c.field) + " " + std::to_string(bad));
      PlayerRecord r = base;
      c.set(r, bad);
      try {
        encode_player(r);
        ADD_FAILURE() << "no error";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), kIllegalFunctionCall);
      }
    }
    // A new copy, because the one above holds the bad value.
    PlayerRecord r = base;
    c.set(r, 255);
    EXPECT_NO_THROW(encode_player(r)) << c.field;
  }
}

// -- level gold amount --

// The state whose next draw is exactly `next` / 2^24.
uint32_t state_before(uint32_t next) {
  // The draw is state * kMul + kAdd mod 2^24, so going back means subtracting kAdd and multiplying
  // by the inverse of kMul, which exists because kMul is odd. An odd number is its own inverse mod
  // 8, so the iteration starts with 3 correct bits; a step doubles them to 6, 12, 24 and 48, so
  // five steps are enough.
  constexpr uint32_t kMul = 0xFD43FDu, kAdd = 0xC39EC3u;
  uint32_t inverse = kMul;  // Newton's iteration for the inverse mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2 - kMul * inverse;
  // Unsigned wrap-around in the subtraction and the product is harmless: 2^24 divides 2^32, so the
  // mask still leaves the right residue.
  return ((next - kAdd) * inverse) & 0xFFFFFFu;
}

int32_t amount_at(int level, int mode, uint32_t next) {
  Random random;
  random.set_state(state_before(next));
  int32_t amount = -1;
  level_gold_amount(random, static_cast<int16_t>(level), mode, amount);
  return amount;
}

TEST(LevelGoldAmount, EveryLevelFromItsLowestToItsHighest) {
  Random probe;  // the helper itself: its state draws the value asked for
  probe.set_state(state_before(0x123456));
  probe.draw();
  // Fatal on failure, since the amounts below mean nothing if the helper misses its state.
  ASSERT_EQ(probe.state(), 0x123456u);
  struct Row {
    int level;
    int32_t lowest, highest, middle;  // R = 0, R just below 1, R = 1/2
  };
  // The numbers fit lowest + floor(R * (highest - lowest + 1)). Level 2 has 271 possible amounts
  // from 80 to 350: half of that is 135.5, cut to 135, which gives 215. From level 9 on the
  // highest amount is above 32767, so 16 bits would not hold it.
  const Row rows[] = {
      {1, 5, 250, 128},           {2, 80, 350, 215},           {3, 250, 850, 550},
      {4, 750, 1750, 1250},       {5, 2200, 4750, 3475},       {6, 3500, 9500, 6500},
      {7, 8300, 16500, 12400},    {8, 17000, 32000, 24500},    {9, 22001, 43000, 32501},
      {10, 28004, 159068, 93536}, {11, 48005, 211835, 129920}, {12, 90016, 614272, 352144},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    EXPECT_EQ(amount_at(row.level, 2, 0), row.lowest);
    EXPECT_EQ(amount_at(row.level, 2, 0xFFFFFF), row.highest);
    EXPECT_EQ(amount_at(row.level, 2, 0x800000), row.middle);
  }
}

// A draw of 0 gives the row's lowest amount, which differs from row to row and so tells which row
// was used. Mode 1 looks one level down, mode 2 at the level itself and mode 3 one up.
TEST(LevelGoldAmount, ModesShiftTheLevelWithinOneToTwelve) {
  EXPECT_EQ(amount_at(1, 1, 0), 5);       // no level below 1
  EXPECT_EQ(amount_at(5, 1, 0), 750);     // level 4's row
  EXPECT_EQ(amount_at(12, 3, 0), 90016);  // no level above 12
  EXPECT_EQ(amount_at(11, 3, 0), 90016);  // level 12's row
  EXPECT_EQ(amount_at(3, 2, 0), 250);
  EXPECT_EQ(amount_at(3, 3, 0), 750);
}

TEST(LevelGoldAmount, LevelWithoutARowLeavesTheAmountAndTheRandomSource) {
  // These find no row even after the shift: mode 3 takes -1 to 0, and mode 1 takes 14 to 13.
  const std::pair<int, int> cases[] = {{0, 2}, {13, 2}, {0, 1}, {13, 3}, {-1, 3}, {14, 1}};
  for (const auto& [level, mode] : cases) {
    Random random;
    random.set_state(12345);
    int32_t amount = 777;
    level_gold_amount(random, static_cast<int16_t>(level), mode, amount);
    EXPECT_EQ(amount, 777) << level << " " << mode;
    // An unchanged state means that no number was drawn, so a call without a row does not shift
    // the draws that come after it.
    EXPECT_EQ(random.state(), 12345u);
  }
  // Mode 3 raises 0 to 1 and mode 1 lowers 13 to 12: each finds a row.
  EXPECT_EQ(amount_at(0, 3, 0), 5);
  EXPECT_EQ(amount_at(13, 1, 0), 90016);
}

}  // namespace
}  // namespace igm

// The end of a visit cut off, as the player's next start finds it: the
// intent's own form, and what the start makes of the day and the record it
// finds, LORD having played on meanwhile or not.
#include "vmoth/visit_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "igm/player.h"
#include "tests/support/day_file.h"
#include "tests/support/install.h"
#include "vmoth/end_intent.h"
#include "vmoth/game.h"

namespace {

using vmoth::EndIntent;
using vmoth::StoredDay;

// Grimwald's day with `gems` in the bank, as the fake clock's day saves it.
StoredDay day_with_gems(int gems) {
  StoredDay day{"12-21-2026", {}};
  day.numbers.event_allowance = day.numbers.events_today = 3;
  day.numbers.bank[1] = static_cast<int16_t>(gems);
  return day;
}

EndIntent::Record record_bytes(const igm::PlayerRecord& r) { return igm::encode_player(r); }

// A visit that put 2 of Grimwald's 3 gems into the bank (10 there) and
// found 100 gold.
EndIntent deposit_intent(const igm::PlayerRecord& found) {
  igm::PlayerRecord left = found;
  left.gems = static_cast<int16_t>(left.gems - 2);
  left.gold += 100;
  EndIntent intent;
  intent.record_number = 1;
  intent.key = "JOHN SMITH";
  intent.day_before = day_with_gems(10);
  intent.day_after = day_with_gems(12);
  intent.record_before = record_bytes(found);
  intent.record_after = record_bytes(left);
  return intent;
}

TEST(EndIntentText, ReadsBackWhatWasWrittenAndNothingThatIsNotWhole) {
  testing_support::SampleInstall install;
  std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
  const std::string players = install.read("LORD/PLAYER.DAT");
  std::copy_n(players.begin(), bytes.size(), bytes.begin());
  EndIntent intent = deposit_intent(igm::decode_player(bytes));
  intent.day_after.numbers.drinks_today = -3;  // a sign, too
  const std::string text = vmoth::intent_text(intent);
  ASSERT_EQ(vmoth::read_intent(text), intent);

  struct Damage {
    const char* name;
    std::string text;
  };
  std::string one_digit_changed = text;
  one_digit_changed[text.find("12-21-2026 0") + 11] = '1';
  std::string mark_changed = text;
  mark_changed[10] = '2';
  const Damage damaged[] = {
      {"empty", ""},
      {"cut before its checksum", text.substr(0, text.rfind("\r\n", text.size() - 3) + 2)},
      {"cut inside its last line", text.substr(0, text.size() - 4)},
      {"without its last line end", text.substr(0, text.size() - 2)},
      {"a digit changed", one_digit_changed},
      {"another form", mark_changed},
      {"bytes after it", text + "x"},
      {"twice", text + text},
  };
  for (const Damage& d : damaged) {
    EXPECT_FALSE(vmoth::read_intent(d.text)) << d.name;
  }
}

// What the start finds: the day as the cut-off visit saved it or not, and
// the record as it wrote it or not, or as LORD changed it since.
struct Found {
  const char* name;
  bool day_saved;
  enum { kRecordBefore, kRecordAfter, kPlayedOnFromBefore, kPlayedOnFromAfter } record;
  int bank_gems;  // after the start
  bool set_back_logged;
};

class NextStart : public ::testing::TestWithParam<Found> {};

TEST_P(NextStart, KeepsTheDayOnlyWhenTheRecordHoldsTheVisit) {
  const Found& f = GetParam();
  testing_support::Harness h;
  const std::string players = h.install.read("LORD/PLAYER.DAT");
  std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
  std::copy_n(players.begin(), bytes.size(), bytes.begin());
  const igm::PlayerRecord found = igm::decode_player(bytes);
  const EndIntent intent = deposit_intent(found);

  igm::PlayerRecord now =
      igm::decode_player(f.record == Found::kRecordAfter || f.record == Found::kPlayedOnFromAfter
                             ? intent.record_after
                             : intent.record_before);
  if (f.record == Found::kPlayedOnFromBefore || f.record == Found::kPlayedOnFromAfter) {
    // A forest fight won meanwhile: gold, and the fight itself.
    now.gold += 333;
    now.forest_fights = static_cast<int16_t>(now.forest_fights - 1);
  }
  const auto now_bytes = igm::encode_player(now);
  h.install.write("LORD/PLAYER.DAT", std::string(now_bytes.begin(), now_bytes.end()) +
                                         players.substr(now_bytes.size()));
  h.install.write("VMOTH/VMOTH_PD.DAT",
                  testing_support::day_without_events("JOHN SMITH", f.day_saved ? 12 : 10));
  h.install.write("VMOTH/" + vmoth::intent_file_name(1), vmoth::intent_text(intent));

  for (char c : std::string("\r\rR\r")) {
    h.console.script.pause(1);
    h.console.script.key(std::string(1, c));
  }
  auto door = h.make_door();
  EXPECT_EQ(vmoth::play(*door), igm::kExitNormal);

  const std::string day = h.install.read("VMOTH/VMOTH_PD.DAT");
  size_t at = 0;
  for (int line = 1; line < 17; ++line) at = day.find("\r\n", at) + 2;
  EXPECT_EQ(igm::trim(day.substr(at, day.find("\r\n", at) - at)), std::to_string(f.bank_gems));
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT").substr(0, now_bytes.size()),
            std::string(now_bytes.begin(), now_bytes.end()))
      << "the record is LORD's as it stands";
  EXPECT_FALSE(h.install.exists("VMOTH/" + vmoth::intent_file_name(1)));
  const bool logged = h.install.read("VMOTH/ZOZORI.ERR").find("were set back") != std::string::npos;
  EXPECT_EQ(logged, f.set_back_logged);
}

INSTANTIATE_TEST_SUITE_P(
    CutOffEnds, NextStart,
    ::testing::Values(
        Found{"neither_written", false, Found::kRecordBefore, 10, false},
        Found{"day_written_record_not", true, Found::kRecordBefore, 10, true},
        Found{"both_written", true, Found::kRecordAfter, 12, false},
        Found{"record_written_and_played_on", true, Found::kPlayedOnFromAfter, 12, false},
        Found{"record_not_written_and_played_on", true, Found::kPlayedOnFromBefore, 10, true}),
    [](const ::testing::TestParamInfo<Found>& p) { return p.param.name; });

// One that the start cannot read as a whole intent of this player's was
// written before either file changed, or belongs to a record reused: it
// goes, and the day stays.
TEST(NextStart, RemovesAnIntentThatIsNotWholeOrNotThePlayersAndKeepsTheDay) {
  const struct {
    const char* name;
    std::string key;
    bool cut;
  } cases[] = {{"cut short", "JOHN SMITH", true}, {"another user's", "MARY JONES", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::Harness h;
    const std::string players = h.install.read("LORD/PLAYER.DAT");
    std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
    std::copy_n(players.begin(), bytes.size(), bytes.begin());
    EndIntent intent = deposit_intent(igm::decode_player(bytes));
    intent.key = c.key;
    const std::string text = vmoth::intent_text(intent);
    h.install.write("VMOTH/VMOTH_PD.DAT", testing_support::day_without_events("JOHN SMITH", 12));
    h.install.write("VMOTH/" + vmoth::intent_file_name(1),
                    c.cut ? text.substr(0, text.size() / 2) : text);
    for (char k : std::string("\r\rR\r")) {
      h.console.script.pause(1);
      h.console.script.key(std::string(1, k));
    }
    auto door = h.make_door();
    EXPECT_EQ(vmoth::play(*door), igm::kExitNormal);
    EXPECT_FALSE(h.install.exists("VMOTH/" + vmoth::intent_file_name(1)));
    EXPECT_NE(h.install.read("VMOTH/ZOZORI.ERR").find("holds no visit's end"), std::string::npos);
    EXPECT_NE(h.install.read("VMOTH/VMOTH_PD.DAT").find("\r\n 12 \r\n"), std::string::npos);
  }
}

}  // namespace

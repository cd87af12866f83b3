// Whole visits through the bank that end in every way a visit can end:
// the player record and the bank in the daily record must always agree,
// so that goods moved between them are never doubled or lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "igm/player.h"
#include "igm/text.h"
#include "tests/support/day_file.h"
#include "tests/support/install.h"
#include "vmoth/game.h"

namespace {

using ::testing::HasSubstr;

const std::string kF2("\0<", 2), kF3("\0=", 2), kF4("\0>", 2);

constexpr int kHeldGems = 3;  // Grimwald's, in the sample player file
constexpr int kBankedGems = 10;

enum class Line { kLocal, kCaller };

struct Ending {
  const char* name;
  char way;  // W withdraws 5 gems, D deposits 2
  Line line;
  std::vector<std::string> keys;  // after the transaction; then nothing more comes
  int status;
  const char* logged;  // "" for none
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class BankVisit : public ::testing::TestWithParam<Ending> {
 protected:
  // Plays the visit: the title screens, the bank's gems, then the ending's
  // keys; a caller's keys come over the line, and the carrier drops once
  // they are used up.
  int play(const Ending& e) {
    h.install.write("VMOTH/VMOTH_PD.DAT",
                    testing_support::day_without_events("JOHN SMITH", kBankedGems));
    std::vector<std::string> keys = {"\r", "\r", "H", "2", std::string(1, e.way)};
    for (char c : std::string(e.way == 'W' ? "5" : "2")) keys.emplace_back(1, c);
    keys.insert(keys.end(), {"\r", "\r"});
    keys.insert(keys.end(), e.keys.begin(), e.keys.end());
    testing_support::Script& script = e.line == Line::kCaller ? h.link.incoming : h.console.script;
    if (e.line == Line::kCaller) {
      std::string node = h.install.read("LORD/INFO.1");
      node.replace(node.find("0\r\n38400"), 1, "1");
      h.install.write("LORD/INFO.1", node);
      script.pause(4000);  // past the ANSI probe, which would take the keys
      h.link.drop_carrier_when_script_ends = true;
    }
    for (const std::string& k : keys) {
      script.pause(1);
      script.key(k);
    }
    door = h.make_door();
    return vmoth::play(*door);
  }

  int16_t gems_in_record() const {
    const std::string file = h.install.read("LORD/PLAYER.DAT");
    std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
    std::copy_n(file.begin(), bytes.size(), bytes.begin());
    return igm::decode_player(bytes).gems;
  }

  std::string gems_in_bank() const {
    const std::string file = h.install.read("VMOTH/VMOTH_PD.DAT");
    size_t at = 0;
    for (int line = 1; line < 17; ++line) at = file.find("\r\n", at) + 2;
    return file.substr(at, file.find("\r\n", at) - at);
  }

  int day_saves() const {
    return static_cast<int>(
        std::count(h.fs.calls.begin(), h.fs.calls.end(), "rename VMOTH_PD.DAT"));
  }

  testing_support::Harness h;
  std::unique_ptr<igm::Door> door;
};

TEST_P(BankVisit, RecordAndBankAgree) {
  const Ending& e = GetParam();
  EXPECT_EQ(play(e), e.status);
  const int moved = e.way == 'W' ? 5 : -2;
  EXPECT_EQ(gems_in_record(), kHeldGems + moved);
  EXPECT_EQ(gems_in_bank(), " " + std::to_string(kBankedGems - moved) + " ");
  EXPECT_EQ(day_saves(), 1) << "the day is saved once, with the record";
  const std::string log =
      h.install.exists("VMOTH/ZOZORI.ERR") ? h.install.read("VMOTH/ZOZORI.ERR") : "";
  if (*e.logged) {
    EXPECT_THAT(log, HasSubstr(std::string(e.logged) + "\r\n"));
  } else {
    EXPECT_EQ(log, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, BankVisit,
    ::testing::Values(
        Ending{"withdrawal_then_hang_up",
               'W',
               Line::kCaller,
               {},
               igm::kExitFatal,
               "Carrier Lost!!, Terminating..."},
        Ending{"deposit_then_hang_up",
               'D',
               Line::kCaller,
               {},
               igm::kExitFatal,
               "Carrier Lost!!, Terminating..."},
        Ending{"deposit_then_keyboard_time_out",
               'D',
               Line::kLocal,
               {},
               igm::kExitFatal,
               "KeyBoard TimeOut! Terminating ..."},
        Ending{"withdrawal_then_keyboard_time_out",
               'W',
               Line::kLocal,
               {},
               igm::kExitFatal,
               "KeyBoard TimeOut! Terminating ..."},
        Ending{"withdrawal_then_time_expired", 'W', Line::kLocal, std::vector<std::string>(12, kF2),
               igm::kExitFatal, "Time expired! Terminating ..."},
        Ending{
            "deposit_then_sysop_returns_to_lord", 'D', Line::kLocal, {kF3}, igm::kExitNormal, ""},
        Ending{"withdrawal_then_sysop_hangs_up", 'W', Line::kLocal, {kF4}, igm::kExitNormal, ""},
        Ending{"withdrawal_then_return_to_town",
               'W',
               Line::kLocal,
               {"R", "R", "\r"},
               igm::kExitNormal,
               ""}),
    [](const ::testing::TestParamInfo<Ending>& p) { return p.param.name; });

// A day that cannot be written as the visit ends: its stop is logged, and
// the record, still written, gives back what went through the bank, so
// that it agrees with the day the file still holds.
TEST_P(BankVisit, AFailedDaySaveUndoesTheBankInTheRecord) {
  const Ending& e = GetParam();
  h.fs.rule = [](const std::string& call, const std::string& path) {
    return call == "rename" && path.ends_with("VMOTH_PD.DAT") ? -EACCES : 0;
  };
  EXPECT_EQ(play(e), igm::kExitFatal);
  EXPECT_EQ(gems_in_record(), kHeldGems);
  EXPECT_EQ(gems_in_bank(), std::to_string(kBankedGems));
  EXPECT_THAT(h.install.read("VMOTH/ZOZORI.ERR"),
              HasSubstr("File access error #70 (VMOTH_PD.DAT) "));
  const std::string record_written = "pwrite " + h.install.lord_dir + "/PLAYER.DAT";
  EXPECT_NE(std::find(h.fs.calls.begin(), h.fs.calls.end(), record_written), h.fs.calls.end());
}

}  // namespace

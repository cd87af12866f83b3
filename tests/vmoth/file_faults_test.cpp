// Whole visits that meet a file they cannot use: a read-only news file, a
// full game directory, a daily file that cannot be written. The stop is
// logged with the file's name, and everything else the visit did is kept:
// the player's record (gold already shown and told in the news) and the
// day, unless the failing file is that one; record and bank still agree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "igm/player.h"
#include "igm/text.h"
#include "tests/support/day_file.h"
#include "tests/support/install.h"
#include "vmoth/game.h"

namespace {

using ::testing::HasSubstr;

constexpr int kHeldGems = 3;  // Grimwald's, in the sample player file
constexpr int kBankedGems = 10;

// The keys of the visit: the title screens, 2 gems into the bank, a look
// around (gold found, told in the news), then `more`.
std::vector<std::string> keys_then(std::initializer_list<std::string> more) {
  std::vector<std::string> keys = {"\r", "\r", "H", "2", "D", "2", "\r", "\r", "R", "L", "\r"};
  keys.insert(keys.end(), more);
  return keys;
}

struct Fault {
  const char* name;
  std::function<int(const std::string& call, const std::string& path, int& seen)> rule;
  std::vector<std::string> keys;
  const char* logged;  // the stop's line, and then the lines of further failures
  bool day_saved;      // else the bank moves were given back to the record
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class FileFault : public ::testing::TestWithParam<Fault> {
 protected:
  int play(const Fault& f) {
    h.install.write("VMOTH/VMOTH_PD.DAT",
                    testing_support::day_without_events("JOHN SMITH", kBankedGems));
    for (const std::string& k : f.keys) {
      h.console.script.pause(1);
      h.console.script.key(k);
    }
    int seen = 0;
    h.fs.rule = [&f, &seen](const std::string& call, const std::string& path) {
      return f.rule(call, path, seen);
    };
    auto door = h.make_door();
    players_before = h.install.read("LORD/PLAYER.DAT");
    const int status = vmoth::play(*door);
    h.fs.rule = nullptr;
    return status;
  }

  igm::PlayerRecord record() const {
    const std::string file = h.install.read("LORD/PLAYER.DAT");
    std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
    std::copy_n(file.begin(), bytes.size(), bytes.begin());
    return igm::decode_player(bytes);
  }
  igm::PlayerRecord record_before() const {
    std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
    std::copy_n(players_before.begin(), bytes.size(), bytes.begin());
    return igm::decode_player(bytes);
  }

  std::string gems_in_bank() const {
    const std::string file = h.install.read("VMOTH/VMOTH_PD.DAT");
    size_t at = 0;
    for (int line = 1; line < 17; ++line) at = file.find("\r\n", at) + 2;
    return igm::trim(file.substr(at, file.find("\r\n", at) - at));
  }

  bool called(const std::string& call) const {
    return std::find(h.fs.calls.begin(), h.fs.calls.end(), call) != h.fs.calls.end();
  }

  testing_support::Harness h;
  std::string players_before;
};

TEST_P(FileFault, StopsWithTheFileNamedAndKeepsWhatItCan) {
  const Fault& f = GetParam();
  EXPECT_EQ(play(f), igm::kExitFatal);
  EXPECT_THAT(h.install.read("VMOTH/ZOZORI.ERR"), HasSubstr(f.logged));

  // The gold that the look around showed, and told in the news, is kept.
  EXPECT_GT(record().gold, record_before().gold);
  if (f.day_saved) {
    EXPECT_EQ(record().gems, kHeldGems - 2);
    EXPECT_EQ(gems_in_bank(), std::to_string(kBankedGems + 2));
  } else {
    EXPECT_EQ(record().gems, kHeldGems);
    EXPECT_EQ(gems_in_bank(), std::to_string(kBankedGems));
  }
  EXPECT_TRUE(called("rename " + h.install.lord_dir + "/INFO.1")) << "the node file written back";
}

INSTANTIATE_TEST_SUITE_P(
    Visits, FileFault,
    ::testing::Values(Fault{"read_only_news",
                            [](const std::string& call, const std::string& path, int&) {
                              return call == "open" && path.ends_with("/LOGNOW.TXT") ? -EACCES : 0;
                            },
                            keys_then({}), "File access error #70 (LOGNOW.TXT) ", true},
                      // The wall cannot be written, and then the day cannot either.
                      Fault{"full_game_directory",
                            [](const std::string& call, const std::string& path, int&) {
                              const bool temporary =
                                  path.find("VMOTHBT.") != std::string::npos ||
                                  path.find("VMOTH_PD.tmp.") != std::string::npos;
                              return call == "write" && temporary ? -ENOSPC : 0;
                            },
                            keys_then({"W", "R", "A", "h", "i", "\r"}),
                            "File access error #75 (VMOTHB.DAT) ", false},
                      // The news file stops the visit; the day is then waited for (another
                      // node holds it for a moment) like at any other time.
                      Fault{"read_only_news_then_a_busy_day",
                            [](const std::string& call, const std::string& path, int& seen) {
                              if (call == "open" && path.ends_with("/LOGNOW.TXT")) return -EACCES;
                              if (call == "rename" && path == "VMOTH_PD.DAT" && seen++ < 2)
                                return -EBUSY;
                              return 0;
                            },
                            keys_then({}), "File access error #70 (LOGNOW.TXT) ", true},
                      // Readable at the start, not writable at the end.
                      Fault{"read_only_daily_file",
                            [](const std::string& call, const std::string& path, int& seen) {
                              if (call != "open" || path != "VMOTH_PD.DAT") return 0;
                              return seen++ > 0 ? -EACCES : 0;
                            },
                            keys_then({"R", "\r"}), "File access error #70 (VMOTH_PD.DAT) ",
                            false}),
    [](const ::testing::TestParamInfo<Fault>& p) { return p.param.name; });

}  // namespace

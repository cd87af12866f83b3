// The brawl's pieces beside its turns: the blow ranges, the rewards, and
// the two text files, short, empty or missing.
#include "vmoth/brawl/brawl_parts.h"

#include <cmath>

#include "igm/clock.h"
#include "tests/vmoth/brawl_fixture.h"

namespace brawl_testing {
namespace {

using ::testing::HasSubstr;
using vmoth::brawl_parts::experience_reward;
using vmoth::brawl_parts::gold_reward;

// The rows fit three clamped sums: health tops out at max + 30 but no lower than 10, the player's
// blow at max but no lower than 3, the opponent's at max - 4 but no lower than 1. So a maximum of
// -25 gives 10 where the plain sum would be 5.
TEST(BlowRanges, StayOpenForEveryMaximum) {
  struct Row {
    int16_t max;
    // Wider than the int16_t maximum because 32767 + 30 = 32797 must not wrap.
    int32_t health_high, player_high, opponent_high;
  };
  const Row rows[] = {
      {45, 75, 45, 41},
      {5, 35, 5, 1},
      {4, 34, 4, 1},
      {2, 32, 3, 1},
      {0, 30, 3, 1},
      {-25, 10, 3, 1},
      {32767, 32797, 32767, 32763},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.max);
    EXPECT_EQ(vmoth::brawl_parts::opponent_health_high(r.max), r.health_high);
    EXPECT_EQ(vmoth::brawl_parts::player_damage_high(r.max), r.player_high);
    EXPECT_EQ(vmoth::brawl_parts::opponent_damage_high(r.max), r.opponent_high);
  }
}

class Rewards : public BrawlFixture {};

TEST_F(Rewards, GoldOutsideTheLevelsIsAFifthOfTheExperience) {
  struct Row {
    int16_t level;
    int32_t experience, gold;
  };
  // The fifth is rounded to the nearest whole number: 2352 / 5 = 470.4 gives 470, and 2353 / 5 =
  // 470.6 gives 471. The last row shows that the largest int32_t passes without overflow.
  for (const Row& r : {Row{0, 2350, 470}, Row{13, 2352, 470}, Row{13, 2353, 471}, Row{-1, 0, 0},
                       Row{0, 2147483647, 429496729}}) {
    SCOPED_TRACE(r.experience);
    player().level = r.level;
    player().experience = r.experience;
    EXPECT_EQ(gold_reward(door()), r.gold);
  }
}

// Over a minute of clock ticks: the level's own row (neither lowered nor
// raised), and experience from a twentieth up to a sixth.
TEST_F(Rewards, RangesOverManyClockTicks) {
  struct Row {
    int16_t level;
    int32_t gold_low, gold_high;
  };
  player().experience = 2350;
  // With 2350 experience the fallback for other levels would pay 470, which is outside the rows of
  // levels 1 and 12, so using it there by mistake fails the test.
  for (const Row& r : {Row{1, 5, 250}, Row{3, 250, 850}, Row{12, 90016, 614272}}) {
    player().level = r.level;
    for (int tick = 0; tick < 1000; ++tick) {
      // The experience reward is seeded from the clock, so time has to move between rounds for the
      // draws to vary.
      h.clock.advance_ms(55);
      const int32_t gold = gold_reward(door());
      ASSERT_GE(gold, r.gold_low) << "level " << r.level;
      ASSERT_LE(gold, r.gold_high) << "level " << r.level;
      const int32_t experience = experience_reward(door());
      ASSERT_GE(experience, 117);  // 2350 / 20 = 117.5
      ASSERT_LE(experience, 391);  // below 2350 / 15 + 2350 / 10 = 391.67
    }
  }
  player().experience = 0;
  EXPECT_EQ(experience_reward(door()), 0);
}

TEST_F(Rewards, ExperienceComesFromTheClockPlus666) {
  // Large enough for the draw to show after rounding down: the reward runs from 100000 up to
  // 333333.
  player().experience = 2000000;
  for (uint32_t state : {0x050000u, 0x123456u, 0xFFFFFFu}) {
    // Both generators start from the same state, so the results agree even if reseeding keeps part
    // of the old one. The clock must stand still between the two reseeds.
    door().random.set_state(state);
    igm::Random expected;
    expected.set_state(state);
    expected.reseed(igm::seconds_since_midnight(h.clock.now()) + 666);
    const double b = 2000000.0 / 20, a = 2000000.0 / 15;
    EXPECT_EQ(experience_reward(door()),
              static_cast<int32_t>(std::floor(b + (a + b) * expected.draw())));
  }
}

class BrawlFiles : public BrawlFixture {};

TEST_F(BrawlFiles, AShortFileLendsItsLastLine) {
  h.install.write("VMOTH/VMOTHF.DAT", "  the first  \r\nthe second\r\n");
  h.install.write("VMOTH/vmothw.dat", "lone spoon");
  struct Row {
    std::string_view file;
    int32_t k;
    const char* line;
  };
  for (const Row& r : {Row{"VMOTHF.DAT", 1, "  the first  "}, Row{"VMOTHF.DAT", 2, "the second"},
                       Row{"VMOTHF.DAT", 30, "the second"}, Row{"vmothw.dat", 20, "lone spoon"}}) {
    std::string line;
    // The -1 means that the body returned, so reading past the last line did not end the door.
    ASSERT_EQ(run([&] { line = vmoth::brawl_parts::file_line(visit(), r.file, r.k); }), -1);
    EXPECT_EQ(line, r.line) << r.file << " line " << r.k;
  }

  // The brawl goes on with it.
  draws.values = {10, 30, 20, 1};
  press("R\r");
  ASSERT_EQ(event_brawl(), -1);
  EXPECT_THAT(shown(), HasSubstr("the second runs at you."));
}

// An empty file stops the run unsaved; a missing one is a file error,
// whose stop keeps what the visit did.
TEST(BrawlFileStops, EmptyOrMissingFileEndsTheRun) {
  struct Row {
    const char* file;
    bool missing;
    const char* message;
  };
  for (const Row& r : {Row{"VMOTHF.DAT", false, "VMOTHF.DAT is empty!!!, Terminating..."},
                       Row{"vmothw.dat", false, "vmothw.dat is empty!!!, Terminating..."},
                       Row{"VMOTHF.DAT", true, "File access error #53 (VMOTHF.DAT)"},
                       Row{"vmothw.dat", true, "File access error #53 (vmothw.dat)"}}) {
    SCOPED_TRACE(r.message + std::string(" ") + r.file);
    // Each row spoils a file and stops the door, so it needs an installation of its own.
    testing_support::Harness fresh;
    const std::string path = std::string("VMOTH/") + r.file;
    if (r.missing) {
      fresh.install.remove(path);
    } else {
      fresh.install.write(path, "");
    }
    auto d = fresh.make_door();
    d->set_game(vmoth::kGameName, vmoth::kGameVersion);
    d->start_up();
    vmoth::Visit v(*d);
    v.event_brawl_flag = 1;
    testing_support::ScriptedChance fixed;
    fixed.values = {10, 1, 20, 700, 5};
    v.use_chance(fixed);
    // The same draws and key serve every row; in the vmothw.dat rows they must carry the brawl as
    // far as reading that file.
    fresh.console.script.keys("P\r");
    // Taken after start-up, so only changes made by the brawl or its stop would count.
    const std::string players = fresh.install.read("LORD/PLAYER.DAT");
    EXPECT_EQ(fresh.run(*d, [&] { vmoth::brawl(v); }), igm::kExitFatal);
    const std::string log =
        fresh.install.read("VMOTH/ZOZORI.ERR") + fresh.install.read("LORD/ZOZORI.ERR");
    EXPECT_THAT(log, HasSubstr(r.message));
    EXPECT_EQ(fresh.install.read("LORD/PLAYER.DAT"), players);  // nothing changed it
    const std::string node_written = "rename " + fresh.install.lord_dir + "/INFO.1";
    // The player file is the same after both kinds of stop, so this rename is what tells them
    // apart: one for a missing file, none for an empty one.
    EXPECT_EQ(std::count(fresh.fs.calls.begin(), fresh.fs.calls.end(), node_written),
              r.missing ? 1 : 0);
  }
}

}  // namespace
}  // namespace brawl_testing

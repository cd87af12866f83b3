// Death in a brawl: on the exact blow, and as a whole visit ends with the
// files LORD and the bar keep.
#include <cstring>

#include "tests/vmoth/brawl_fixture.h"
#include "vmoth/daily.h"
#include "vmoth/game.h"

namespace brawl_testing {
namespace {

using ::testing::HasSubstr;

igm::PlayerRecord player_in_file(const testing_support::SampleInstall& install, int record) {
  const std::string bytes = install.read("LORD/PLAYER.DAT");
  std::array<uint8_t, igm::kPlayerRecordSize> raw{};
  std::memcpy(raw.data(), bytes.data() + (record - 1) * igm::kPlayerRecordSize, raw.size());
  return igm::decode_player(raw);
}

const std::string kDeathNews =
    "`5Grimwald            `5 was killed in a brawl at the Velvet Moth!\r\n";

class Death : public BrawlFixture {};

TEST_F(Death, TheBlowThatEqualsTheHitPointsKills) {
  player().hit_points = 5;
  // The opponent's blow of 4 leaves 1; the next blow of 1 equals it.
  draws.values = {10, 1, 50, 3, 4, 3, 1};
  press("A\r\rA\r\r\r");
  EXPECT_EQ(event_brawl(), igm::kExitNormal);
  const std::string seen = shown();
  EXPECT_THAT(seen, HasSubstr("a drunken dwarf hits you for 4 damage."));
  EXPECT_THAT(seen, HasSubstr(" Your Health: 1 of 45\n"));
  EXPECT_THAT(seen, HasSubstr("You hit him for 3 damage.\n\n"
                              "You are beaten to a bloody pulp by a drunken dwarf!\n"
                              "You are dead!\n"
                              "Press enter to continue...."));
  EXPECT_EQ(news(), kDeathNews + igm::news_separator() + "\r\n");

  const igm::PlayerRecord saved = player_in_file(h.install, 1);
  EXPECT_EQ(saved.hit_points, 1);
  EXPECT_EQ(saved.status, 5);
  EXPECT_EQ(saved.experience, player().experience);
}

// The main menu's B with the door's own draws: Grimwald attacks until he
// falls. The day's record allows no special event, so nothing else comes
// between; it is saved with the player record, and the brawl that killed
// him is not counted.
TEST(DeathVisit, SavesThePlayerAndTheDayWithoutTheFatalBrawl) {
  testing_support::Harness h;
  // A caller on COM1, so that what was sent holds the whole visit, the
  // last line before the door closed included.
  std::string node = h.install.read("LORD/INFO.1");
  node.replace(node.find("0\r\n38400"), 1, "1");
  h.install.write("LORD/INFO.1", node);
  const std::string head =
      "+NEW USER+\r\n" + std::string("JOHN SMITH") + std::string(40, ' ') + "\r\n12-21-2026\r\n";
  std::string daily = head, saved_day = head;
  for (int i = 0; i < 18; ++i) {
    daily += i == 6 ? "1\r\n" : "0\r\n";  // brawls_today 1
    saved_day += i == 6 ? " 1 \r\n" : " 0 \r\n";
  }
  h.install.write("VMOTH/VMOTH_PD.DAT", daily);
  const std::string news_before = h.install.read("LORD/LOGNOW.TXT");
  // Each key a moment after its read began, so that every screen is shown.
  auto press = [&](std::string_view keys) {
    for (char c : keys) {
      h.console.script.pause(1);
      h.console.script.key(std::string(1, c));
    }
  };
  press("\r\r");
  // Any key attacks, passes a pause, or (after a refusal) starts again.
  for (int i = 0; i < 40; ++i) press("B" + std::string(30, 'A'));

  auto door = h.make_door();
  EXPECT_EQ(vmoth::play(*door), igm::kExitNormal);
  const std::string& sent = h.link.sent;
  EXPECT_THAT(sent, HasSubstr("You start a brawl!!!!"));
  EXPECT_THAT(sent, HasSubstr("You are dead!"));
  EXPECT_THAT(sent, HasSubstr("Returning you to the Town Square" + std::string(19, ' ') + "\r\n"));

  const igm::PlayerRecord saved = player_in_file(h.install, 1);
  EXPECT_EQ(saved.hit_points, 1);
  EXPECT_EQ(saved.status, 5);
  EXPECT_EQ(saved.name, door->player.name);
  EXPECT_EQ(h.install.read("LORD/LOGNOW.TXT"),
            news_before + kDeathNews + igm::news_separator() + "\r\n");
  EXPECT_EQ(h.install.read("VMOTH/VMOTH_PD.DAT"), saved_day);
}

}  // namespace
}  // namespace brawl_testing

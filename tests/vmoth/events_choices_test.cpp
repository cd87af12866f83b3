// The events that ask: the wishing well, the trip, the back room, the mug.
#include <functional>
#include <string>

#include "igm/text.h"
#include "tests/vmoth/events_fixture.h"
#include "vmoth/events/events.h"

namespace events_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Change = std::function<void(igm::PlayerRecord&)>;

// Each test hands run_event all the keys in advance: Enter for the pause after the lead-in, the
// answer if there is a question, and Enter for the closing pause. One key too few ends the run in
// the time-out, and run_event then gives false.
class EventChoice : public EventFixture {};

TEST_F(EventChoice, WishingWellGrantsTheWishOfTheKey) {
  struct Row {
    char key;
    int16_t horse;  // before the wish
    // Applied to a copy of the record taken before the event, so any field it leaves alone must
    // come through unchanged.
    Change change;
    std::string line;
  };
  const std::string walk_off = "You just walk off leaving them behind.";
  // Keys 1 to 8 are wishes, and any other key tried here, Enter included, ends in the same
  // walk-off. Key 6 has two rows because its result depends on whether the player already has a
  // horse.
  const Row rows[] = {
      {'1', 0, [](auto& p) { p.charm += 1; },
       "You decide to leave before he is too turned on by you."},
      {'2', 0, [](auto& p) { p.children += 1; }, "that he's your child so you take home."},
      {'3', 0, [](auto& p) { p.gold += 1000; },
       "Your wallet seems to get larger as you walk away."},
      {'4', 0, [](auto& p) { p.attack += 10; }, "Your muscles seems to grow all at once."},
      // The maximum grows; the hit points themselves stay.
      {'5', 0, [](auto& p) { p.max_hit_points += 2; }, "You get stronger as you walk away."},
      {'6', 0, [](auto& p) { p.horse = 1; }, "All of a sudden a horse's nose nudges your back and"},
      {'6', 1, [](auto&) {}, "You seem to have forgotten that you have a horse."},
      {'7', 0, [](auto& p) { p.defense += 10; }, "You feel stronger now."},
      {'8', 0, [](auto& p) { p.forest_fights += 10; },
       "The well has given you the courage to search the forest some more."},
      {'9', 0, [](auto&) {}, walk_off},
      {'0', 0, [](auto&) {}, walk_off},
      {'a', 0, [](auto&) {}, walk_off},
      {'\r', 0, [](auto&) {}, walk_off},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("key ") + (row.key == '\r' ? "Enter" : std::string(1, row.key)));
    // Set before the copy below is taken, because the record is not reset between rows: the horse
    // won in one row would otherwise still be there in the next. The other gains simply add up.
    player().horse = row.horse;
    igm::PlayerRecord expected = player();
    row.change(expected);
    mark();
    // A text that no single keystroke could produce, so an event that stored its answer here would
    // show.
    visit().key = "menu key";
    ASSERT_TRUE(run_event(15, std::string("\r") + row.key + "\r"));
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    EXPECT_THAT(shown(), HasSubstr("Enter your choice [1-8]:"));
    EXPECT_THAT(shown(), HasSubstr(row.line));
    // The answer is not the menus' key: the interrupted menu acts on its own.
    EXPECT_EQ(visit().key, "menu key");
  }
}

TEST_F(EventChoice, TripReturnsToTheBarOnAnyKeyButL) {
  for (std::string key : {"\r", "r", "x"}) {
    const std::string before = bytes_of(player());
    mark();
    // Event 21 here and event 30 in the next test both lead to the trip.
    ASSERT_TRUE(run_event(21, "\r" + key + "\r"));
    EXPECT_THAT(shown(), HasSubstr("You head back inside."));
    EXPECT_EQ(bytes_of(player()), before);
  }
}

TEST_F(EventChoice, TripLookingAroundFindsByTheDraw) {
  struct Find {
    int32_t lowest;  // of the draw 1-50
    std::string text;
    Change change;
  };
  // The order matters to the search below: highest bound first, and a last bound of 1, which every
  // draw meets.
  const Find finds[] = {
      {41, "a pouch with 5 gems in it!", [](auto& p) { p.gems += 5; }},
      {31, "a child!", [](auto& p) { p.children += 1; }},
      {21, "1000 gold.", [](auto& p) { p.gold += 1000; }},
      {11, "100 more strength!", [](auto& p) { p.attack += 100; }},
      {1, "50 more defense!", [](auto& p) { p.defense += 50; }},
  };
  // Both sides of every bound, and the ends.
  for (const int32_t draw : {1, 10, 11, 20, 21, 30, 31, 40, 41, 50}) {
    igm::PlayerRecord expected = player();
    mark();
    chance.script({draw});
    ASSERT_TRUE(run_event(30, "\rl\r"));
    // The find takes a single draw, from 1 to 50. This holds on all ten passes, so script() also
    // has to start the list of asked ranges afresh.
    EXPECT_EQ(chance.asked, (std::vector<testing_support::Range>{{1, 50}}));
    // The search steps down to the first find whose bound the draw reaches. A draw of 20 passes
    // over 41, 31 and 21 and stops at 11, the strength; 21 stops one find earlier, at the gold.
    // There is no check for the end of the table, as the bound of 1 stops every draw.
    const Find* find = &finds[0];
    while (draw < find->lowest) ++find;
    SCOPED_TRACE("draw " + std::to_string(draw));
    find->change(expected);
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    // The sentence's own full stop, then three dots one a second, then the find.
    EXPECT_THAT(shown(), HasSubstr("You look around you and find...." + find->text));
  }
}

TEST_F(EventChoice, BackRoomForAMaleOrAFemalePlayer) {
  player().name = igm::fixed("  Grim", 20);  // leading blanks leave the news, trailing stay
  // The name field is 20 wide. "  Grim" fills 6 of it and leaves 14 trailing blanks, which stay in
  // the news once the two leading ones are dropped.
  const std::string lucky = "`5Grim" + std::string(14, ' ') + "`5 got lucky at the Velvet Moth!";
  for (bool female : {false, true}) {
    SCOPED_TRACE(female ? "female" : "male");
    // The pronoun in the question and in the answer is that of the stranger, so it is the opposite
    // of the player's sex.
    player().sex = female ? 5 : 0;
    igm::PlayerRecord expected = player();
    expected.charm = static_cast<int16_t>(expected.charm + 10);
    expected.lays = static_cast<int16_t>(expected.lays + 1);
    mark();
    ASSERT_TRUE(run_event(35, "\ry\r"));
    EXPECT_EQ(bytes_of(player()), bytes_of(expected));
    const std::string seen = shown();
    EXPECT_THAT(seen, HasSubstr(female ? "Go with him [y/N]?" : "Go with her [y/N]?"));
    EXPECT_THAT(seen, HasSubstr(female ? "you went with him." : "you went with her."));
    EXPECT_THAT(seen, HasSubstr("(+1 lays, +10 Charm)"));
    EXPECT_EQ(news(), news_entry_text(lucky));
  }
}

TEST_F(EventChoice, BackRoomRefusedChangesNothing) {
  // Only a yes accepts. Enter takes the default, the capital N of the prompt, and an unrelated key
  // such as q also counts as a refusal.
  for (std::string key : {"n", "\r", "q"}) {
    const std::string before = bytes_of(player());
    mark();
    ASSERT_TRUE(run_event(40, "\r" + key + "\r"));
    EXPECT_THAT(shown(), HasSubstr("You tell her to scram and she runs off."));
    EXPECT_EQ(bytes_of(player()), before);
    EXPECT_EQ(news(), "");
  }
}

TEST_F(EventChoice, BackRoomInCleanModeAsksNothing) {
  door().settings.clean_mode = true;
  igm::PlayerRecord expected = player();
  // Clean mode gives 1 charm where the accepted offer gives 10, and it adds no lays.
  expected.charm = static_cast<int16_t>(expected.charm + 1);
  // Only the two pauses: a question would take the second Enter and leave
  // the closing pause waiting until the time-out ends the run.
  ASSERT_TRUE(run_event(31, "\r\r"));
  // An empty script together with a true result means that exactly two keys were read: fewer would
  // leave one behind, and more would have ended in the time-out.
  EXPECT_TRUE(h.console.script.empty());
  EXPECT_EQ(bytes_of(player()), bytes_of(expected));
  EXPECT_THAT(shown(), HasSubstr("You find new love for life! (+1 charm)"));
  EXPECT_THAT(shown(), Not(HasSubstr("[y/N]")));
  EXPECT_EQ(news(), "");
}

TEST_F(EventChoice, MugRaisesHitPointsPastTheMaximum) {
  // Starting at the maximum makes the 5 points go past it, so a cap at max_hit_points would fail
  // the comparison.
  player().hit_points = player().max_hit_points;
  igm::PlayerRecord expected = player();
  expected.hit_points = static_cast<int16_t>(expected.hit_points + 5);
  ASSERT_TRUE(run_event(81, "\rY\r"));
  EXPECT_EQ(bytes_of(player()), bytes_of(expected));
  EXPECT_THAT(shown(), HasSubstr("(+5 hit points)"));

  // Taken after the drink, so the refusal is measured against the raised hit points.
  const std::string before = bytes_of(player());
  mark();
  ASSERT_TRUE(run_event(90, "\rn\r"));
  EXPECT_EQ(bytes_of(player()), before);
  EXPECT_THAT(shown(), HasSubstr("You leave it alone and you walk off."));
}

}  // namespace
}  // namespace events_testing

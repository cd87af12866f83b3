// The bathroom: its screen, the day's one use and the event that can take
// it, reading the wall and adding to it, and the wall's files when they
// are short, missing or cannot be written.
#include "vmoth/bathroom/bathroom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "igm/dosfs.h"
#include "igm/output.h"
#include "tests/support/text_rows.h"
#include "tests/support/visit_fixture.h"
#include "tests/vmoth/event_plan.h"
#include "vmoth/bathroom/wall.h"

namespace {

using testing_support::repeated;
using testing_support::rows_of;
using testing_support::split_crlf;

using ::testing::HasSubstr;
using ::testing::Not;

// Four pieces of 3 + 13 + 3 = 19 characters make a rule 76 columns wide. It is compared as a whole
// row above and below the wall's lines.
const std::string kRule = [] {
  std::string rule;
  for (int k = 0; k < 4; ++k) rule += "░▒▓" + repeated("█", 13) + "▓▒░";
  return rule;
}();

class Bathroom : public testing_support::VisitFixture {
 protected:
  // The base goes first because it sets up the game directory the wall is read from. The copy
  // taken here is what later checks compare with to show the file was left alone, byte for byte.
  void SetUp() override {
    VisitFixture::SetUp();
    wall_before = h.install.read("VMOTH/VMOTHB.DAT");
  }

  // Runs the bathroom with the keys: the door's exit status, or -1 when it
  // returned to the main bar.
  int visit_bathroom(const std::string& keys) {
    // All keys are queued before the run, so a string must hold each Enter and the key that
    // finally leaves.
    press(keys);
    return h.run(door(), [&] { vmoth::bathroom(visit()); });
  }

  // Reads the file anew on each call, so it gives the wall as it is on disk now and not as it was
  // at the start.
  std::vector<std::string> wall() const { return split_crlf(h.install.read("VMOTH/VMOTHB.DAT")); }

  // The last frame that showed `text`.
  std::string frame_with(const std::string& text) const {
    // Searched from the newest frame back, because the bathroom draws its own screen again after
    // the wall. With no match the result is an empty string.
    for (auto f = h.console.frames.rbegin(); f != h.console.frames.rend(); ++f) {
      if (f->find(text) != std::string::npos) return *f;
    }
    return {};
  }

  std::string wall_before;
};

TEST_F(Bathroom, ScreenLineByLineWithItsColours) {
  ASSERT_EQ(visit_bathroom("L"), -1);
  // These rows count from 0, while cell() below counts rows and columns from 1.
  const std::vector<std::string> rows = rows_of(door().screen.text());
  const std::vector<std::string> expected = {
      repeated("▄", 78),
      "█" + std::string(27, ' ') + "The Velvet Moth Bathroom" + std::string(25, ' ') + "█",
      "█" + repeated("▀", 76) + "█",
      "█ You walk off to the bathroom and you walk in, hoping no one is in there.   █",
      "█ As soon as you walk in, you notice the horible smell.                      █",
      repeated("▀", 78),
      "",
      "                      (G) Go to the bathroom",
      "                      (R) Read writting on wall",
      "                      (L) Leave the bathroom",
      "",
      "Enter exits bathroom",
      "What are you gonna do?",
  };
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(rows[k], expected[k]) << "row " << k + 1;
  struct Cell {
    int row, column, colour;
  };
  // One cell from each differently coloured part. In row 8 the bracket at column 23 is 10, the G
  // is 13, the closing bracket is 10 again and the text from column 27 is 2.
  for (const Cell& c :
       {Cell{1, 1, 5}, Cell{2, 29, 13}, Cell{4, 3, 2}, Cell{5, 78, 5}, Cell{8, 23, 10},
        Cell{8, 24, 13}, Cell{8, 25, 10}, Cell{8, 27, 2}, Cell{12, 1, 2}, Cell{13, 1, 10}}) {
    EXPECT_EQ(door().screen.cell(c.row, c.column).attr, c.colour)
        << "row " << c.row << " column " << c.column;
  }
}

TEST_F(Bathroom, EveryKeyButGAndRLeaves) {
  for (const char* key : {"L", "l", "\r", "x", " "}) {
    SCOPED_TRACE(std::string("key '") + key + "'");
    ASSERT_EQ(visit_bathroom(key), -1);
  }
  // Five visits without sitting down must leave the day's use free and the wall as it was.
  EXPECT_EQ(visit().daily.bathroom_today, 0);
  EXPECT_EQ(h.install.read("VMOTH/VMOTHB.DAT"), wall_before);
}

// The first g gives the points and the second is refused, each followed by one Enter. The gain
// ignores the maximum, 45 becoming 50, but stops at the end of the 16-bit field: 32766 + 5 is held
// at 32767.
TEST_F(Bathroom, OnceADayFiveHitPointsPastTheMaximumUpToTheFieldsEnd) {
  struct Row {
    int16_t before, after;
  };
  for (const Row& r : {Row{38, 43}, Row{45, 50}, Row{32766, 32767}}) {
    SCOPED_TRACE("hit points " + std::to_string(r.before));
    // Each row runs the door again on the same day, so the use spent by the row before has to be
    // given back.
    visit().daily.bathroom_today = 0;
    player().hit_points = r.before;
    mark();
    ASSERT_EQ(visit_bathroom("g\rG\rL"), -1);
    EXPECT_EQ(player().hit_points, r.after);
    EXPECT_EQ(visit().daily.bathroom_today, 1);
    const std::string seen = shown();
    EXPECT_THAT(seen, HasSubstr("You sit down and you let loose what you have been holding in for "
                                "days....\nYou feel very relieved......\n(5 hitpoints have been "
                                "restored.)\nPress enter to continue...."));
    EXPECT_THAT(seen, HasSubstr("You really don't have the urge right now.....\n"
                                "Press enter to continue...."));
  }
}

// Runs the same visit with a draw on each side of the event's bound. The parameter holds the
// test's name, the first draw and whether an event must follow.
class BathroomEvents : public Bathroom,
                       public ::testing::WithParamInterface<testing_support::EventDraw> {};

// An event before the player sits down uses up the day's visit, and the
// hit points are not given.
TEST_P(BathroomEvents, ChanceThirtyBeforeSittingDown) {
  const testing_support::EventDraw& e = GetParam();
  visit().daily.event_allowance = 1;
  // Well below the maximum, so 25 can only come from the five points and 20 means they were
  // withheld.
  player().hit_points = 20;
  const int16_t charm = player().charm;
  // With an event the second value is 71, which brings the mint and its one charm. Without one
  // that value goes unused by the outcome checked below.
  testing_support::plan_event_check(chance, e.first_draw, e.event ? 71 : 0);
  // The event asks for two Enters, the ordinary visit for the one after its relief text.
  press(e.event ? "\r\r" : "\r");
  // Calls the use directly instead of going through the bathroom's menu, so neither a G nor a
  // closing L is among the keys.
  ASSERT_EQ(h.run(door(), [&] { vmoth::use_bathroom(visit()); }), -1);
  EXPECT_EQ(visit().daily.bathroom_today, 1);
  EXPECT_EQ(player().hit_points, e.event ? 20 : 25);
  EXPECT_EQ(player().charm, charm + (e.event ? 1 : 0));  // the mint
  const std::string seen = shown();
  EXPECT_EQ(seen.find("You are about to sit down when...") != std::string::npos, e.event);
  // Exactly one of the two texts may appear: the event's opening or the relief.
  EXPECT_EQ(seen.find("You feel very relieved") != std::string::npos, !e.event);
}

// Neighbouring draws pin the bound: 305 is the last that brings an event and 306 the first that
// does not.
INSTANTIATE_TEST_SUITE_P(
    Bathroom, BathroomEvents,
    ::testing::Values(testing_support::EventDraw{"draw_305_is_an_event", 305, true},
                      testing_support::EventDraw{"draw_306_is_none", 306, false}),
    [](const ::testing::TestParamInfo<testing_support::EventDraw>& p) { return p.param.name; });

// Row 0 is the heading, rows 2 to 19 are the wall's 18 lines between two rules, and row 21 is the
// question. An entry takes two lines, author then text, so the third author stands at row 6.
TEST_F(Bathroom, TheWallIsShownTranslatedBetweenItsRules) {
  ASSERT_EQ(visit_bathroom("RCL"), -1);
  // The wall has been replaced by the bathroom's menu when the run ends, so it has to be looked up
  // among the earlier frames.
  const std::string frame = frame_with("The Velvet Moth Bar Bathroom Wall");
  const std::vector<std::string> rows = rows_of(frame);
  EXPECT_EQ(rows[0], "The Velvet Moth Bar Bathroom Wall");
  EXPECT_EQ(rows[1], kRule);
  EXPECT_EQ(rows[2], "  Old Tom:");
  EXPECT_EQ(rows[3], "  I came in for one drink last spring. It is autumn now. Send soup.");
  EXPECT_EQ(rows[6], "  Brightwater:");
  EXPECT_EQ(rows[19], "  If you can read this, the mist has not got you yet. Tip the cook.");
  EXPECT_EQ(rows[20], kRule);
  EXPECT_EQ(rows[21], "(A)dd a line or (C)ontinue [C]:");
  EXPECT_EQ(h.install.read("VMOTH/VMOTHB.DAT"), wall_before);
}

TEST_F(Bathroom, TheWallsColoursAreThoseOfItsCodes) {
  // Shows the wall without the menu around it, so it is still on the screen for its cells to be
  // read. The clear puts its heading on row 1.
  ASSERT_EQ(h.run(door(),
                  [&] {
                    igm::clear_screen(door());
                    vmoth::show_wall(visit());
                  }),
            -1);
  struct Cell {
    int row, column, colour;
  };
  // The rule in 10; each line in 3 until its codes: the author's name in
  // 15 (or its own code), the text in 2 (or its own).
  for (const Cell& c : {Cell{1, 1, 13}, Cell{2, 1, 10}, Cell{3, 1, 3}, Cell{3, 3, 15},
                        Cell{4, 3, 2}, Cell{6, 26, 11}, Cell{7, 3, 13}, Cell{21, 76, 10}}) {
    EXPECT_EQ(door().screen.cell(c.row, c.column).attr, c.colour)
        << "row " << c.row << " column " << c.column;
  }
}

// What a caller typed shows to every later reader as typed, in the wall's
// colour or the caller's own whole code, and leaves the lines around it as
// they were.
TEST_F(Bathroom, ATypedTextShowsAsTyped) {
  struct Row {
    const char* name;
    std::string typed;
    std::string shown;
    // Colour expected at the first typed character, or -1 when the row shows no text to look at.
    int colour;
  };
  // A backtick that starts no whole code disappears, and so do bars, so that a|4|b reads as a4b
  // and changes no colour. Only a complete backtick code works as one: `4red shows as red in
  // colour 4.
  const Row rows[] = {
      {"a_trailing_backtick", "hi`", "  hi", 2},   {"a_backtick_before_blanks", "hi` ", "  hi", 2},
      {"a_lone_pipe", "a|b", "  ab", 2},           {"a_pipe_code", "a|4|b", "  a4b", 2},
      {"a_code_of_the_wrong_length", "`", "", -1}, {"a_whole_code", "`4red", "  red", 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> lines = wall();
    // Builds the line as an addition does, two blanks and code 2 before the filtered text, and
    // puts it last on the wall, directly above the closing rule.
    lines.back() = "  `2" + vmoth::wall_text(r.typed);
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    h.install.write("VMOTH/VMOTHB.DAT", file);
    ASSERT_EQ(h.run(door(),
                    [&] {
                      igm::clear_screen(door());
                      vmoth::show_wall(visit());
                    }),
              -1);
    const std::vector<std::string> rows_shown = rows_of(door().screen.text());
    // The last of the 18 lines is index 19 here but screen row 20 for cell() below.
    EXPECT_EQ(rows_shown[19], r.shown);
    EXPECT_EQ(rows_shown[20], kRule);
    if (r.colour >= 0) {
      EXPECT_EQ(door().screen.cell(20, 3).attr, r.colour) << "the text's colour";
    }
    // The rule follows the typed line directly, so a colour chosen there, such as 4, would show
    // here if it carried on.
    EXPECT_EQ(door().screen.cell(21, 1).attr, 10) << "the rule's colour";
  }
}

// One answer to the wall's question and what the file must hold afterwards.
struct Addition {
  const char* name;
  const char* answer;   // at "Add a line or Continue"
  std::string text;     // typed, then Enter
  std::string written;  // the new text line, or "" when the wall stays
};

// GoogleTest finds this by argument type and prints the row's name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const Addition& a, std::ostream* os) { *os << a.name; }

class Additions : public Bathroom, public ::testing::WithParamInterface<Addition> {};

TEST_P(Additions, PushTheOldestEntryOff) {
  const Addition& a = GetParam();
  // A name with colour codes inside shows that they reach the wall unchanged, while the padding to
  // 20 characters must not appear before the colon.
  player().name = igm::fixed("`#Grim`0wald", 20);
  const std::vector<std::string> before = wall();
  // Has to stop the test when it fails, because the expected wall is built by skipping the first
  // two lines.
  ASSERT_EQ(before.size(), 18u);
  std::string keys = "R" + std::string(a.answer);
  // The text is asked for only after an A. Sent after another answer, its letters would be taken
  // as keys of the bathroom's menu.
  if (igm::upper(a.answer) == "A") keys += a.text + "\r";
  ASSERT_EQ(visit_bathroom(keys + "L"), -1);

  if (a.written.empty()) {
    EXPECT_EQ(h.install.read("VMOTH/VMOTHB.DAT"), wall_before);
    return;
  }
  // The oldest author and text leave at the top and the new pair joins at the bottom, so the wall
  // stays at 18 - 2 + 2 = 18 lines.
  std::vector<std::string> expected(before.begin() + 2, before.end());
  expected.push_back("  `%`#Grim`0wald:");
  expected.push_back(a.written);
  EXPECT_EQ(wall(), expected);
  EXPECT_TRUE(h.install.read("VMOTH/VMOTHB.DAT").ends_with("\r\n"));
  EXPECT_FALSE(h.install.exists("VMOTH/VMOTHBT.1"));
}

// Ends with a colour code, which counts as two of the 70 characters. It is a string_view so that
// its length can be checked at compile time; the std::string copy below is the one that can be
// joined with +.
constexpr std::string_view k70Text =
    "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 `!wow";
// An edit that changed the length would quietly move the rows below off the limit they are meant
// to test.
static_assert(k70Text.size() == 70);
const std::string k70(k70Text);

// A single blank aborts like an empty text, yet two blanks are written as they are. Of the text
// followed by xyz only the first 70 characters stay.
INSTANTIATE_TEST_SUITE_P(
    Bathroom, Additions,
    ::testing::Values(Addition{"seventy_characters_whole", "A", k70, "  `2" + k70},
                      Addition{"the_seventy_first_dropped", "a", k70 + "xyz", "  `2" + k70},
                      Addition{"two_blanks_are_written", "A", "  ", "  `2  "},
                      Addition{"a_trailing_backtick_is_left_out", "A", "hi`", "  `2hi"},
                      Addition{"a_backtick_before_blanks_is_left_out", "A", "hi`  ", "  `2hi  "},
                      Addition{"a_lone_backtick_adds_nothing", "A", "`", ""},
                      Addition{"a_single_blank_aborts", "A", " ", ""},
                      Addition{"an_empty_text_aborts", "A", "", ""},
                      Addition{"continue_adds_nothing", "C", "", ""},
                      Addition{"enter_adds_nothing", "\r", "", ""},
                      Addition{"any_other_key_adds_nothing", "x", "", ""}),
    [](const ::testing::TestParamInfo<Addition>& p) { return p.param.name; });

struct DamagedWall {
  const char* name;
  std::string file;
  std::vector<std::string> read;  // the 18 lines as read
};

void PrintTo(const DamagedWall& w, std::ostream* os) { *os << w.name; }

class DamagedWalls : public Bathroom, public ::testing::WithParamInterface<DamagedWall> {};

// resize fills up with empty strings, which is how missing lines are expected to read.
std::vector<std::string> padded(std::vector<std::string> lines) {
  lines.resize(18);
  return lines;
}

// Missing lines read as empty entries, are shown, and are written back as
// a whole wall of 18 lines with the next addition; the visit goes on.
TEST_P(DamagedWalls, ReadAsEmptyEntriesAndMadeWholeByTheNextAddition) {
  const DamagedWall& w = GetParam();
  h.install.write("VMOTH/VMOTHB.DAT", w.file);
  ASSERT_EQ(visit_bathroom("RAhello\rL"), -1);
  const std::vector<std::string> rows = rows_of(frame_with("The Velvet Moth Bar Bathroom Wall"));
  // The lower rule is found at its usual row only if all 18 lines were drawn, the empty ones too.
  EXPECT_EQ(rows[20], kRule) << "the 18 lines of the wall, some empty";
  // The two oldest lines go even when the file was short. With five lines, three are left, then 13
  // empty ones, then the new pair, which makes 18 again.
  std::vector<std::string> expected(w.read.begin() + 2, w.read.end());
  expected.push_back("  `%Grimwald:");
  expected.push_back("  `2hello");
  EXPECT_EQ(wall(), expected);
}

// Ctrl-Z at the end counts as the end of the file and not as a line. Of twenty lines the first 18
// are read, so the last two are gone after the next addition.
INSTANTIATE_TEST_SUITE_P(
    Bathroom, DamagedWalls,
    ::testing::Values(
        DamagedWall{"empty", "", padded({})},
        DamagedWall{"five_lines", "  `%A:\r\n  `2one\r\n  `%B:\r\n  `2two\r\n  `%C:\r\n",
                    padded({"  `%A:", "  `2one", "  `%B:", "  `2two", "  `%C:"})},
        DamagedWall{"last_line_unended", "  `%A:\r\n  `2one", padded({"  `%A:", "  `2one"})},
        DamagedWall{"ctrl_z_at_the_end", "  `%A:\r\n  `2one\r\n\x1a",
                    padded({"  `%A:", "  `2one"})},
        DamagedWall{"twenty_lines",
                    [] {
                      std::string f;
                      for (int k = 1; k <= 20; ++k) f += "line " + std::to_string(k) + "\r\n";
                      return f;
                    }(),
                    [] {
                      std::vector<std::string> l;
                      for (int k = 1; k <= 18; ++k) l.push_back("line " + std::to_string(k));
                      return l;
                    }()}),
    [](const ::testing::TestParamInfo<DamagedWall>& p) { return p.param.name; });

TEST_F(Bathroom, AMissingWallIsWaitedForAndThenStopsTheRun) {
  ASSERT_EQ(std::remove((h.install.game_dir + "/VMOTHB.DAT").c_str()), 0);
  // Counted before the run, so the comparison below covers only the waits this missing file
  // causes.
  const size_t sleeps_before = h.clock.sleeps.size();
  EXPECT_EQ(visit_bathroom("R"), igm::kExitFatal);
  const std::vector<int> waits(h.clock.sleeps.begin() + static_cast<long>(sleeps_before),
                               h.clock.sleeps.end());
  EXPECT_EQ(waits, std::vector<int>(7, 1000)) << "six waits, then the stop's own second";
  EXPECT_THAT(h.install.read("VMOTH/ZOZORI.ERR"), HasSubstr("File access error #53 (VMOTHB.DAT) "));
  EXPECT_FALSE(h.install.exists("VMOTH/VMOTHB.DAT")) << "the game never creates the wall";
}

TEST_F(Bathroom, TheNewWallTakesTheOldOnesNameByRename) {
  ASSERT_EQ(visit_bathroom("RAhi\rL"), -1);
  // The game directory is the current one: names are as the game gives them.
  const std::string wall_file = "VMOTHB.DAT";
  // The new wall is written under a name made for this process from VMOTHBT.1, and the test asks
  // the same function for it rather than spelling it out.
  const std::string temp = "./" + igm::process_temp_name(h.fs, "VMOTHBT.1");
  bool renamed = false, temp_written = false;
  // Goes through the recorded file calls: the temporary file must be written and the wall's name
  // must be given by a rename. At no point may the wall itself be unlinked, as readers would then
  // find none.
  for (const std::string& call : h.fs.calls) {
    EXPECT_NE(call, "unlink " + wall_file) << "the wall is never deleted";
    renamed = renamed || call == "rename " + wall_file;
    temp_written = temp_written || call == "write " + temp;
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(temp_written);
  // Matched by prefix, so a leftover under a process's own temporary name is noticed too.
  EXPECT_TRUE(h.install.names_starting("VMOTH", "VMOTHBT.1").empty());
  EXPECT_EQ(wall().back(), "  `2hi");
}

TEST_F(Bathroom, AWallThatCannotBeWrittenStaysWhole) {
  // The rule is asked about each file call; a negative errno makes the call fail and 0 lets it
  // through. Here only writes to the temporary file fail, as on a full disk.
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    return call == "write" && path.find("VMOTHBT.1") != std::string::npos ? -ENOSPC : 0;
  };
  EXPECT_EQ(visit_bathroom("RAhi\rL"), igm::kExitFatal);
  // The message names the wall although the write that failed was to the temporary file.
  EXPECT_THAT(h.install.read("VMOTH/ZOZORI.ERR"), HasSubstr("File access error #75 (VMOTHB.DAT) "));
  // Nothing had touched the old wall when the write failed, since the rename comes after it. The
  // half-written temporary file must be gone as well.
  EXPECT_EQ(h.install.read("VMOTH/VMOTHB.DAT"), wall_before);
  EXPECT_TRUE(h.install.names_starting("VMOTH", "VMOTHBT.1").empty());
}

}  // namespace

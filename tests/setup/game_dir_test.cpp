// The game's directory through the real vmoth-setup: init lays out only
// what is missing and leaves the live files alone; players lists the daily
// records; forget and reset change what they say and refuse what is
// unclear, changing nothing then.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/setup/run_program.h"
#include "tests/support/sample_tree.h"
#include "tests/support/text_rows.h"
#include "vmoth/daily.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Ran;

// Builds a record of 21 CRLF-ended lines: the heading, the name, the date, 17 figures and the
// horses. The name goes in as given, with any blanks around it.
std::string daily_record(const std::string& name, const std::string& date, int horses) {
  std::string r = "+NEW USER+\r\n" + name + "\r\n" + date + "\r\n";
  // The fifteenth figure is 7 and the rest are 0, so a listing that read the wrong line would show
  // it. It appears under PFights.
  for (int k = 0; k < 17; ++k) r += (k == 14 ? " 7 " : " 0 ") + std::string("\r\n");
  return r + " " + std::to_string(horses) + " \r\n";
}

// Gives each test its own sample installation and its own directory of the game's files, and runs
// vmoth-setup on them.
class GameDir : public ::testing::Test {
 protected:
  GameDir() {
    // share/vmoth as cmake --install lays it out.
    fs::create_directory(share);
    for (const auto& e : fs::directory_iterator(std::string(VMOTH_SOURCE_DIR) + "/data/game"))
      fs::copy_file(e.path(), share + "/" + e.path().filename().string());
    // ZOZORI.DAT comes from a different source directory than the other files, so it is copied
    // separately.
    fs::copy_file(std::string(VMOTH_SOURCE_DIR) + "/data/dist/ZOZORI.DAT", share + "/ZOZORI.DAT");
  }

  Ran setup(std::vector<std::string> args) {
    args.insert(args.begin(), VMOTH_SETUP_BINARY);
    return testing_support::run_program(
        args, testing_support::plain_environment({"ZOZORI_DRIVE_C=" + tree.root}), tree.root);
  }

  testing_support::SampleTree tree{VMOTH_SOURCE_DIR, "vmoth-gamedir"};
  // Must stay below tree: members are initialised in the order they are declared, and this one
  // uses tree.root. Both are ready before the constructor's body runs.
  const std::string share = tree.root + "/share";
};

// Covers two uses of init: on a live directory, where only gaps are filled, and on an empty one,
// where everything is copied.
TEST_F(GameDir, InitCopiesOnlyWhatIsMissing) {
  // A live installation: its own wall and configuration, a display file
  // the sysop made over in lower case, one gone.
  tree.write("VMOTH/VMOTHB.DAT", "live wall\r\n");
  tree.write("VMOTH/ZOZORI.DAT", "C:\\LORD\\\r\nC:\\LORD\\\r\nThe Inn\r\n\r\n\r\n\r\n");
  tree.remove("VMOTH/CABIN.BBS");
  tree.write("VMOTH/cabin.clr", "mine");
  // With the upper-case file gone, only cabin.clr is left to satisfy init, so the "kept" line
  // below proves that names are matched without regard to case.
  tree.remove("VMOTH/CABIN.CLR");
  tree.remove("VMOTH/BOOK.BBS");
  const Ran ran = setup({"init", "C:\\VMOTH", "--from", share});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("  copied BOOK.BBS\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("  copied CABIN.BBS\n"), std::string::npos);
  // The report uses the name from the share directory, although the file on disk is cabin.clr.
  EXPECT_NE(ran.out.find("  kept   CABIN.CLR (it is there)\n"), std::string::npos);
  EXPECT_NE(ran.out.find("  kept   VMOTHB.DAT (it is there)\n"), std::string::npos);
  // ZOZORI.DAT was kept, so there is nothing to fill in and the hint is left out.
  EXPECT_EQ(ran.out.find("Fill in ZOZORI.DAT"), std::string::npos);
  EXPECT_EQ(tree.read("VMOTH/VMOTHB.DAT"), "live wall\r\n");
  EXPECT_EQ(tree.read("VMOTH/ZOZORI.DAT"), "C:\\LORD\\\r\nC:\\LORD\\\r\nThe Inn\r\n\r\n\r\n\r\n");
  EXPECT_EQ(tree.read("VMOTH/cabin.clr"), "mine");
  // A second copy under the other spelling would leave two files for one name.
  EXPECT_FALSE(tree.exists("VMOTH/CABIN.CLR"));
  EXPECT_EQ(tree.read("VMOTH/BOOK.BBS"), tree.read("share/BOOK.BBS"));

  // A new directory gets everything, and is told to fill in ZOZORI.DAT.
  fs::create_directory(tree.path("NEW"));
  // The directory is given as a Unix path this time; init takes this form as well as the C: one.
  const Ran fresh = setup({"init", tree.path("NEW"), "--from", share});
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_TRUE(
      fresh.out.ends_with("Fill in ZOZORI.DAT's first three lines (see the notes in it).\n"));
  // Going through the share directory itself means that a file added there later is compared too.
  for (const auto& e : fs::directory_iterator(share)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(tree.read("NEW/" + name), tree.read("share/" + name)) << name;
  }
  EXPECT_TRUE(tree.names_starting("NEW", "ZOZORI.DAT.new").empty());
}

TEST_F(GameDir, PlayersAndForget) {
  const std::string bob = daily_record("Bob", "12-24-2026", 1);
  // The blanks around the name test trimming: players lists it without them, and forget finds it
  // by the trimmed name.
  const std::string ann = daily_record("  Ann of the Hills  ", "12-23-2026", 0);
  // The file ends in 0x1A, the DOS end-of-file mark, which must not be taken for a record and must
  // still be there after forget.
  tree.write("VMOTH/VMOTH_PD.DAT", bob + ann + "\x1a");

  const Ran listed = setup({"players", "C:\\VMOTH"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Player            Last day    Fights    Gems  PFights   Charm  Children  Horses\n"
            "Bob               12-24-2026       0       0       7       0       0       1\n"
            "Ann of the Hills  12-23-2026       0       0       7       0       0       0\n");

  struct Refusal {
    const char* name;
    std::vector<std::string> args;
    // The message without the "vmoth-setup: " prefix and the line end, which the loop adds.
    std::string err;
  };
  // Names must match in case, and for a near match the message offers the stored spelling. The
  // cases for a wrong directory expect it to be turned away for want of a ZOZORI.DAT.
  const Refusal refusals[] = {
      {"unknown_player",
       {"forget", "C:\\VMOTH", "Carl"},
       "there is no daily record of \"Carl\" in " + tree.game_dir +
           "/VMOTH_PD.DAT; nothing changed"},
      {"wrong_case",
       {"forget", "C:\\VMOTH", "bob"},
       "there is no daily record of \"bob\" in " + tree.game_dir +
           "/VMOTH_PD.DAT (there is one of \"Bob\"); nothing changed"},
      {"blank_name",
       {"forget", "C:\\VMOTH", "  "},
       "USER is empty: name the player as the daily file has it"},
      {"not_a_game_directory",
       {"forget", "C:\\LORD", "Bob"},
       tree.lord_dir + " holds no ZOZORI.DAT: is it the game's directory?"},
      {"reset_not_a_game_directory",
       {"reset", "C:\\LORD", "--from", share},
       tree.lord_dir + " holds no ZOZORI.DAT: is it the game's directory?"},
      {"init_without_the_directory",
       {"init", tree.root + "/NONE", "--from", share},
       "GAME_DIR " + tree.root + "/NONE is not a directory; make it first (mkdir -p)"},
      {"reset_without_the_games_files",
       {"reset", "C:\\VMOTH", "--from", tree.lord_dir},
       "there is no VMOTHB.DAT in " + tree.lord_dir +
           " to start the wall from; name the game's files with --from"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    const Ran ran = setup(r.args);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "vmoth-setup: " + r.err + "\n");
    // Compared after each refusal, so a command that changed the file before failing is caught at
    // the case that did it.
    EXPECT_EQ(tree.read("VMOTH/VMOTH_PD.DAT"), bob + ann + "\x1a");
  }

  const Ran forgot = setup({"forget", "C:\\VMOTH", "Ann of the Hills"});
  EXPECT_EQ(forgot.status, 0) << forgot.err;
  EXPECT_EQ(forgot.out,
            "Forgot Ann of the Hills: 1 record removed from " + tree.game_dir + "/VMOTH_PD.DAT.\n");
  // Only Ann's bytes are cut out; Bob's record and the end mark stay exactly as they were.
  EXPECT_EQ(tree.read("VMOTH/VMOTH_PD.DAT"), bob + "\x1a");
}

// Resets three times: with a used daily file and wall, again after new play on the same day, and
// finally without a daily file.
TEST_F(GameDir, ResetStartsBothFreshAndKeepsDatedBackups) {
  const std::string day = daily_record("Bob", "12-24-2026", 1);
  tree.write("VMOTH/VMOTH_PD.DAT", day);
  tree.write("VMOTH/VMOTHB.DAT", "a wall of this game\r\n");
  const Ran ran = setup({"reset", "C:\\VMOTH", "--from", share});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(tree.read("VMOTH/VMOTH_PD.DAT"), "");
  EXPECT_EQ(tree.read("VMOTH/VMOTHB.DAT"), tree.read("share/VMOTHB.DAT"));
  // The backup's name ends in a part that depends on the day, so it is found by its beginning. The
  // final dot keeps the live file itself out of the result.
  const auto daily_backups = tree.names_starting("VMOTH", "VMOTH_PD.DAT.");
  const auto wall_backups = tree.names_starting("VMOTH", "VMOTHB.DAT.");
  ASSERT_EQ(daily_backups.size(), 1u);
  ASSERT_EQ(wall_backups.size(), 1u);
  EXPECT_EQ(tree.read("VMOTH/" + daily_backups[0]), day);
  EXPECT_EQ(tree.read("VMOTH/" + wall_backups[0]), "a wall of this game\r\n");
  EXPECT_EQ(ran.out, "VMOTH_PD.DAT starts fresh; the old one is " + tree.game_dir + "/" +
                         daily_backups[0] + "\nVMOTHB.DAT starts fresh; the old one is " +
                         tree.game_dir + "/" + wall_backups[0] + "\n");

  // The same day again: a second backup beside the first, never over it.
  tree.write("VMOTH/VMOTH_PD.DAT", day + day);
  EXPECT_EQ(setup({"reset", "C:\\VMOTH", "--from", share}).status, 0);
  const auto now = tree.names_starting("VMOTH", "VMOTH_PD.DAT.");
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(tree.read("VMOTH/" + daily_backups[0]), day);
  // The second backup of a day takes the first one's name with ".2" added.
  EXPECT_EQ(tree.read("VMOTH/" + daily_backups[0] + ".2"), day + day);
  // The wall was fresh already: nothing to keep.
  EXPECT_EQ(tree.names_starting("VMOTH", "VMOTHB.DAT.").size(), 1u);
  const Ran listed = setup({"players", "C:\\VMOTH"});
  // An emptied daily file is no error for players, which says that no one has a record yet.
  EXPECT_EQ(listed.out, "No one has a daily record in " + tree.game_dir + "/VMOTH_PD.DAT yet.\n");

  // Without a daily file there is nothing to reset, and none is made: it
  // would be the user's running this, not the BBS's.
  tree.remove("VMOTH/VMOTH_PD.DAT");
  const Ran none = setup({"reset", "C:\\VMOTH", "--from", share});
  EXPECT_EQ(none.status, 0) << none.err;
  // Only the beginning is compared, since the report goes on to the wall. A missing daily file
  // still counts as success.
  EXPECT_TRUE(none.out.starts_with("VMOTH_PD.DAT: there is none yet, nothing to reset\n"))
      << none.out;
  EXPECT_FALSE(tree.exists("VMOTH/VMOTH_PD.DAT"));
}

}  // namespace

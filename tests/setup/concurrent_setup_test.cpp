// vmoth-setup beside other processes, all real: two installs of two games
// into one 3RDPARTY.DAT at the same moment keep both lines; and forget,
// reset and players run while a node saves its day and writes on the wall,
// without an update of either being lost.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>

#include "setup/shell.h"
#include "tests/setup/run_program.h"
#include "tests/support/install.h"
#include "tests/support/node_processes.h"
#include "tests/support/text_rows.h"
#include "vmoth/bathroom/wall.h"
#include "vmoth/daily.h"
#include "vmoth/visit.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Ran;

// Turns a raw wait status into a shell-style code: the exit status after a normal end, or 128 plus
// the signal number, such as 137 for signal 9. A killed process can thus never pass for 0.
int exit_code(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// Runs the real vmoth-setup with drive C: mapped to the given tree; args starts with the command's
// name.
Ran run_setup(const testing_support::SampleTree& tree, std::vector<std::string> args) {
  args.insert(args.begin(), VMOTH_SETUP_BINARY);
  return testing_support::run_program(
      args, testing_support::plain_environment({"ZOZORI_DRIVE_C=" + tree.root}), tree.root);
}

// Each round installs both games at once and then uninstalls both at once. A lost update depends
// on timing, so one round could pass by luck; 20 make that less likely.
TEST(ConcurrentSetup, TwoInstallsAtOnceKeepEveryLine) {
  testing_support::SampleTree tree{VMOTH_SOURCE_DIR, "vmoth-setup-two"};
  // A second copy of the game gives the two processes different directories to register in the
  // same list.
  fs::copy(tree.game_dir, tree.root + "/MOTH2", fs::copy_options::recursive);
  const std::string others = "/opt/lord/igm/bank /N*\r\n`2The `0Bank\r\n";
  const std::string games[] = {"C:\\VMOTH", "C:\\MOTH2"};
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Entries of another game that must survive: ahead of the new lines after the installs, and as
    // the exact content after the uninstalls.
    tree.write("LORD/3RDPARTY.DAT", others);
    for (const char* command : {"install", "uninstall"}) {
      const std::vector<int> statuses =
          testing_support::run_nodes_at_once(2, [&](int n, const std::function<void()>& go) {
            go();
            // Processes are numbered from 1 and the array from 0, hence n - 1.
            std::vector<std::string> args = {command, games[n - 1]};
            if (std::string(command) == "install")
              args.insert(args.end(), {"--vmoth", VMOTH_BINARY});
            return run_setup(tree, args).status;
          });
      ASSERT_EQ(statuses.size(), 2u);
      for (int raw : statuses) EXPECT_EQ(exit_code(raw), 0) << command;
      const std::string list = tree.read("LORD/3RDPARTY.DAT");
      if (std::string(command) == "install") {
        EXPECT_TRUE(list.starts_with(others)) << list;
        for (const char* dir : {"VMOTH", "MOTH2"}) {
          // Either install may write first, so each entry is searched for instead of expected at a
          // fixed place.
          EXPECT_NE(list.find(std::string(" '/CPC:\\") + dir + "' /N*\r\n`#The Velvet Moth"),
                    std::string::npos)
              << dir << ": " << list;
        }
      } else {
        EXPECT_EQ(list, others);
      }
    }
  }
  // After all rounds no temporary copy of the list may be left behind.
  EXPECT_TRUE(tree.names_starting("LORD", "3RDPARTY.TMP").empty());
}

// A node that saves its day and adds to the wall, again and again, until
// the command beside it is done, and a few times more; it writes how many
// times to `count`.
int playing_node(const testing_support::SampleInstall& install, const std::function<void()>& go) {
  // The door and the visit are set up before go(), so that only the saving and writing run beside
  // the other process.
  testing_support::NodeClock clock;
  if (chdir(install.lord_dir.c_str()) != 0) return 2;
  igm::Door door(testing_support::node_platform(install, clock), "/CPC:\\VMOTH /N1");
  door.set_game(vmoth::kGameName, vmoth::kGameVersion);
  door.start_up();
  vmoth::Visit visit(door);
  go();
  int16_t saves = 0;
  // The count of turns starts once the "done" file is seen, and the third such turn still saves
  // before the loop ends. If "done" were there from the outset, saves would end at 3. The cap of
  // 500 ends the loop even if the file never appears.
  for (int after = 0; after < 3 && saves < 500;) {
    if (install.exists("done")) ++after;
    // Loading anew on each turn makes it a full read, change and write of the daily file that the
    // other process is also using.
    vmoth::load_daily_record(visit);
    // The rising number marks each save, so the value found at the end tells whether the last one
    // was kept.
    visit.daily.bank[5] = ++saves;
    vmoth::save_daily_record(visit);
    vmoth::add_to_wall(door, "  `%Node one:", "  `2line " + std::to_string(saves));
  }
  // The nodes are separate processes, so the number reaches the test through a file rather than a
  // variable.
  install.write("count", std::to_string(saves));
  return 0;
}

// A record of 21 lines: the heading, the name, the date and 18 figures.
std::string other_record() {
  std::string r = "+NEW USER+\r\nOther Player\r\n12-24-2026\r\n";
  for (int k = 0; k < 18; ++k) r += " 3 \r\n";
  return r;
}

struct Maintenance {
  const char* name;
  std::vector<std::string> args;  // after GAME_DIR; "{share}" is the game's files
};

class UnderANode : public ::testing::TestWithParam<Maintenance> {};

// Process 1 plays while process 2 runs one maintenance command on the same files. Afterwards the
// node's last save and last wall entry must both be there, and the other player's record must be
// gone or kept as the command demands.
TEST_P(UnderANode, NoUpdateIsLost) {
  const Maintenance& m = GetParam();
  testing_support::SampleInstall install;
  const std::string share = install.root + "/share";
  fs::copy(std::string(VMOTH_SOURCE_DIR) + "/data/game", share);
  install.write("VMOTH/VMOTH_PD.DAT", other_record());
  std::string old_wall;
  // Nine entries of two lines fill the wall with 18 lines, so each entry the node adds has to push
  // an old one out.
  for (int k = 0; k < 9; ++k) old_wall += "  `%Old:\r\n  `2old " + std::to_string(k) + "\r\n";
  install.write("VMOTH/VMOTHB.DAT", old_wall);

  Ran ran;
  const std::vector<int> statuses =
      testing_support::run_nodes_at_once(2, [&](int n, const std::function<void()>& go) {
        if (n == 1) return playing_node(install, go);
        go();
        std::vector<std::string> args = {m.args[0], "C:\\VMOTH"};
        // args[0] is the command, placed before the game's directory; the rest follow, with
        // "{share}" replaced by a path known only at run time.
        for (size_t k = 1; k < m.args.size(); ++k)
          args.push_back(m.args[k] == "{share}" ? share : m.args[k]);
        const Ran r = run_setup(install, args);
        // Written only after the command has ended, so the node's last turns work on the files as
        // the command left them.
        install.write("done", "");
        install.write("setup.out", r.out + r.err);
        return r.status;
      });
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(exit_code(statuses[0]), 0);
  EXPECT_EQ(exit_code(statuses[1]), 0) << install.read("setup.out");
  const int saves = std::stoi(install.read("count"));

  // The node's last save is there, whatever came between.
  const auto records = vmoth::stored_daily_records(install.read("VMOTH/VMOTH_PD.DAT"));
  // forget removes the other player's record and reset removes them all, so only the node's
  // remains, saved again afterwards. players just lists, so both stay.
  const bool other_goes = m.args[0] != "players";
  ASSERT_EQ(records.size(), other_goes ? 1u : 2u) << install.read("VMOTH/VMOTH_PD.DAT");
  // The node's record was added after the one the file began with, so it is the last.
  const vmoth::StoredDaily& node = records.back();
  EXPECT_NE(node.name, "Other Player");
  EXPECT_EQ(node.record.bank[5], saves);
  if (!other_goes) {
    EXPECT_EQ(records[0].name, "Other Player");
  }

  // The wall is whole, and its last entry is the node's last.
  const auto wall = testing_support::split_crlf(install.read("VMOTH/VMOTHB.DAT"));
  ASSERT_EQ(wall.size(), vmoth::kWallLines);
  EXPECT_EQ(wall[17], "  `2line " + std::to_string(saves));
  // Neither the daily file nor the wall may leave its temporary file behind.
  EXPECT_TRUE(install.names_starting("VMOTH", "VMOTH_PD.tmp").empty());
  EXPECT_TRUE(install.names_starting("VMOTH", "VMOTHBT.").empty());

  if (m.args[0] == std::string("reset")) {
    // What the old game had is in the backups, whole.
    const auto daily_backups = install.names_starting("VMOTH", "VMOTH_PD.DAT.");
    const auto wall_backups = install.names_starting("VMOTH", "VMOTHB.DAT.");
    ASSERT_EQ(daily_backups.size(), 1u);
    ASSERT_EQ(wall_backups.size(), 1u);
    const auto old = vmoth::stored_daily_records(install.read("VMOTH/" + daily_backups[0]));
    // Stops the test before old[0] is read from an empty list. Whether the node's record is in the
    // backup depends on timing, so only the other player's is looked for.
    ASSERT_FALSE(old.empty());
    EXPECT_EQ(old[0].name, "Other Player");
    EXPECT_EQ(testing_support::split_crlf(install.read("VMOTH/" + wall_backups[0])).size(),
              vmoth::kWallLines);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, UnderANode,
                         ::testing::Values(Maintenance{"forget", {"forget", "Other Player"}},
                                           Maintenance{"reset", {"reset", "--from", "{share}"}},
                                           Maintenance{"players", {"players"}}),
                         [](const ::testing::TestParamInfo<Maintenance>& param) {
                           return param.param.name;
                         });

}  // namespace

// What `vmoth-setup check` finds on a real directory tree: each thing the
// door needs, taken away or closed to the BBS's user one at a time, is the
// problem reported; a sound installation passes, for root and for a BBS
// user who owns the files. And `install` refuses what `check` finds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "setup/checks.h"
#include "setup/shell.h"
#include "tests/setup/run_program.h"
#include "tests/support/sample_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SampleTree;

// The unprivileged user a BBS runs as here.
constexpr char kBbsUser[] = "nobody";

// Hands over everything below the path, then the path itself, which the recursive iterator does
// not yield. lchown changes a symbolic link rather than its target. A failure is recorded and the
// walk goes on. Giving files to another user needs root.
void give_to_bbs_user(const std::string& path) {
  const setup::Account who = setup::account(std::string(kBbsUser));
  for (const auto& e : fs::recursive_directory_iterator(path)) {
    if (::lchown(e.path().c_str(), who.uid, who.groups[0]) != 0) ADD_FAILURE() << e.path();
  }
  if (::chown(path.c_str(), who.uid, who.groups[0]) != 0) ADD_FAILURE() << path;
}

// The tree as a BBS user's installation: the root open to all, the game
// and LORD the user's own.
void bbs_owned(SampleTree& t) {
  // Mode 0755 lets other users pass through the root to the two directories below it, without
  // which the BBS user could reach neither.
  fs::permissions(t.root, fs::perms(0755));
  give_to_bbs_user(t.game_dir);
  give_to_bbs_user(t.lord_dir);
}

// One case of the table: prepare alters a sample tree, and the check that follows must report the
// given problem, or none.
struct Row {
  const char* name;
  // Null leaves the sample tree as it is.
  std::function<void(SampleTree&)> prepare;
  bool as_bbs_user;     // checked for kBbsUser rather than root
  std::string problem;  // "" for a sound installation; "{root}" is the tree
};

// Googletest builds a new fixture for each row, so what one row breaks in its tree is not seen by
// the next.
class Check : public ::testing::TestWithParam<Row> {
 protected:
  SampleTree tree{VMOTH_SOURCE_DIR, "vmoth-check"};
};

// Puts the tree's real path in place of each "{root}", whose length is the 6. The search starts
// from the beginning each time, so the path must not contain the marker itself.
std::string with_root(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

// Prepares the tree, runs the check for the chosen account and gathers only the findings that are
// problems. A row therefore passes or fails on the problems, while the other findings serve only
// to show that the checks ran.
TEST_P(Check, FindsTheProblemOrPasses) {
  const Row& row = GetParam();
  // The rows for the BBS user change file ownership, so without root they are skipped rather than
  // reported as failures.
  if (row.as_bbs_user && geteuid() != 0) GTEST_SKIP() << "needs root to hand files to a user";
  if (row.prepare) row.prepare(tree);
  igm::Environment env;
  // Maps drive C: to the sample tree, so that C:\VMOTH means {root}/VMOTH.
  env.set("ZOZORI_DRIVE_C", tree.root);
  const setup::Account who =
      setup::account(row.as_bbs_user ? std::optional<std::string>(kBbsUser) : std::nullopt);
  const std::vector<setup::Finding> found =
      setup::check_installation("C:\\VMOTH", std::nullopt, env, who);
  std::string problems;
  for (const setup::Finding& f : found) {
    // The problem and its remedy are joined on one line, which lets a row expect just the problem
    // or, as no_opponents does, both with " | fix: " between them.
    if (f.kind == setup::Finding::kProblem) problems += f.what + " | fix: " + f.fix + "\n";
  }
  if (row.problem.empty()) {
    EXPECT_EQ(problems, "");
    // An empty list of findings would also hold no problems; asking for more than 8 shows that the
    // checks took place.
    EXPECT_GT(found.size(), 8u);
  } else {
    // A substring is enough, so a row can give only the telling part of the message, and further
    // problems beside it do not fail the row.
    EXPECT_NE(problems.find(with_root(row.problem, tree.root)), std::string::npos) << problems;
  }
}

void configure_log(SampleTree& t) {
  t.write("VMOTH/ZOZORI.DAT", "C:\\LORD\\\r\nC:\\LOGS\\\r\nTown Square\r\n\r\n\r\n\r\n");
  fs::create_directory(t.path("LOGS"));
  t.write("LOGS/ZOZORI1.DAT", "");
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Check,
    ::testing::Values(
        Row{"sound", nullptr, false, ""}, Row{"sound_for_the_bbs_user", bbs_owned, true, ""},
        Row{"sound_with_a_log_directory",
            [](SampleTree& tr) {
              configure_log(tr);
              bbs_owned(tr);
              // This step is what makes the row sound: the last row of the table leaves it out and
              // expects the log directory to be reported.
              give_to_bbs_user(tr.path("LOGS"));
            },
            true, ""},
        Row{"unmapped_drive",
            [](SampleTree& tr) {
              // Only C: is mapped in the test's environment, so a LORD path on D: cannot be
              // resolved.
              tr.write("VMOTH/ZOZORI.DAT", "D:\\LORD\\\r\nC:\\\r\nTown Square\r\n\r\n\r\n\r\n");
            },
            false, "ZOZORI.DAT line 1 (D:\\LORD\\) uses drive D:, but ZOZORI_DRIVE_D is not set"},
        Row{"short_configuration",
            [](SampleTree& tr) { tr.write("VMOTH/ZOZORI.DAT", "C:\\LORD\\\r\n"); }, false,
            "ZOZORI.DAT in {root}/VMOTH has 1 lines"},
        Row{"no_opponents", [](SampleTree& tr) { tr.remove("VMOTH/VMOTHF.DAT"); }, false,
            "VMOTHF.DAT is missing from {root}/VMOTH | fix: copy it from share/vmoth: "
            "vmoth-setup init {root}/VMOTH"},
        Row{"no_finds", [](SampleTree& tr) { tr.remove("VMOTH/vmothw.dat"); }, false,
            "vmothw.dat is missing from {root}/VMOTH"},
        Row{"no_wall", [](SampleTree& tr) { tr.remove("VMOTH/VMOTHB.DAT"); }, false,
            "VMOTHB.DAT is missing from {root}/VMOTH"},
        Row{"no_display_file", [](SampleTree& tr) { tr.remove("VMOTH/THEIF.BBS"); }, false,
            "THEIF.BBS is missing from {root}/VMOTH"},
        Row{"no_player_file", [](SampleTree& tr) { tr.remove("LORD/PLAYER.DAT"); }, false,
            "there is no PLAYER.DAT in {root}/LORD"},
        Row{"player_file_of_broken_records",
            [](SampleTree& tr) { tr.write("LORD/PLAYER.DAT", "x"); }, false,
            "{root}/LORD/PLAYER.DAT holds 1 bytes, not whole records of 236"},
        Row{"short_node_file", [](SampleTree& tr) { tr.write("LORD/INFO.2", "1\r\n3\r\n0\r\n"); },
            false, "{root}/LORD/INFO.2 has 3 lines; the door reads 14"},
        Row{"node_without_its_port_file", [](SampleTree& tr) { tr.remove("LORD/NODE3.DAT"); },
            false, "NODE3.DAT is missing from {root}/LORD: the door stops on node 3"},
        Row{"root_closed_to_the_bbs_user",
            [](SampleTree& tr) {
              bbs_owned(tr);
              // Must follow bbs_owned, which sets the root to 0755 and would undo this. With 0700
              // only the owner may enter, so the BBS user is stopped on the way, although the
              // directories below are its own.
              fs::permissions(tr.root, fs::perms(0700));
            },
            true, "nobody may not enter {root} (mode 0700) on the way to the game's directory"},
        Row{"game_directory_not_the_bbs_users",
            [](SampleTree& tr) {
              bbs_owned(tr);
              // Only the directory goes back to root; the files in it stay the BBS user's. Under
              // mode 0755 others may enter and read but not create files, and the door has to.
              if (::chown(tr.game_dir.c_str(), 0, 0) != 0) ADD_FAILURE();
            },
            true,
            "nobody may not write in the game's directory {root}/VMOTH (mode 0755): the door "
            "writes its daily file and the wall there | fix: give it to nobody: sudo chown -R "
            "nobody: {root}/VMOTH"},
        Row{"read_only_player_file",
            [](SampleTree& tr) {
              bbs_owned(tr);
              // The user owns the file, yet its mode gives no one write permission. The test
              // itself runs as root, which could write regardless, so the check must judge by the
              // account it was given.
              fs::permissions(tr.path("LORD/PLAYER.DAT"), fs::perms(0444));
            },
            true, "nobody may not write {root}/LORD/PLAYER.DAT (mode 0444)"},
        Row{"read_only_wall",
            [](SampleTree& tr) {
              bbs_owned(tr);
              fs::permissions(tr.path("VMOTH/VMOTHB.DAT"), fs::perms(0444));
            },
            true, "nobody may not write {root}/VMOTH/VMOTHB.DAT (mode 0444)"},
        Row{"log_directory_not_the_bbs_users",
            [](SampleTree& tr) {
              configure_log(tr);
              // Leaves LOGS with root, since bbs_owned covers only the game and LORD directories.
              bbs_owned(tr);
            },
            true, "nobody may not write in the error log's directory {root}/LOGS"}),
    [](const ::testing::TestParamInfo<Row>& param) { return param.param.name; });

// The command itself: its lines and exit status, and install refusing
// what check finds, with 3RDPARTY.DAT left as it was.
TEST(CheckCommand, ExitStatusAndInstallRefusal) {
  SampleTree tree{VMOTH_SOURCE_DIR, "vmoth-check-cmd"};
  const auto env = testing_support::plain_environment({"ZOZORI_DRIVE_C=" + tree.root});
  const auto run = [&](std::vector<std::string> args) {
    // The program's own path goes first, as argv[0] does.
    args.insert(args.begin(), VMOTH_SETUP_BINARY);
    return testing_support::run_program(args, env, tree.root);
  };
  const testing_support::Ran sound = run({"check", "C:\\VMOTH"});
  EXPECT_EQ(sound.status, 0) << sound.out;
  EXPECT_NE(sound.out.find("ok       the display files are there\n"), std::string::npos);
  EXPECT_TRUE(sound.out.ends_with("Everything the door needs is there.\n")) << sound.out;

  tree.remove("VMOTH/VMOTHF.DAT");
  // Gives the list a known content, so that the comparison after the refused install can show that
  // not a byte was changed.
  tree.write("LORD/3RDPARTY.DAT", "x\r\nX\r\n");
  const testing_support::Ran broken = run({"check", "C:\\VMOTH"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.out.find("PROBLEM  VMOTHF.DAT is missing from " + tree.game_dir +
                            "\n         fix: copy it from share/vmoth"),
            std::string::npos)
      << broken.out;
  EXPECT_TRUE(broken.out.ends_with("1 problem found.\n")) << broken.out;

  const testing_support::Ran install = run({"install", "C:\\VMOTH", "--vmoth", VMOTH_BINARY});
  EXPECT_EQ(install.status, 1);
  // A refused install prints nothing on standard output; the problem and the summary go to
  // standard error, while check prints its findings on standard output.
  EXPECT_EQ(install.out, "");
  EXPECT_NE(install.err.find("vmoth-setup: PROBLEM  VMOTHF.DAT is missing"), std::string::npos)
      << install.err;
  EXPECT_TRUE(install.err.ends_with(
      "vmoth-setup: 1 problem; nothing changed (vmoth-setup check shows all)\n"))
      << install.err;
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), "x\r\nX\r\n");

  // An unknown user is an error of its own, and the exact comparison shows that standard error
  // carries nothing else.
  const testing_support::Ran unknown = run({"check", "C:\\VMOTH", "--user", "no-such-user-here"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "vmoth-setup: --user no-such-user-here: there is no such user here\n");
}

}  // namespace

// What vmoth-setup makes of an installation on a real directory tree: the
// door's command line, the mappings it carries, which module lines are
// ours, and a clear stop for each set-up the door could not run in.
#include "setup/installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/sample_tree.h"

namespace {

namespace fs = std::filesystem;
using setup::Purpose;

// Fixture for tests that inspect a real directory tree. googletest builds a new one for each test,
// so a test may rename, delete or rewrite parts of the installation without affecting the next.
// The members are public because the lambdas in the refusal table, which are not members, change
// them too.
class Tree : public ::testing::Test {
 public:
  // Both members exist before this body runs, so the root is known here. With the mapping,
  // C:\VMOTH means the VMOTH directory under the tree's root.
  Tree() { env.set("ZOZORI_DRIVE_C", tree.root); }

  // The error message of an inspection, "" when it succeeds.
  std::string failure(const std::string& game_dir, Purpose purpose = Purpose::kInstall,
                      const std::optional<std::string>& lord = std::nullopt) {
    // Only SetupError becomes a message. An exception of another type leaves the helper and fails
    // the test instead of passing for a refusal.
    try {
      setup::inspect(game_dir, lord, env, purpose);
    } catch (const setup::SetupError& e) {
      return e.what();
    }
    return "";
  }

  // Writes a complete ZOZORI.DAT of six lines, the last three blank, so that a refusal comes from
  // the two paths and not from the line count. The path goes through VMOTH, so call this before
  // renaming the game directory.
  void configure(const std::string& line1, const std::string& line2 = "C:\\LORD\\") {
    tree.write("VMOTH/ZOZORI.DAT", line1 + "\r\n" + line2 + "\r\nTown Square\r\n\r\n\r\n\r\n");
  }

  testing_support::SampleTree tree{VMOTH_SOURCE_DIR, "vmoth-setup"};
  igm::Environment env;
};

// The plain case: the DOS spelling resolves to the Linux directory, while cp_argument keeps the
// DOS form that goes after /CP.
TEST_F(Tree, DosGameDirectoryCarriesItsDriveMapping) {
  const setup::Installation inst =
      setup::inspect("C:\\VMOTH", std::nullopt, env, Purpose::kInstall);
  EXPECT_EQ(inst.game_dir, tree.game_dir);
  EXPECT_EQ(inst.cp_argument, "C:\\VMOTH");
  EXPECT_EQ(inst.lord_dir, tree.lord_dir);
  EXPECT_TRUE(inst.warnings.empty());
  // The mapping stands before the program as a shell assignment. The single quotes matter: without
  // them the shell would drop the backslash of C:\VMOTH. LORD puts the node number in place of the
  // star.
  EXPECT_EQ(setup::door_command("/usr/local/bin/vmoth", inst),
            "ZOZORI_DRIVE_C=" + tree.root + " /usr/local/bin/vmoth '/CPC:\\VMOTH' /N*");
}

TEST_F(Tree, LinuxGameDirectoryIsWrittenWithBackslashes) {
  // "/N" in a Linux path would end the directory early on the door's
  // command line; backslashes never do.
  fs::rename(tree.game_dir, tree.root + "/nodes");
  // The argument differs from the directory on disk by "/./", by case and by a final slash, and
  // game_dir must still come out in the spelling on disk.
  const setup::Installation inst =
      setup::inspect(tree.root + "/./NODES/", std::nullopt, env, Purpose::kInstall);
  EXPECT_EQ(inst.game_dir, tree.root + "/nodes");
  std::string dos = tree.root + "/nodes";
  std::replace(dos.begin(), dos.end(), '/', '\\');
  EXPECT_EQ(inst.cp_argument, dos);
  // ZOZORI.DAT still names LORD through drive C.
  ASSERT_EQ(inst.drive_settings.size(), 1u);
  EXPECT_EQ(inst.drive_settings[0].first, "ZOZORI_DRIVE_C");
}

TEST_F(Tree, LinuxPathsEverywhereNeedNoMapping) {
  configure(tree.lord_dir + "/", tree.game_dir + "/");
  const setup::Installation inst =
      setup::inspect(tree.game_dir, std::nullopt, env, Purpose::kInstall);
  EXPECT_TRUE(inst.drive_settings.empty());
  EXPECT_EQ(inst.lord_dir, tree.lord_dir);
}

// The shell that LORD starts has its own working directory, so a mapping of "." would lead
// elsewhere. It has to be resolved against the directory the set-up runs in, here the tree's root.
TEST_F(Tree, RelativeMappingBecomesAbsolute) {
  const std::string saved = fs::current_path();
  fs::current_path(tree.root);
  env.set("ZOZORI_DRIVE_C", ".");
  const setup::Installation inst =
      setup::inspect("C:\\VMOTH", std::nullopt, env, Purpose::kInstall);
  // Restored before the assertions, because a failing ASSERT returns at once and would leave the
  // whole test process in the tree's directory.
  fs::current_path(saved);
  ASSERT_EQ(inst.drive_settings.size(), 1u);
  EXPECT_EQ(inst.drive_settings[0].second, tree.root);
}

// A missing PLAYER.DAT is no longer a warning here: the checks refuse it.
TEST_F(Tree, WarningsDoNotStopTheInstall) {
  // An empty directory is enough for the inspection to succeed. The count of exactly one warning
  // below also shows that the missing player file adds none.
  fs::create_directory(tree.root + "/OTHER");
  const setup::Installation inst =
      setup::inspect("C:\\VMOTH", tree.root + "/OTHER", env, Purpose::kInstall);
  EXPECT_EQ(inst.lord_dir, tree.root + "/OTHER");
  ASSERT_EQ(inst.warnings.size(), 1u);
  EXPECT_NE(inst.warnings[0].find("the door reads LORD's files there, not in"), std::string::npos);
}

// One row of the refusal table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. A null prepare leaves the tree as it is.
struct Refusal {
  const char* name;
  std::string game_dir;  // "{root}" stands for the tree's root
  std::function<void(Tree&)> prepare;
  std::string message;  // with "{root}" too
};

// "{root}" becomes the root, "{dosroot}" the root with backslashes.
std::string with_root(std::string text, const std::string& root) {
  // Each pass removes one placeholder, so the loops end as long as the root holds none itself. The
  // lengths 6 and 9 are those of "{root}" and "{dosroot}"; the first never matches inside the
  // second, where "dos" follows the brace.
  std::string dos = root;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  for (size_t at; (at = text.find("{dosroot}")) != std::string::npos;) text.replace(at, 9, dos);
  return text;
}

class InstallRefusal : public Tree, public ::testing::WithParamInterface<Refusal> {
 public:
  // Replaces the whole environment, which drops the drive C mapping the fixture's constructor
  // made.
  static void unset_c(Tree& t) { t.env = igm::Environment(); }
};

TEST_P(InstallRefusal, SaysWhyInOneLine) {
  const Refusal& c = GetParam();
  // The change to the tree must come before the inspection. The message is then compared whole, so
  // a new wording in the set-up code needs the same change in the table.
  if (c.prepare) c.prepare(*this);
  const std::string message = failure(with_root(c.game_dir, tree.root));
  EXPECT_EQ(message, with_root(c.message, tree.root));
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

// Each row spoils one thing in a tree that would otherwise install, so the message can be traced
// to that one cause. The messages quote configured paths as the door reads them: e:\lord is
// reported as E:\LORD\, in upper case and with a final backslash.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallRefusal,
    ::testing::Values(
        Refusal{"game_drive_unmapped", "C:\\VMOTH", InstallRefusal::unset_c,
                "GAME_DIR (C:\\VMOTH) uses drive C:, but ZOZORI_DRIVE_C is not set"},
        Refusal{"no_game_directory", "c:\\nowhere", nullptr,
                "GAME_DIR c:\\nowhere ({root}/nowhere) is not a directory"},
        Refusal{"no_configuration", "C:\\VMOTH", [](Tree& k) { k.tree.remove("VMOTH/ZOZORI.DAT"); },
                "there is no ZOZORI.DAT in {root}/VMOTH: copy the commented template from the "
                "game's share/vmoth directory and fill in its first three lines"},
        Refusal{"short_configuration", "C:\\VMOTH",
                [](Tree& k) {
                  // Found by any case of its name, as the door finds it.
                  k.tree.remove("VMOTH/ZOZORI.DAT");
                  // Two lines, not three: the final CR LF ends the second line and does not begin
                  // another.
                  k.tree.write("VMOTH/zozori.dat", "C:\\LORD\\\r\nC:\\LORD\\\r\n");
                },
                "ZOZORI.DAT in {root}/VMOTH has 2 lines; the door reads six (see the template in "
                "share/vmoth)"},
        Refusal{"lord_drive_unmapped", "C:\\VMOTH", [](Tree& k) { k.configure("e:\\lord"); },
                "ZOZORI.DAT line 1 (E:\\LORD\\) uses drive E:, but ZOZORI_DRIVE_E is not set"},
        Refusal{"log_drive_unmapped", "C:\\VMOTH",
                [](Tree& k) { k.configure("C:\\LORD\\", "D:\\LOGS\\"); },
                "ZOZORI.DAT line 2 (D:\\LOGS\\) uses drive D:, but ZOZORI_DRIVE_D is not set"},
        // A long line is read whole: here it names no directory.
        Refusal{"long_lord_line", "C:\\VMOTH",
                [](Tree& k) { k.configure("/srv/bbs/games/lord-four/data/files/"); },
                "LORD's directory /srv/BBS/GAMES/LORD-FOUR/DATA/FILES (ZOZORI.DAT line 1: "
                "/SRV/BBS/GAMES/LORD-FOUR/DATA/FILES/\\) is not a directory"},
        Refusal{
            "lord_line_with_leading_blanks", "C:\\VMOTH",
            [](Tree& k) { k.configure("  C:\\LORD\\"); },
            "the door reads ZOZORI.DAT line 1 as \"  C:\\LORD\\\", not \"C:\\LORD\\\": it keeps "
            "the blanks before a path that ends in \"\\\""},
        Refusal{"no_lord_directory", "C:\\VMOTH", [](Tree& k) { k.configure("C:\\NOLORD"); },
                "LORD's directory {root}/NOLORD (ZOZORI.DAT line 1: C:\\NOLORD\\) is not a "
                "directory"},
        Refusal{"relative_lord_line", "C:\\VMOTH", [](Tree& k) { k.configure(".\\"); },
                "ZOZORI.DAT line 1 (.\\) is relative to the directory LORD starts the door in; "
                "name LORD's directory with --lord"},
        Refusal{"star_in_game_directory", "{root}/V*",
                [](Tree& k) { fs::rename(k.tree.game_dir, k.tree.root + "/V*"); },
                "GAME_DIR {root}/V* holds a \"*\", which LORD would replace by the node number"},
        // Two directories whose names differ only in case: the door's
        // upper-cased /CP finds the exact upper-case name first.
        Refusal{"case_twin", "{root}/vmoth",
                [](Tree& k) { fs::copy(k.tree.game_dir, k.tree.root + "/vmoth"); },
                "the door upper-cases its command line, so /CP{dosroot}\\vmoth would lead it to "
                "{root}/VMOTH, not {root}/vmoth"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return param.param.name; });

// Without the game directory there is no ZOZORI.DAT to name LORD's directory, so uninstall needs
// it from the caller. It still works out cp_argument for a directory that is gone.
TEST_F(Tree, UninstallNeedsOnlyLordsDirectory) {
  fs::remove_all(tree.game_dir);
  EXPECT_EQ(failure("C:\\VMOTH", Purpose::kUninstall),
            "there is no ZOZORI.DAT in " + tree.root +
                "/VMOTH to take LORD's directory from; name it with --lord");
  const setup::Installation inst =
      setup::inspect("C:\\VMOTH", tree.lord_dir, env, Purpose::kUninstall);
  EXPECT_EQ(inst.lord_dir, tree.lord_dir);
  EXPECT_EQ(inst.cp_argument, "C:\\VMOTH");
}

TEST_F(Tree, CommandLinesOfThisGameAreFoundByAnySpelling) {
  const setup::Installation inst =
      setup::inspect("C:\\VMOTH", std::nullopt, env, Purpose::kInstall);
  fs::create_directory(tree.root + "/D");
  // The Linux path in backslashes, which names the game directory without any drive mapping.
  std::string linux_dos = tree.game_dir;
  std::replace(linux_dos.begin(), linux_dos.end(), '/', '\\');
  const std::string c = "ZOZORI_DRIVE_C=" + tree.root + " ";
  struct Case {
    std::string command;
    bool ours;
  };
  // What counts is the directory that /CP leads to, not the program's name. Drive X is mapped only
  // on its own line, so the line's settings must be read too. VMOTHS shows that a common beginning
  // is no match; the others refused include a /CP standing where the program belongs and a quote
  // left open.
  const Case cases[] = {
      {setup::door_command("/usr/local/bin/vmoth", inst), true},
      {c + "/opt/elsewhere/vmoth '/CPC:\\VMOTH' /N*", true},
      {"env " + c + "vmoth '/cpc:\\vmoth\\' /N* /DB", true},
      {"ZOZORI_DRIVE_X=" + tree.root + " vmoth '/CPX:\\VMOTH' /N*", true},
      {"vmoth '/CP" + linux_dos + "' /N*", true},
      {c + "vmoth '/CPC:\\LORD' /N*", false},
      {c + "/srv/bbs/start-bar.sh '/CPC:\\VMOTH' /N*", true},
      {c + "vmoth '/CPC:\\VMOTHS' /N*", false},
      {c + "vmoth /N* '/CPC:\\LORD'", false},
      {c + "vmoth /N*", false},
      {c + "'/CPC:\\VMOTH'", false},
      {c + "vmoth '/CPC:\\VMOTH /N*", false},
      {"`#The Velvet Moth", false},
      {"", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    EXPECT_EQ(setup::runs_this_game(k.command, inst, env), k.ours);
  }
}

// An update brings the mappings, the door and the directory up to date and
// keeps what the sysop wrote around them.
TEST_F(Tree, UpdateKeepsWhatTheSysopAdded) {
  setup::Installation inst = setup::inspect("C:\\VMOTH", std::nullopt, env, Purpose::kInstall);
  const std::string door = "/usr/local/bin/vmoth";
  const std::string c = "ZOZORI_DRIVE_C=" + tree.root;
  const std::string ours = c + " " + door + " '/CPC:\\VMOTH' /N*";
  // Gives the sysop_script_kept row a real script to point at.
  tree.write("start-bar", "#!/bin/sh\nexec vmoth \"$@\"\n");
  struct Case {
    const char* name;
    std::string existing;
    std::string updated;
  };
  const Case cases[] = {
      {"ours_already", ours, ours},
      {"charset_setting_kept", "ZOZORI_CHARSET=utf-8 " + ours, "ZOZORI_CHARSET=utf-8 " + ours},
      {"moved_door_and_old_mapping",
       "ZOZORI_DRIVE_C=/old ZOZORI_PROBE=off /opt/old/vmoth '/CPC:\\VMOTH' /N*",
       c + " ZOZORI_PROBE=off " + door + " '/CPC:\\VMOTH' /N*"},
      {"env_and_wrapper_kept", "env ZOZORI_LOCAL=none nice -n 5 /opt/old/vmoth '/CPC:\\VMOTH' /N*",
       "env ZOZORI_LOCAL=none " + c + " nice -n 5 " + door + " '/CPC:\\VMOTH' /N*"},
      // A program of the sysop's that starts the door is not the door.
      {"sysop_script_kept", c + " " + tree.root + "/start-bar '/CPC:\\VMOTH' /N*",
       c + " " + tree.root + "/start-bar '/CPC:\\VMOTH' /N*"},
      {"hand_spelt_directory_and_switches", c + " vmoth \"/cpc:\\vmoth\\\\\" /N* /DB",
       c + " " + door + " '/CPC:\\VMOTH' /N* /DB"},
      {"node_switch_restored", c + " vmoth '/CPC:\\VMOTH'", ours},
  };
  // Runs before settings are added to inst below, as those would appear in every updated line.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(setup::updated_command(k.existing, door, inst), k.updated);
  }

  // The third call changes the value but not the place, so ZOZORI_CHARSET still comes before
  // ZOZORI_PROBE.
  setup::add_env_setting(inst, "ZOZORI_CHARSET=utf-8");
  setup::add_env_setting(inst, "ZOZORI_PROBE=off");
  setup::add_env_setting(inst, "ZOZORI_CHARSET=cp437");  // the last one says
  EXPECT_EQ(setup::door_command(door, inst),
            c + " ZOZORI_CHARSET=cp437 ZOZORI_PROBE=off " + door + " '/CPC:\\VMOTH' /N*");
  // A setting the line already has is changed where it stands, here ahead of the mapping.
  // ZOZORI_PROBE, which the line lacks, goes in just before the door.
  EXPECT_EQ(setup::updated_command("ZOZORI_CHARSET=utf-8 " + ours, door, inst),
            "ZOZORI_CHARSET=cp437 " + c + " ZOZORI_PROBE=off " + door + " '/CPC:\\VMOTH' /N*");
}

TEST_F(Tree, EnvSettingsTheLineCannotCarryAreRefused) {
  setup::Installation inst = setup::inspect("C:\\VMOTH", std::nullopt, env, Purpose::kInstall);
  // The shell would take the first two for a program to run, not an assignment: one has no "=",
  // the other's name begins with a digit.
  const std::pair<std::string, std::string> cases[] = {
      {"ZOZORI_CHARSET",
       "--env ZOZORI_CHARSET is no setting: write NAME=VALUE, e.g. "
       "ZOZORI_CHARSET=utf-8"},
      {"1X=2", "--env 1X=2 is no setting: write NAME=VALUE, e.g. ZOZORI_CHARSET=utf-8"},
      {"ZOZORI_DRIVE_D=/srv",
       "--env ZOZORI_DRIVE_D: the line takes its drive mappings from the environment vmoth-setup "
       "runs in; set ZOZORI_DRIVE_D there"},
      {"X=a*b", "--env X a*b holds a \"*\", which LORD would replace by the node number"},
  };
  for (const auto& [setting, message] : cases) {
    SCOPED_TRACE(setting);
    try {
      setup::add_env_setting(inst, setting);
      // Reached only if nothing was thrown. ADD_FAILURE does not return, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const setup::SetupError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A refused setting must leave nothing behind in the installation.
  EXPECT_TRUE(inst.env_settings.empty());
}

}  // namespace

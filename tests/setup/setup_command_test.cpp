// The real vmoth-setup on a sample installation, run as a sysop runs it:
// install and uninstall into a 3RDPARTY.DAT that holds other modules'
// lines, byte for byte, twice in a row, and into a missing file; what it
// says; and its one-line failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "setup/shell.h"
#include "tests/setup/run_program.h"
#include "tests/support/sample_tree.h"

namespace {

using testing_support::Ran;

// Other modules, as LORD's sysops have them.
const char* const kOthers[] = {"/opt/lord/igm/bank /N*", "`2The `0Bank", "/opt/lord/forge -n *",
                               "`4Old Forge"};

// One shape of 3RDPARTY.DAT to test with. `name` ends up in the test's name, so it keeps to
// letters, digits and underscores. `end` is also the line end expected of what install writes,
// even when there was no file before.
struct ListFile {
  const char* name;
  bool exists;
  const char* end;  // the file's line end
  bool final_end;   // its last line has one
};

class SetupRun : public ::testing::Test {
 protected:
  // An entry of exactly "ZOZORI_DRIVE_C=" is a placeholder: the tree's root is known only once the
  // fixture exists, so it is appended here. Passing an empty `env` leaves the variable unset
  // altogether, because plain_environment drops the ZOZORI_ settings the tests were started with.
  Ran setup(const std::vector<std::string>& args,
            const std::vector<std::string>& env = {"ZOZORI_DRIVE_C="}) {
    std::vector<std::string> argv = {VMOTH_SETUP_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> extras = env;
    for (std::string& e : extras) {
      if (e == "ZOZORI_DRIVE_C=") e += tree.root;
    }
    return testing_support::run_program(argv, testing_support::plain_environment(extras),
                                        tree.root);
  }
  Ran install() { return setup({"install", "C:\\VMOTH", "--vmoth", VMOTH_BINARY}); }
  Ran uninstall() { return setup({"uninstall", "C:\\VMOTH"}); }

  std::string list_path() const { return tree.lord_dir + "/3RDPARTY.DAT"; }

  // Declared before `command`, whose initialiser reads tree.root: members are initialised in the
  // order they are declared.
  testing_support::SampleTree tree{VMOTH_SOURCE_DIR, "vmoth-setup-cmd"};
  // The module line install must write. The game directory is quoted because the shell would
  // otherwise eat its backslash; the root stands bare, which holds while it has no character that
  // needs quoting.
  const std::string command = "ZOZORI_DRIVE_C=" + tree.root + " " +
                              setup::shell_quote(VMOTH_BINARY) + " '/CPC:\\VMOTH' /N*";
  const std::string name = "`#The Velvet Moth";
};

class SetupCommand : public SetupRun, public ::testing::WithParamInterface<ListFile> {};

// The result of the call is not looked at: a file that cannot be examined comes back as the zeroed
// struct, with mode 0 and inode 0.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

TEST_P(SetupCommand, InstallTwiceAndUninstallTwiceKeepEveryOtherByte) {
  const ListFile& c = GetParam();
  const std::string end = c.end;
  std::string before;
  for (const char* line : kOthers) before += std::string(line) + end;
  // Takes the end off the last line only: two bytes for CRLF, one for LF.
  if (!c.final_end) before.resize(before.size() - end.size());
  if (c.exists) {
    tree.write("LORD/3RDPARTY.DAT", before);
    ::chmod(list_path().c_str(), 0640);
  } else {
    // A missing file is compared as an empty string in the reads after uninstall.
    before.clear();
  }
  // An open end stays open. With "lf_open_end" the old last line first gets its "\n", then come
  // the command, "\n" and the name with nothing after it; with "lf" the command and the name each
  // simply end in "\n".
  const std::string installed = before + (c.exists && !c.final_end ? end : "") + command + end +
                                name + (c.exists && !c.final_end ? "" : end);

  const Ran first = install();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, (c.exists ? "Added The Velvet Moth to " + list_path() + ":\n"
                                 : "Created " + list_path() + " with The Velvet Moth:\n") +
                           "  " + command + "\n  " + name + "\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), installed);
  EXPECT_TRUE(tree.names_starting("LORD", "3RDPARTY.TMP").empty());
  if (c.exists) {
    // The mask drops the file type and keeps the permission bits, which must be those set before
    // install ran.
    EXPECT_EQ(stat_of(list_path()).st_mode & 07777, 0640u);
  }

  // The second time nothing is written at all.
  const ino_t inode = stat_of(list_path()).st_ino;
  const Ran second = install();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "The Velvet Moth is in " + list_path() + " already; nothing changed.\n");
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), installed);
  // Equal bytes alone would not show this: a list replaced by an identical copy under the same
  // name would have another inode.
  EXPECT_EQ(stat_of(list_path()).st_ino, inode);

  const Ran removed = uninstall();
  EXPECT_EQ(removed.status, 0) << removed.err;
  // A list that held only our lines goes as it came.
  EXPECT_EQ(removed.out, "Removed The Velvet Moth from " + list_path() +
                             (c.exists ? "" : ", which held nothing else: it is gone") + ".\n");
  EXPECT_EQ(tree.exists("LORD/3RDPARTY.DAT"), c.exists);
  // For the open-ended lists this also proves that the line end install put after the old last
  // line is taken away again.
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), before);

  // Having nothing to remove counts as success, whether the list lacks the entry or there is no
  // list.
  const Ran again = uninstall();
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            c.exists ? "The Velvet Moth is not in " + list_path() + "; nothing changed.\n"
                     : "There is no 3RDPARTY.DAT in " + tree.lord_dir + "; nothing changed.\n");
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), before);
  EXPECT_EQ(tree.exists("LORD/3RDPARTY.DAT"), c.exists);
}

// Both line ends, each with and without one after the last line, then no file at all. In "missing"
// the CRLF is what a newly created list must use, as there is no line to take the style from.
INSTANTIATE_TEST_SUITE_P(Lists, SetupCommand,
                         ::testing::Values(ListFile{"crlf", true, "\r\n", true},
                                           ListFile{"crlf_open_end", true, "\r\n", false},
                                           ListFile{"lf", true, "\n", true},
                                           ListFile{"lf_open_end", true, "\n", false},
                                           ListFile{"missing", false, "\r\n", true}),
                         [](const ::testing::TestParamInfo<ListFile>& param) {
                           // Puts the shape into the test's name, as in ".../crlf_open_end", where
                           // the default would be a bare index.
                           return param.param.name;
                         });

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class SetupFailure : public SetupRun {};

TEST_F(SetupFailure, FailuresAreOneLineAndANonZeroStatusWithTheListUntouched) {
  tree.write("LORD/3RDPARTY.DAT", "x\r\nX\r\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string err;
  };
  // An empty environment in the first case means no mapping for drive C; the other two have it, so
  // they get as far as looking for the door program.
  const Case cases[] = {
      {{"install", "C:\\VMOTH", "--vmoth", VMOTH_BINARY},
       {},
       1,
       "vmoth-setup: GAME_DIR (C:\\VMOTH) uses drive C:, but ZOZORI_DRIVE_C is not set\n"},
      {{"install", "C:\\VMOTH", "--vmoth", tree.root + "/nothing"},
       {"ZOZORI_DRIVE_C="},
       1,
       "vmoth-setup: there is no door program at " + tree.root + "/nothing\n"},
      // The build tree keeps the door elsewhere than beside vmoth-setup.
      {{"install", "C:\\VMOTH"},
       {"ZOZORI_DRIVE_C="},
       1,
       "vmoth-setup: there is no door program at " +
           std::filesystem::path(VMOTH_SETUP_BINARY).parent_path().string() +
           "/vmoth; name it with --vmoth\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Ran ran = setup(c.args, c.env);
    EXPECT_EQ(ran.status, c.status);
    // The whole of stderr is compared, so a second line or a missing line end fails too.
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(ran.out, "");
  }
  // One look after the loop is enough: the cases share the list, so a change made by an earlier
  // one would still show.
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), "x\r\nX\r\n");
}

TEST_F(SetupFailure, WrongCommandLinesShowTheUsage) {
  // In order: no words at all, a misspelt command, no game directory, one too many, an option
  // without its value, an option that uninstall does not take, and an unknown option.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"instal", "C:\\VMOTH"},
                                             {"install"},
                                             {"install", "a", "b"},
                                             {"install", "a", "--lord"},
                                             {"uninstall", "a", "--vmoth", "x"},
                                             {"install", "a", "--force"}}) {
    const Ran ran = setup(args);
    // Status 2 is for a command line that cannot be understood, apart from the 1 of an install
    // that was understood but failed.
    EXPECT_EQ(ran.status, 2);
    // The newline in front requires the usage to start on a later line, below some other text.
    EXPECT_NE(ran.err.find("\nUsage: vmoth-setup install GAME_DIR"), std::string::npos) << ran.err;
  }
}

// The door moved (or a script of the sysop's starts it now): the command
// line is rewritten where it stands, the recoloured name kept.
TEST_F(SetupRun, MovedDoorIsRewrittenInPlace) {
  const std::string moved = VMOTH_SETUP_BINARY;  // any program will do
  // The entry stands between two others, so removing it and appending a new one would change the
  // order and fail the comparison.
  tree.write("LORD/3RDPARTY.DAT", "x\r\nX\r\n" + command + "\r\n`5Moth\r\ny\r\nY\r\n");
  const Ran ran = setup({"install", "C:\\VMOTH", "--vmoth", moved});
  EXPECT_EQ(ran.status, 0) << ran.err;
  const std::string now =
      "ZOZORI_DRIVE_C=" + tree.root + " " + setup::shell_quote(moved) + " '/CPC:\\VMOTH' /N*";
  EXPECT_EQ(ran.out,
            "Updated The Velvet Moth's command line in " + list_path() + ":\n  " + now + "\n");
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), "x\r\nX\r\n" + now + "\r\n`5Moth\r\ny\r\nY\r\n");
  // The name below the command is not the one install writes, so uninstall has to know the entry
  // by its command line and take the name along with it.
  EXPECT_EQ(uninstall().status, 0);
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), "x\r\nX\r\ny\r\nY\r\n");
}

// A line the sysop wrote by hand for this game, with a setting of their
// own: install updates it where it stands, adds --env settings, keeps the
// sysop's, and never adds a second line.
TEST_F(SetupRun, HandWrittenLineIsUpdatedNotDoubled) {
  // Differs from install's own form in several ways at once: double quotes, lower case, a program
  // without a path, and an extra switch at the end.
  const std::string hand = "ZOZORI_CHARSET=utf-8 vmoth \"/cpc:\\vmoth\" /N* /DB";
  tree.write("LORD/3RDPARTY.DAT", "x\r\nX\r\n" + hand + "\r\n`5Moth\r\n");
  const Ran ran =
      setup({"install", "C:\\VMOTH", "--vmoth", VMOTH_BINARY, "--env", "ZOZORI_PROBE=off"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // The sysop's setting stays first and /DB last. The drive and the --env setting go in between,
  // and the program and game directory take install's own spelling and quoting.
  const std::string now = "ZOZORI_CHARSET=utf-8 ZOZORI_DRIVE_C=" + tree.root +
                          " ZOZORI_PROBE=off " + setup::shell_quote(VMOTH_BINARY) +
                          " '/CPC:\\VMOTH' /N* /DB";
  EXPECT_EQ(ran.out,
            "Updated The Velvet Moth's command line in " + list_path() + ":\n  " + now + "\n");
  EXPECT_EQ(tree.read("LORD/3RDPARTY.DAT"), "x\r\nX\r\n" + now + "\r\n`5Moth\r\n");
  // The same arguments again must recognise the line just written as up to date, without adding
  // ZOZORI_PROBE a second time.
  const Ran again =
      setup({"install", "C:\\VMOTH", "--vmoth", VMOTH_BINARY, "--env", "ZOZORI_PROBE=off"});
  EXPECT_EQ(again.out, "The Velvet Moth is in " + list_path() + " already; nothing changed.\n");
}

TEST_F(SetupFailure, UninstallWithoutAListCreatesNone) {
  const Ran ran = uninstall();
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "There is no 3RDPARTY.DAT in " + tree.lord_dir + "; nothing changed.\n");
  EXPECT_FALSE(tree.exists("LORD/3RDPARTY.DAT"));
}

}  // namespace

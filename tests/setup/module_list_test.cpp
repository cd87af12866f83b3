// Our two lines in LORD's module list, bytes in and bytes out: where they
// go, what every other byte keeps, and how a second edit changes nothing.
#include "setup/module_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using setup::Change;

const setup::ModuleLines kOurs{"vmoth '/CPC:\\DOORS\\VMOTH' /N*", "`#The Velvet Moth"};

bool ours(std::string_view command) { return command.starts_with("vmoth "); }

struct Case {
  const char* name;
  std::string before;
  std::string installed;  // after install; uninstall gives `before` back
};

// Makes the bytes readable in a failure: CR as \r, LF as \n.
std::string shown(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\x1a') {
      out += "^Z";
    } else {
      out += c;
    }
  }
  return out;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, InstallAddsOurLinesAndUninstallGivesTheFileBack) {
  const Case& c = GetParam();
  const setup::Edited added = setup::add_module(c.before, kOurs, ours);
  EXPECT_EQ(added.change, Change::kAdded);
  EXPECT_EQ(shown(added.bytes), shown(c.installed));

  const setup::Edited again = setup::add_module(added.bytes, kOurs, ours);
  EXPECT_EQ(again.change, Change::kUnchanged);
  EXPECT_EQ(shown(again.bytes), shown(c.installed));

  const setup::Edited removed = setup::remove_module(added.bytes, ours);
  EXPECT_EQ(removed.change, Change::kRemoved);
  EXPECT_EQ(shown(removed.bytes), shown(c.before));

  const setup::Edited none = setup::remove_module(removed.bytes, ours);
  EXPECT_EQ(none.change, Change::kAbsent);
  EXPECT_EQ(shown(none.bytes), shown(c.before));
}

const std::string kCmd = kOurs.command;
const std::string kName = kOurs.name;

INSTANTIATE_TEST_SUITE_P(
    Files, RoundTrip,
    ::testing::Values(
        Case{"empty", "", kCmd + "\r\n" + kName + "\r\n"},
        Case{"crlf", "other /N*\r\nOther\r\n",
             "other /N*\r\nOther\r\n" + kCmd + "\r\n" + kName + "\r\n"},
        Case{"lf", "other /N*\nOther\n", "other /N*\nOther\n" + kCmd + "\n" + kName + "\n"},
        Case{"crlf_no_final_end", "other /N*\r\nOther",
             "other /N*\r\nOther\r\n" + kCmd + "\r\n" + kName},
        Case{"lf_no_final_end", "other /N*\nOther", "other /N*\nOther\n" + kCmd + "\n" + kName},
        // Blank lines and comments belong to LORD and the sysop.
        Case{"comments_and_blank_lines", "; a comment\r\n\r\nother /N*\r\nOther\r\n\r\n",
             "; a comment\r\n\r\nother /N*\r\nOther\r\n\r\n" + kCmd + "\r\n" + kName + "\r\n"},
        // A DOS reader stops at Ctrl-Z: our lines go before it.
        Case{"ctrl_z_at_end", "other /N*\r\nOther\r\n\x1a",
             "other /N*\r\nOther\r\n" + kCmd + "\r\n" + kName + "\r\n\x1a"},
        Case{"ctrl_z_without_final_end", "other /N*\r\nOther\x1a",
             "other /N*\r\nOther\r\n" + kCmd + "\r\n" + kName + "\x1a"},
        Case{"only_ctrl_z", "\x1a", kCmd + "\r\n" + kName + "\r\n\x1a"},
        // A lone CR at the very end of a file of LF lines is the sysop's.
        Case{"lf_last_line_ends_in_a_lone_cr", "other /N*\nOther\r",
             "other /N*\nOther\r\n" + kCmd + "\n" + kName}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST(ModuleList, OurLinesAmongOthersAreFoundWherever) {
  const std::string file = "a\r\nA\r\n" + kCmd + "\r\n" + kName + "\r\nb\r\nB\r\n";
  EXPECT_EQ(setup::add_module(file, kOurs, ours).change, Change::kUnchanged);
  const setup::Edited removed = setup::remove_module(file, ours);
  EXPECT_EQ(removed.change, Change::kRemoved);
  EXPECT_EQ(shown(removed.bytes), shown("a\r\nA\r\nb\r\nB\r\n"));
}

// A door moved elsewhere: the command is rewritten where it stands, and
// the name the sysop recoloured stays.
TEST(ModuleList, OldCommandLineIsRewrittenInPlaceAndTheNameKept) {
  const std::string file = "a\r\nA\r\nvmoth /old/place /N*\r\n`5My bar\nb\r\nB";
  const setup::Edited e = setup::add_module(file, kOurs, ours);
  EXPECT_EQ(e.change, Change::kUpdated);
  EXPECT_EQ(shown(e.bytes), shown("a\r\nA\r\n" + kCmd + "\r\n`5My bar\nb\r\nB"));
  EXPECT_EQ(setup::add_module(e.bytes, kOurs, ours).change, Change::kUnchanged);
}

TEST(ModuleList, CommandLineWithoutItsNameGetsItBack) {
  for (const std::string& end : {std::string("\r\n"), std::string()}) {
    SCOPED_TRACE(end.empty() ? "no final line end" : "final line end");
    const setup::Edited e = setup::add_module("a\r\nA\r\nvmoth old" + end, kOurs, ours);
    EXPECT_EQ(e.change, Change::kUpdated);
    EXPECT_EQ(shown(e.bytes), shown("a\r\nA\r\n" + kCmd + "\r\n" + kName + end));
  }
}

TEST(ModuleList, UninstallRemovesEveryCopyOfOurLinesAndNothingElse) {
  const std::string file =
      kCmd + "\n" + kName + "\nother\nOther\nvmoth /again\n`#Again\nlast\nLast\n";
  const setup::Edited e = setup::remove_module(file, ours);
  EXPECT_EQ(e.change, Change::kRemoved);
  EXPECT_EQ(shown(e.bytes), shown("other\nOther\nlast\nLast\n"));
}

}  // namespace

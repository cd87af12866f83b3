/*
 * Checks how a door appends entries to LORD's news file and how it sends display files to the
 * caller. Apart from the plain separator check, the tests run a door session inside a Harness:
 * start_up, then the call under test, then exit, whose code run returns. A rule on the harness's
 * file system makes chosen calls fail or fall short, and its clock counts the time slept between
 * retries. The display tests call forget_sent after start-up, so that sent_now holds only what the
 * call itself sent.
 */
#include "igm/news.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "igm/door.h"
#include "igm/door_kit.h"
#include "tests/support/install.h"

namespace igm {
namespace {

using testing_support::Harness;

// Two characters, 32 spaces and 21 more for the dashes make the 55 checked below; the colour codes
// count as characters here.
const std::string kSeparator = "`." + std::string(32, ' ') + "`2-`0=`2-`0=`2-`0=`2-";

TEST(NewsEntry, SeparatorLine) {
  EXPECT_EQ(55u, kSeparator.size());
  EXPECT_EQ(kSeparator, news_separator());
}

TEST(NewsEntry, NonEmptyLinesThenTheSeparator) {
  Harness h;
  h.install.write("LORD/LOGNOW.TXT", "earlier news\r\n");
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    news_entry(*door, "`%Grimwald`5 died of urine drinking at the Velvet Moth!");
    // Empty arguments are skipped, not written as blank lines, and the separator comes once per
    // call: these four arguments give two lines and one separator.
    news_entry(*door, "first", "", "third", "");
    door->exit(igm::Save::kYes);
  }));
  EXPECT_EQ("earlier news\r\n`%Grimwald`5 died of urine drinking at the Velvet Moth!\r\n" +
                kSeparator + "\r\nfirst\r\nthird\r\n" + kSeparator + "\r\n",
            h.install.read("LORD/LOGNOW.TXT"));
}

TEST(NewsEntry, MissingFileIsCreatedAndABusyOneWaitedFor) {
  Harness h;
  h.install.remove("LORD/LOGNOW.TXT");
  int refusals = 2;
  // A negative errno makes the call fail with that error, and 0 lets it through. The first two
  // opens are refused and the third succeeds.
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    if (call == "open" && path.ends_with("LOGNOW.TXT") && refusals > 0) {
      --refusals;
      return -EBUSY;
    }
    return 0;
  };
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    const int64_t slept = h.clock.slept_ms;
    news_entry(*door, "news");
    // One second for each of the two refusals.
    EXPECT_EQ(2000, h.clock.slept_ms - slept);
    // The count of waits goes back to 0 once the file opens, so these waits do not add to those of
    // a later busy file.
    EXPECT_EQ(0, igm::waits_in_a_row(*door));
    door->exit(igm::Save::kYes);
  }));
  EXPECT_EQ("news\r\n" + kSeparator + "\r\n", h.install.read("LORD/LOGNOW.TXT"));
}

// A full disk takes only part of an entry: the part is cut off again, so
// LORD's news never shows a torn entry, nor an entry after a fragment.
TEST(NewsEntry, AppendIsAllOrNothing) {
  for (const int whole_after : {1, 1000}) {  // short writes before one goes whole
    SCOPED_TRACE(whole_after);
    Harness h;
    h.install.write("LORD/LOGNOW.TXT", "earlier news\r\n");
    int writes = 0;
    h.fs.rule = [&](const std::string& call, const std::string& path) {
      if (call != "write" || !path.ends_with("LOGNOW.TXT")) return 0;
      // A 9 lets the write take only nine bytes. The count is compared before it goes up: with
      // whole_after 1 only the first write is short and the retry goes whole, while with 1000 the
      // retries run out first.
      return writes++ < whole_after ? 9 : 0;
    };
    auto door = h.make_door();
    door->set_game("The Velvet Moth", " v1.5");
    const int status = h.run(*door, [&] {
      door->start_up();
      news_entry(*door, "`%Grimwald`5 died of urine drinking at the Velvet Moth!");
      door->exit(igm::Save::kYes);
    });
    h.fs.rule = nullptr;
    if (whole_after == 1) {
      EXPECT_EQ(kExitNormal, status);
      EXPECT_EQ("earlier news\r\n`%Grimwald`5 died of urine drinking at the Velvet Moth!\r\n" +
                    kSeparator + "\r\n",
                h.install.read("LORD/LOGNOW.TXT"));
    } else {
      // Giving up ends the door, but only after the last fragment has been cut off, so the file
      // holds exactly its earlier bytes.
      EXPECT_EQ(kExitFatal, status);
      EXPECT_EQ("earlier news\r\n", h.install.read("LORD/LOGNOW.TXT"));
      EXPECT_NE(std::string::npos,
                h.install.read("VMOTH/ZOZORI.ERR").find("File access error #75 (LOGNOW.TXT)"));
    }
    // The length is cut back under the news file's lock, so that no other
    // node's entry can have come in behind the fragment.
    std::vector<std::string> seen;
    // Keeps the first five calls on the news file, which is the first, failed attempt, and cuts
    // each record at its first space to leave the call's name. No unlock comes between ftruncate
    // and close.
    for (const std::string& c : h.fs.calls) {
      if (c.ends_with("LOGNOW.TXT") && seen.size() < 5) seen.push_back(c.substr(0, c.find(' ')));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"open", "lock", "write", "ftruncate", "close"}));
  }
}

struct ChoiceCase {
  bool rip, ansi;
  const char* present;  // which forms exist: R, C, B
  const char* shown;    // the form whose line is shown, "" for none
};

TEST(ShowDisplayFile, ChoosesTheFormByMode) {
  // RIP needs rip, CLR needs ansi, and BBS is what remains. A form whose mode is off is passed
  // over even if it exists, so R and C without either mode show nothing.
  const ChoiceCase cases[] = {
      {true, true, "RCB", "RIP"}, {true, true, "CB", "CLR"},  {false, false, "RCB", "BBS"},
      {true, false, "CB", "BBS"}, {false, true, "RB", "BBS"}, {false, true, "RCB", "CLR"},
      {true, true, "B", "BBS"},   {false, false, "RC", ""},
  };
  for (const ChoiceCase& c : cases) {
    Harness h;
    for (const char* form : {"RIP", "CLR", "BBS"}) {
      // The first letter of each extension is its letter in `present`.
      if (std::string(c.present).find(form[0]) != std::string::npos) {
        h.install.write("VMOTH/TESTSCR." + std::string(form), std::string("form ") + form + "\r\n");
      }
    }
    auto door = h.make_remote_door();
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      door->settings.rip = c.rip;
      door->settings.ansi = c.ansi;
      h.forget_sent(*door);
      const bool found = show_display_file(*door, "TESTSCR");
      const std::string where =
          std::string(c.present) + (c.rip ? " rip" : "") + (c.ansi ? " ansi" : "");
      EXPECT_EQ(*c.shown != 0, found) << where;
      // The closing colour depends on ansi alone, not on whether a file was found.
      const std::string closing = c.ansi ? "\x1b[0;36m" : "";
      EXPECT_EQ(*c.shown ? "form " + std::string(c.shown) + "\r\n" + closing : closing,
                h.sent_now(*door))
          << where;
      door->exit(igm::Save::kYes);
    }));
  }
}

TEST(ShowDisplayFile, BbsLinesTranslateBackticksAndEndInCrLf) {
  for (bool ansi : {true, false}) {
    Harness h;
    h.install.write("VMOTH/BOARD.BBS", "`2Hello `%there\r\nplain |10| line\r\n\r\nlast");
    auto door = h.make_remote_door();
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      door->settings.ansi = ansi;
      h.forget_sent(*door);
      EXPECT_TRUE(show_display_file(*door, "board"));
      // Without ansi the backtick codes vanish instead of becoming escape sequences. In both modes
      // |10| stays as text, the empty line goes out as one space, and the last line gets the CR LF
      // it lacks in the file.
      EXPECT_EQ(
          ansi ? "\x1b[0;32mHello \x1b[1;37mthere\x1b[0;36m\r\nplain |10| line\r\n \r\nlast\r\n"
                 "\x1b[0;36m"
               : "Hello there\r\nplain |10| line\r\n \r\nlast\r\n",
          h.sent_now(*door));
      EXPECT_EQ("Hello there", door->screen.row_text(1));
      EXPECT_EQ("last", door->screen.row_text(4));
      door->exit(igm::Save::kYes);
    }));
  }
}

TEST(ShowDisplayFile, ClrSequencesReachBothScreens) {
  Harness h;
  h.install.write("VMOTH/ART.CLR", "\x1b[1;31mRed\x1b[0;44;37mOn blue\r\n");
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    door->screen.echo("old text");
    h.forget_sent(*door);
    EXPECT_TRUE(show_display_file(*door, "ART", true));
    // The third argument clears the screen first, which is why the output starts with the clear
    // and home sequences and "old text" is gone from row 1.
    EXPECT_EQ("\x1b[2J\x1b[H\x1b[1;31mRed\x1b[0;44;37mOn blue\r\n\x1b[0;36m", h.sent_now(*door));
    EXPECT_EQ("RedOn blue", door->screen.row_text(1));
    // Attributes hold the background in the high digit and the foreground in the low one: bold red
    // is 8 + 4 on black, and white on blue is 1 and 7. Column 4 is the first after "Red".
    EXPECT_EQ(0x0C, door->screen.cell(1, 1).attr);
    EXPECT_EQ(0x17, door->screen.cell(1, 4).attr);
    // The colour is set back afterwards, on the local screen too.
    EXPECT_EQ(0x03, door->screen.attribute());
    door->exit(igm::Save::kYes);
  }));
}

TEST(ShowDisplayFile, MissingFileIsReportedAndShowsNothing) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    door->screen.echo("kept");
    h.forget_sent(*door);
    // Clearing is asked for here too, but no clear sequence goes out and "kept" stays: without a
    // file the screen is left alone.
    EXPECT_FALSE(show_display_file(*door, "NOSUCH", true));
    EXPECT_FALSE(show_display_file(*door, "NOSUCH.TXT"));
    EXPECT_EQ("\x1b[0;36m\x1b[0;36m", h.sent_now(*door));  // only the colour, again
    EXPECT_EQ("kept", door->screen.row_text(1));
    door->exit(igm::Save::kYes);
  }));
}

TEST(ShowDisplayFile, ANameWithADotIsUsedAsItIs) {
  Harness h;
  h.install.write("VMOTH/MAINSCR.RIP", "!|rip script\r\n");
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    door->settings.rip = false;
    door->settings.ansi = false;
    h.forget_sent(*door);
    // The name brings its own extension, so the RIP file is sent although rip is off, and the
    // lower-case name still finds the upper-case file.
    EXPECT_TRUE(show_display_file(*door, "mainscr.rip"));
    EXPECT_EQ("!|rip script\r\n", h.sent_now(*door));
    door->exit(igm::Save::kYes);
  }));
}

TEST(ShowDisplayFile, ALargeFileStreamsAndAFailedReadShowsNoLineTwice) {
  Harness h;
  // Several of the kit's 64 KiB reads; the second read fails once.
  std::string file, shown;
  // The lines come to 151,890 bytes, more than two reads of 65,536, so the failure falls in the
  // middle of the file, when lines may already have gone out.
  for (int i = 0; i < 3000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(40, '.');
    file += line + "\r\n";
    shown += line + "\r\n";
  }
  h.install.write("VMOTH/LONG.BBS", file);
  int reads = 0;
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    // reads goes up only for reads of this file, because it is tested last. Only the second fails;
    // its retry counts as the third and goes through.
    if (call == "read" && path.ends_with("LONG.BBS") && ++reads == 2) return -EIO;
    return 0;
  };
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    door->settings.ansi = false;
    h.forget_sent(*door);
    const int64_t slept = h.clock.slept_ms;
    EXPECT_TRUE(show_display_file(*door, "LONG"));
    EXPECT_EQ(1000, h.clock.slept_ms - slept) << "one wait for the failed read";
    // Comparing the whole output catches a line lost at the failed read or at a block boundary as
    // well as one sent twice.
    EXPECT_EQ(shown, h.sent_now(*door));
    door->exit(igm::Save::kYes);
  }));
}

}  // namespace
}  // namespace igm

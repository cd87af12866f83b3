// Start-up and exit of the door on the sample installation, driven through
// the real code on the fakes: what is read, what is written back, and how
// every start-up failure ends the run without saving anything.
#include "igm/door.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "igm/door_kit.h"
#include "igm/signals.h"
#include "igm/text.h"
#include "tests/support/install.h"
#include "tests/support/text_rows.h"

namespace {

using testing_support::crlf_lines;
using testing_support::Harness;
using testing_support::split_crlf;

// The sample node 1 file with some lines changed (1-based line numbers).
std::string node1_with(std::initializer_list<std::pair<int, std::string>> changes) {
  std::vector<std::string> lines = {
      "0",         "3", "NO",    "FAIRY NO", "60",   "Grimwald", "John Smith",
      "Millbrook", "0", "38400", "0",        "UART", "LOCAL",    "CLEAN MODE OFF"};
  for (const auto& [n, text] : changes) lines[static_cast<size_t>(n - 1)] = text;
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

class DoorRun : public ::testing::Test {
 protected:
  explicit DoorRun(std::string tail = "/CPC:\\VMOTH /N1") : h(std::move(tail)) {}

  // Starts the door and, when it came up, ends it with `save`.
  int start_and_exit(igm::Save save = igm::Save::kYes, const std::function<void()>& between = {}) {
    door = h.make_door();
    door->set_game(game_name, " v1.5");
    player_before = h.install.read("LORD/PLAYER.DAT");
    node_before = h.install.read(node_file);
    return h.run(*door, [&] {
      door->start_up();
      started = true;
      if (between) between();
      door->exit(save);
    });
  }

  // The one log line a fatal stop wrote in `dir` (relative to the root):
  // the established words, then nothing or what the stop knows of the
  // file (its Linux path, or where a name came from).
  void expect_logged(const std::string& dir, const std::string& words) {
    const std::string log = h.install.read(dir + "/ZOZORI.ERR");
    ASSERT_GE(log.size(), 19u) << "no log in " << dir;
    EXPECT_EQ(log.substr(0, 17), "12-21-2026-10:00:");
    EXPECT_TRUE(is_words_then_detail(log.substr(19), words + "\r\n")) << log;
  }
  static bool is_words_then_detail(const std::string& line, const std::string& words_crlf) {
    const std::string words = words_crlf.substr(0, words_crlf.size() - 2);
    if (line == words_crlf) return true;
    return line.starts_with(words + " /") || line.starts_with(words + " (");
  }

  void expect_nothing_saved() {
    EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
    EXPECT_EQ(h.install.read(node_file), node_before);
    EXPECT_TRUE(h.install.names_starting("LORD", "INFO$$$$.1").empty());
  }

  Harness h;
  std::unique_ptr<igm::Door> door;
  std::string game_name = "The Velvet Moth";
  std::string node_file = "LORD/INFO.1";
  std::string player_before, node_before;
  bool started = false;
};

TEST_F(DoorRun, LocalRunWritesBackWhatItRead) {
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  ASSERT_TRUE(started);
  const igm::DoorSettings& s = door->settings;
  EXPECT_EQ(s.game_directory, "C:\\VMOTH");
  EXPECT_EQ(s.node, 1);
  EXPECT_EQ(s.lord_dir(), "C:\\LORD\\");
  EXPECT_EQ(igm::trim_right(s.place_name), "Town Square");
  EXPECT_EQ(igm::trim_right(s.node_file_path), "C:\\LORD\\INFO.1");
  EXPECT_EQ(igm::trim_right(s.player_file_path), "C:\\LORD\\PLAYER.DAT");
  EXPECT_EQ(s.record_number, 1);
  EXPECT_TRUE(s.ansi);
  EXPECT_TRUE(s.local_mode);
  EXPECT_EQ(s.minutes_left, 60);
  EXPECT_EQ(s.irq, 4);
  EXPECT_EQ(s.status_name, igm::fixed("JOHN SMITH", 50));
  EXPECT_EQ(igm::trim_right(door->player.name), "Grimwald");

  // The whole player file comes back byte for byte, other players too.
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
  const auto lines = split_crlf(h.install.read("LORD/INFO.1"));
  EXPECT_EQ(lines, split_crlf(node_before));
  EXPECT_EQ(lines.size(), 14u);
  EXPECT_TRUE(h.install.names_starting("LORD", "INFO$$$$.1").empty());
  EXPECT_FALSE(h.install.exists("LORD/ZOZORI.ERR"));
  EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));

  // A local run never touches the line.
  EXPECT_EQ(h.link.opens, 0);
  EXPECT_EQ(h.link.closes, 0);
  EXPECT_TRUE(h.link.sent.empty());
  // Back on the LORD side, the local screen restored.
  EXPECT_EQ(h.fs.getcwd().value(), h.install.lord_dir);
  EXPECT_GE(h.console.restores, 1);
}

// A sysop's terminal too small for the door: the local run stops with the
// reason, told past the console, before anything could be drawn or saved.
TEST_F(DoorRun, TerminalTooSmallForALocalRunStopsWithItsReason) {
  h.console_refusal = "The local terminal is 70x20; the door needs at least 80x25.";
  ASSERT_EQ(start_and_exit(), igm::kExitFatal);
  EXPECT_FALSE(started);
  const std::string message = h.console_refusal + " Terminating...";
  expect_logged("LORD", message);
  EXPECT_EQ(h.notices, std::vector<std::string>{message});
  expect_nothing_saved();
}

// In a remote run the sysop's window is not worth the caller's visit: why
// it cannot be used is logged once, and the visit goes on without it.
TEST_F(DoorRun, UnusableLocalScreenInARemoteRunIsLoggedOnceAndTheVisitGoesOn) {
  h.install.write("LORD/INFO.1", node1_with({{9, "1"}}));
  h.console_refusal = "ZOZORI_LOCAL /dev/pts/99 cannot be opened (No such file or directory).";
  int32_t gold = 0;
  ASSERT_EQ(start_and_exit(igm::Save::kYes,
                           [&] {
                             door->player.gold += 1000;
                             gold = door->player.gold;
                           }),
            igm::kExitNormal);
  EXPECT_TRUE(started);
  expect_logged("LORD", h.console_refusal + " The visit goes on without the local screen.");
  EXPECT_TRUE(h.notices.empty());
  EXPECT_EQ(h.link.opens, 1);
  std::array<uint8_t, igm::kPlayerRecordSize> record{};
  const std::string file = h.install.read("LORD/PLAYER.DAT");
  std::copy_n(file.begin(), record.size(), record.begin());
  EXPECT_EQ(igm::decode_player(record).gold, gold);
}

// A start-up failure before the node file tells the sysop past the console
// too, since no console was taken over for it.
TEST_F(DoorRun, FailureBeforeTheNodeFileIsToldPastTheConsole) {
  h.install.remove("LORD/INFO.1");
  ASSERT_EQ(start_and_exit(), igm::kExitFatal);
  ASSERT_EQ(h.notices.size(), 1u);
  EXPECT_EQ(h.notices[0], "C:\\LORD\\INFO.1 NOT FOUND!!!, Terminating... " + h.install.lord_dir +
                              "/INFO.1: No such file or directory (LORD directory from " +
                              h.install.game_dir +
                              "/ZOZORI.DAT line 1; node 1 from the command "
                              "line)");
}

// When no log takes that line either, the sysop is told once, with where
// the line could not go and where it went instead.
TEST_F(DoorRun, UnloggedFailureBeforeTheNodeFileIsToldOnceWithWhereItWent) {
  h.install.remove("LORD/INFO.1");
  const std::string log = h.install.lord_dir + "/ZOZORI.ERR";
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    return call == "open" && path.ends_with("ZOZORI.ERR") ? -EROFS : 0;
  };
  ASSERT_EQ(start_and_exit(), igm::kExitFatal);
  ASSERT_EQ(h.notices.size(), 1u);
  EXPECT_TRUE(h.notices[0].starts_with("C:\\LORD\\INFO.1 NOT FOUND!!!, Terminating... "));
  EXPECT_TRUE(h.notices[0].ends_with(" (not in " + log +
                                     ": File access error #75, Read-only file system) (also in "
                                     "the system log: journalctl -t vmoth)"))
      << h.notices[0];
  ASSERT_EQ(h.system_log.size(), 1u);
  EXPECT_TRUE(h.notices[0].starts_with(h.system_log[0]));
}

// LORD's directory longer than 31 characters. Cut there, it would name
// another installation, whose files the door would then use silently.
TEST_F(DoorRun, LongLordDirectoryIsKeptWhole) {
  const std::string line = "C:\\BBS\\NODES_ON_THE_BIG_DISKSX\\LORD\\";
  ASSERT_GT(line.size(), 31u);
  namespace fs = std::filesystem;
  const std::string cut = h.install.path("BBS/NODES_ON_THE_BIG_DISKSX");
  fs::create_directories(cut);
  fs::copy(h.install.lord_dir, cut, fs::copy_options::recursive);  // the other installation
  fs::copy(h.install.lord_dir, cut + "/LORD", fs::copy_options::recursive);
  h.install.write("VMOTH/ZOZORI.DAT", crlf_lines({line, line, "Town Square", "a", "b", "c"}));
  const std::string other_before = h.install.read("BBS/NODES_ON_THE_BIG_DISKSX/PLAYER.DAT");

  ASSERT_EQ(start_and_exit(igm::Save::kYes, [&] { door->player.gold += 1000; }), igm::kExitNormal);
  EXPECT_EQ(door->settings.lord_dir(), line);
  EXPECT_EQ(igm::trim_right(door->settings.player_file_path), line + "PLAYER.DAT");
  EXPECT_EQ(igm::trim_right(door->settings.node_file_path), line + "INFO.1");
  EXPECT_NE(h.install.read("BBS/NODES_ON_THE_BIG_DISKSX/LORD/PLAYER.DAT"), other_before);
  EXPECT_EQ(h.install.read("BBS/NODES_ON_THE_BIG_DISKSX/PLAYER.DAT"), other_before);
  EXPECT_EQ(h.fs.getcwd().value(), cut + "/LORD");
}

// A relative LORD directory counts from where LORD started the door, also
// when the record and the node file are written back from the game
// directory.
TEST_F(DoorRun, RelativeLordDirectoryCountsFromWhereLordStartedTheDoor) {
  h.install.write("VMOTH/ZOZORI.DAT", crlf_lines({".\\", "", "Town Square", "a", "b", "c"}));
  const std::string before = h.install.read("LORD/PLAYER.DAT");
  ASSERT_EQ(start_and_exit(igm::Save::kYes, [&] { door->player.gold += 1000; }), igm::kExitNormal);
  EXPECT_NE(h.install.read("LORD/PLAYER.DAT"), before);
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1")).size(), 14u);
  EXPECT_EQ(h.fs.getcwd().value(), h.install.lord_dir);
}

// A console that stopped showing the door (a sysop's terminal that took
// nothing for a minute) costs a line in the log, not the visit.
TEST_F(DoorRun, AConsoleThatStoppedShowingTheDoorIsLoggedOnceAndTheVisitGoesOn) {
  EXPECT_EQ(igm::kExitNormal, start_and_exit(igm::Save::kYes, [&] {
              h.console.notice = "Local terminal not reading";
              igm::kit(*door).present();
              door->sleep_ms(1000);
            }));
  expect_logged("VMOTH", "Local terminal not reading");
}

TEST_F(DoorRun, RunIsInTheGameDirectoryBetweenStartAndExit) {
  std::string cwd;
  start_and_exit(igm::Save::kYes, [&] { cwd = h.fs.getcwd().value(); });
  EXPECT_EQ(cwd, h.install.game_dir);
}

TEST_F(DoorRun, ChangedRecordIsWrittenAtItsPlaceAlone) {
  ASSERT_EQ(start_and_exit(igm::Save::kYes, [&] { door->player.gold += 1000; }), igm::kExitNormal);
  const std::string after = h.install.read("LORD/PLAYER.DAT");
  ASSERT_EQ(after.size(), player_before.size());
  // Gold in hand is the long at record byte 109 of record 1.
  size_t differing = 0;
  for (size_t i = 0; i < after.size(); ++i) differing += after[i] != player_before[i];
  EXPECT_GT(differing, 0u);
  EXPECT_EQ(after.substr(236), player_before.substr(236));
  EXPECT_EQ(after.substr(0, 109), player_before.substr(0, 109));
  EXPECT_EQ(after.substr(113, 123), player_before.substr(113, 123));
}

TEST_F(DoorRun, ExitWithoutSavingLeavesBothFiles) {
  ASSERT_EQ(start_and_exit(igm::Save::kNo,
                           [&] {
                             door->player.gold = 0;
                             door->settings.minutes_left = 5;
                           }),
            igm::kExitNormal);
  expect_nothing_saved();
}

TEST_F(DoorRun, NodeFileWriteBackKeepsFourteenLines) {
  // 16 lines, lower-case fairy: lines 4 and 5 are rewritten, 15 and 16 go.
  h.install.write("LORD/INFO.1", node1_with({{4, "fairy yes"}}) + "extra 15\r\nextra 16\r\n");
  ASSERT_EQ(start_and_exit(igm::Save::kYes, [&] { door->settings.minutes_left = 42; }),
            igm::kExitNormal);
  const auto before = split_crlf(node_before);
  const auto after = split_crlf(h.install.read("LORD/INFO.1"));
  ASSERT_EQ(after.size(), 14u);
  EXPECT_EQ(after[3], "FAIRY YES");
  EXPECT_EQ(after[4], "42");
  for (size_t i : {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(after[i], before[i]) << i;
}

TEST_F(DoorRun, NodeFileGetsFairyNoWithoutYes) {
  h.install.write("LORD/INFO.1", node1_with({{4, "fairy maybe"}}));
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1"))[3], "FAIRY NO");
}

TEST_F(DoorRun, NodeFileIsReplacedByRenameNeverDeletedFirst) {
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  const std::string node = h.install.lord_dir + "/INFO.1";
  bool renamed = false;
  for (const std::string& call : h.fs.calls) {
    EXPECT_NE(call, "unlink " + node);
    if (call == "rename " + node) renamed = true;
  }
  EXPECT_TRUE(renamed);
}

class DoorRunNode2 : public DoorRun {
 protected:
  DoorRunNode2() : DoorRun("/cpc:\\vmoth /n2 /hs1 /db") { node_file = "LORD/INFO.2"; }
};

TEST_F(DoorRunNode2, LowerCaseTailReadsTheSecondRecord) {
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  const igm::DoorSettings& s = door->settings;
  EXPECT_EQ(s.node, 2);
  EXPECT_EQ(s.handshake, 1);
  EXPECT_TRUE(s.debug_status);
  EXPECT_EQ(s.record_number, 2);
  EXPECT_TRUE(s.clean_mode);
  EXPECT_TRUE(s.fairy);
  // The last upper-case PORT line wins; the lower-case one does not count.
  EXPECT_EQ(s.irq, 3);
  EXPECT_EQ(igm::trim_right(door->player.name), "`#Brightwater");
  // Backtick codes are translated for the ANSI the node file gave.
  EXPECT_EQ(s.display_name.find('`'), std::string::npos);
  EXPECT_NE(s.display_name.find("Brightwater"), std::string::npos);
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.2")).size(), 14u);
}

class DoorRunNode12 : public DoorRun {
 protected:
  DoorRunNode12() : DoorRun("/CPC:\\VMOTH /N12") {
    h.install.write("LORD/INFO.12", node1_with({{1, "4"}, {6, "dorn the bold"}}));
    h.install.write("LORD/NODE12.DAT", "PORT 3F8 7\r\n");
    node_file = "LORD/INFO.12";
  }
};

TEST_F(DoorRunNode12, TwoDigitNodeNamesBothNodeFiles) {
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  EXPECT_EQ(igm::trim_right(door->settings.node_file_path), "C:\\LORD\\INFO.12");
  EXPECT_EQ(door->settings.irq, 7);
  // Line 1 holding 4 is record 5, bytes 944-1179; names match in any case.
  EXPECT_EQ(door->settings.record_number, 5);
  EXPECT_EQ(igm::trim_right(door->player.name), "Dorn the Bold");
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
  EXPECT_EQ(h.install.read("LORD/INFO.12"), node_before);
  EXPECT_TRUE(h.install.names_starting("LORD", "INFO$$$$.12").empty());
}

TEST_F(DoorRun, RemoteExitClosesTheLineWithoutHangingUp) {
  h.install.write("LORD/INFO.1", node1_with({{9, "1"}, {11, "19200"}}));
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  EXPECT_FALSE(door->settings.local_mode);
  EXPECT_EQ(h.link.opens, 1);
  EXPECT_EQ(h.link.opened.port, 1);
  EXPECT_EQ(h.link.opened.baud, 19200);  // the locked rate replaces 38400
  EXPECT_EQ(h.link.closes, 1);
  EXPECT_TRUE(h.link.dtr_calls.empty());
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1")).size(), 14u);
}

TEST_F(DoorRun, NodeFileHeldByAnotherNodeIsWaitedForAtStartUp) {
  const std::string target = h.install.lord_dir + "/INFO.1";
  // Held from before the start until three seconds after the credits'.
  const int64_t credits_end = h.clock.now_ms() + 1000;
  std::vector<std::string> row25;
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    if (call != "open" || path != target) return 0;
    if (h.clock.now_ms() >= credits_end && row25.size() < 4) {
      row25.push_back(door->screen.row_text(25));
    }
    return h.clock.now_ms() < credits_end + 3000 ? -EBUSY : 0;
  };
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  ASSERT_EQ(row25.size(), 4u);
  EXPECT_EQ(row25[1], "Waiting for file access # 1 (70)");
  EXPECT_EQ(row25[3], "Waiting for file access # 3 (70)");
  // The credit lines' second, then one second for each refusal.
  EXPECT_EQ(h.clock.sleeps, std::vector<int>(4, 1000));
  EXPECT_EQ(igm::waits_in_a_row(*door), 0);
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
}

// A hang-up while start-up waits for a file ends the run, but the record
// is not read yet: writing it back would put zeros over a player.
TEST_F(DoorRun, HangUpWhileStartUpWaitsSavesNothing) {
  const std::string target = h.install.lord_dir + "/PLAYER.DAT";
  int refusals = 0;
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    if (call != "open" || path != target || refusals >= 2) return 0;
    if (++refusals == 1) raise(SIGHUP);
    return -EBUSY;
  };
  EXPECT_EQ(start_and_exit(), igm::kExitFatal);
  igm::reset_hangup_flag();
  EXPECT_FALSE(started);
  expect_logged("LORD", "Carrier Lost!!, Terminating...");
  h.fs.rule = nullptr;
  expect_nothing_saved();
}

TEST_F(DoorRun, NodeFileHeldSevenTimesEndsTheStartUp) {
  const std::string target = h.install.lord_dir + "/INFO.1";
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    return call == "open" && path == target ? -EBUSY : 0;
  };
  EXPECT_EQ(start_and_exit(), igm::kExitFatal);
  EXPECT_FALSE(started);
  expect_logged("LORD", "File access error #70 (INFO.1)");
  h.fs.rule = nullptr;
  expect_nothing_saved();
}

// -- Start-up reads its files while the credit lines stand. --

// A refusal met while the credits stand is no refusal yet: the file is
// read again after their second, and only a refusal then is waited for.
TEST_F(DoorRun, RefusalWhileTheCreditsStandIsNeitherShownNorWaitedFor) {
  const std::string target = h.install.lord_dir + "/INFO.1";
  const int64_t credits_end = h.clock.now_ms() + 1000;
  int refusals = 0;
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    if (call != "open" || path != target || h.clock.now_ms() >= credits_end) return 0;
    ++refusals;
    return -EBUSY;
  };
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(h.clock.sleeps, std::vector<int>{1000});
  EXPECT_EQ(h.console.all_frames().find("Waiting for file access"), std::string::npos);
  EXPECT_FALSE(h.install.exists("LORD/ZOZORI.ERR"));
  EXPECT_EQ(door->settings.minutes_left, 60);
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
}

// What was missing when the credits appeared is looked for again after
// their second, the names found before it forgotten.
TEST_F(DoorRun, NodeFileThatComesDuringTheCreditsIsReadAfterThem) {
  const std::string node = h.install.read("LORD/INFO.1");
  h.install.remove("LORD/INFO.1");
  int waits = 0;
  h.clock.on_wait = [&] {
    if (waits++ == 0) h.install.write("LORD/INFO.1", node);
  };
  ASSERT_EQ(start_and_exit(), igm::kExitNormal);
  EXPECT_FALSE(h.install.exists("LORD/ZOZORI.ERR"));
  EXPECT_EQ(door->settings.minutes_left, 60);
  EXPECT_EQ(igm::trim_right(door->player.name), "Grimwald");
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1")), split_crlf(node));
}

// A read ahead that got as far as the node file leaves nothing of what it
// read: a configuration file gone during the second stops the start-up as
// if it had never been read, and door exit stays where LORD started it.
TEST_F(DoorRun, ReadAheadThatFailedLeavesNothingOfItBehind) {
  h.install.remove("LORD/INFO.1");
  int waits = 0;
  h.clock.on_wait = [&] {
    if (waits++ == 0) h.install.remove("VMOTH/ZOZORI.DAT");
  };
  ASSERT_EQ(start_and_exit(), igm::kExitFatal);
  expect_logged("LORD", "Configfile NOT FOUND or INVALID CommandLine Parameter!!!, Terminating...");
  const igm::DoorSettings& s = door->settings;
  EXPECT_FALSE(s.configuration_read);
  EXPECT_TRUE(s.lord_directory.empty());
  EXPECT_TRUE(s.log_directory.empty());
  EXPECT_TRUE(s.node_file_path.empty());
  EXPECT_EQ(s.comm_port, 0);
  EXPECT_TRUE(igm::trim(door->player.name).empty());
  EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));
}

// -- A read-only or full disk while the run is written back. --

struct WriteBackFault {
  const char* name;
  const char* call;
  const char* file;  // the host file the call fails on, in LORD/
  int error;
  const char* message;
  bool player_saved;  // the record was written whole before the fault
};

class WriteBack : public DoorRun, public ::testing::WithParamInterface<WriteBackFault> {};

TEST_P(WriteBack, FaultEndsTheRunWithEachFileOldOrNewWhole) {
  const WriteBackFault& c = GetParam();
  const std::string target = h.install.lord_dir + "/" + c.file;
  std::array<uint8_t, igm::kPlayerRecordSize> new_record{};
  size_t sleeps_before = 0;
  const int status = start_and_exit(igm::Save::kYes, [&] {
    door->player.gold += 1000;
    door->settings.minutes_left = 7;
    new_record = igm::encode_player(door->player);
    sleeps_before = h.clock.sleeps.size();
    h.fs.rule = [&](const std::string& call, const std::string& path) {
      // The node file's temporary name carries this process's own ending.
      return call == c.call && path.starts_with(target) ? -c.error : 0;
    };
  });
  EXPECT_EQ(status, igm::kExitFatal);
  expect_logged("VMOTH", c.message);
  EXPECT_NE(h.console.all_frames().find(c.message), std::string::npos);

  // Six waits of a second, then the stop's own second; a refusal that
  // waiting cannot cure is not waited for.
  const std::vector<int> waits(h.clock.sleeps.begin() + static_cast<long>(sleeps_before),
                               h.clock.sleeps.end());
  EXPECT_EQ(waits, std::vector<int>(c.error == EACCES ? 1 : 7, 1000));

  std::string saved = player_before;
  saved.replace(0, new_record.size(), reinterpret_cast<const char*>(new_record.data()),
                new_record.size());
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), c.player_saved ? saved : player_before);
  // A record that cannot be written does not cost the node file its
  // minutes: the exit goes on with what it can still save.
  if (std::string(c.file) == "PLAYER.DAT") {
    std::vector<std::string> node = split_crlf(node_before);
    node[4] = "7";
    EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1")), node);
  } else {
    EXPECT_EQ(h.install.read("LORD/INFO.1"), node_before);
  }
  EXPECT_TRUE(h.install.names_starting("LORD", "INFO$$$$.1").empty());
  EXPECT_EQ(h.fs.getcwd().value(), h.install.lord_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteBack,
    ::testing::Values(WriteBackFault{"player_open_refused", "open", "PLAYER.DAT", EACCES,
                                     "File access error #70 (PLAYER.DAT)", false},
                      WriteBackFault{"player_pwrite_read_only", "pwrite", "PLAYER.DAT", EACCES,
                                     "File access error #70 (PLAYER.DAT)", false},
                      WriteBackFault{"player_pwrite_full", "pwrite", "PLAYER.DAT", ENOSPC,
                                     "File access error #75 (PLAYER.DAT)", false},
                      WriteBackFault{"player_fsync_full", "fsync", "PLAYER.DAT", ENOSPC,
                                     "File access error #75 (PLAYER.DAT)", true},
                      WriteBackFault{"node_temp_open_refused", "open", "INFO$$$$.1", EACCES,
                                     "File access error #70 (INFO.1)", true},
                      WriteBackFault{"node_temp_write_full", "write", "INFO$$$$.1", ENOSPC,
                                     "File access error #75 (INFO.1)", true},
                      WriteBackFault{"node_temp_fsync_full", "fsync", "INFO$$$$.1", ENOSPC,
                                     "File access error #75 (INFO.1)", true},
                      WriteBackFault{"node_rename_refused", "rename", "INFO.1", EACCES,
                                     "File access error #70 (INFO.1)", true},
                      WriteBackFault{"node_rename_full", "rename", "INFO.1", ENOSPC,
                                     "File access error #75 (INFO.1)", true}),
    [](const ::testing::TestParamInfo<WriteBackFault>& param) { return param.param.name; });

// LORD's player file renamed away during the visit (a maintenance run, a
// restore) is not made anew: a new file would hold zeros for every other
// player. The save waits for it like any missing file, then stops.
TEST_F(DoorRun, VanishedPlayerFileIsNeverRecreated) {
  const int status = start_and_exit(igm::Save::kYes, [&] {
    door->player.gold += 1000;
    std::filesystem::rename(h.install.path("LORD/PLAYER.DAT"), h.install.path("LORD/PLAYER.OLD"));
  });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_FALSE(h.install.exists("LORD/PLAYER.DAT"));
  EXPECT_EQ(h.install.read("LORD/PLAYER.OLD"), player_before);
  expect_logged("VMOTH", "File access error #53 (PLAYER.DAT)");
}

// The file that stopped the visit is not tried again at its end: the
// other saves are made at once.
TEST_F(DoorRun, FileThatStoppedTheVisitIsNotTriedAgainAtItsEnd) {
  const std::string players = h.install.lord_dir + "/PLAYER.DAT";
  int opens = 0;
  bool hook_ran = false;
  const int status = start_and_exit(igm::Save::kYes, [&] {
    door->settings.minutes_left = 9;
    door->set_save_hook([&] { hook_ran = true; });
    h.fs.rule = [&](const std::string& call, const std::string& path) {
      if (call != "open" || path != players) return 0;
      ++opens;
      return -EBUSY;
    };
    igm::with_retry(*door, [&] {
      igm::shared_open(*door, "C:\\LORD\\PLAYER.DAT", igm::OpenMode::kExistingRandom);
    });
  });
  EXPECT_EQ(status, igm::kExitFatal);
  expect_logged("VMOTH", "File access error #70 (PLAYER.DAT)");
  EXPECT_EQ(opens, 7);
  EXPECT_TRUE(hook_ran);
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1"))[4], "9");
}

// A stop after six waits on one file leaves the saves their own six: a
// record refused twice on the way out is still written.
TEST_F(DoorRun, SavesAfterAStopWaitOutTheirOwnRefusals) {
  const std::string news = h.install.lord_dir + "/LOGNOW.TXT";
  const std::string players = h.install.lord_dir + "/PLAYER.DAT";
  int record_refusals = 0;
  const int status = start_and_exit(igm::Save::kYes, [&] {
    door->player.gems = 99;
    h.fs.rule = [&](const std::string& call, const std::string& path) {
      if (call == "open" && path == news) return -EBUSY;
      return call == "pwrite" && path == players && record_refusals++ < 2 ? -EBUSY : 0;
    };
    igm::shared_open(*door, "C:\\LORD\\LOGNOW.TXT", igm::OpenMode::kAppend);
  });
  EXPECT_EQ(status, igm::kExitFatal);
  expect_logged("VMOTH", "File access error #70 (LOGNOW.TXT)");
  EXPECT_EQ(record_refusals, 3);
  std::array<uint8_t, igm::kPlayerRecordSize> saved{};
  const std::string file = h.install.read("LORD/PLAYER.DAT");
  std::copy_n(file.begin(), saved.size(), saved.begin());
  EXPECT_EQ(igm::decode_player(saved).gems, 99);
}

TEST_F(DoorRun, RefusalWhileWritingBackIsWaitedOut) {
  const std::string target = h.install.lord_dir + "/PLAYER.DAT";
  int refusals = 0;
  const int status = start_and_exit(igm::Save::kYes, [&] {
    door->player.gems = 99;
    h.fs.rule = [&](const std::string& call, const std::string& path) {
      return call == "pwrite" && path == target && refusals++ < 2 ? -EBUSY : 0;
    };
  });
  EXPECT_EQ(status, igm::kExitNormal);
  EXPECT_EQ(igm::waits_in_a_row(*door), 0);
  EXPECT_EQ(igm::decode_player([&] {
              std::array<uint8_t, igm::kPlayerRecordSize> b{};
              const std::string file = h.install.read("LORD/PLAYER.DAT");
              std::copy_n(file.begin(), b.size(), b.begin());
              return b;
            }())
                .gems,
            99);
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1")).size(), 14u);
  EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));
}

// -- The failure table of the start-up. --

// -- The game's save hook: what must be written before the record. --

TEST_F(DoorRun, SaveHookRunsOnceBeforeTheRecordIsWritten) {
  const std::string record = "pwrite " + h.install.lord_dir + "/PLAYER.DAT";
  int runs = 0;
  bool record_written_before = true;
  ASSERT_EQ(start_and_exit(igm::Save::kYes,
                           [&] {
                             door->set_save_hook([&] {
                               ++runs;
                               record_written_before =
                                   std::count(h.fs.calls.begin(), h.fs.calls.end(), record) > 0;
                             });
                           }),
            igm::kExitNormal);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(record_written_before);
  EXPECT_EQ(std::count(h.fs.calls.begin(), h.fs.calls.end(), record), 1);
}

TEST_F(DoorRun, SaveHookIsNotRunByAnExitWithoutSaving) {
  int runs = 0;
  ASSERT_EQ(start_and_exit(igm::Save::kNo, [&] { door->set_save_hook([&] { ++runs; }); }),
            igm::kExitNormal);
  EXPECT_EQ(runs, 0);
  expect_nothing_saved();
}

struct HookFailure {
  const char* name;
  std::function<void(igm::Door&)> hook;
  const char* message;
};

class FailingSaveHook : public DoorRun, public ::testing::WithParamInterface<HookFailure> {};

// However the hook fails, its stop is logged and the record and the node
// file are written all the same: a player never loses a visit to it.
TEST_P(FailingSaveHook, IsLoggedAndTheRecordIsWrittenAllTheSame) {
  const HookFailure& c = GetParam();
  std::array<uint8_t, igm::kPlayerRecordSize> new_record{};
  const int status = start_and_exit(igm::Save::kYes, [&] {
    door->player.gems = 77;
    door->settings.minutes_left = 9;
    new_record = igm::encode_player(door->player);
    door->set_save_hook([&] { c.hook(*door); });
  });
  EXPECT_EQ(status, igm::kExitFatal);
  expect_logged("VMOTH", c.message);
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT").substr(0, igm::kPlayerRecordSize),
            std::string(new_record.begin(), new_record.end()));
  EXPECT_EQ(split_crlf(h.install.read("LORD/INFO.1"))[4], "9");
  EXPECT_EQ(h.fs.getcwd().value(), h.install.lord_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, FailingSaveHook,
    ::testing::Values(
        HookFailure{"file_missing_after_the_waits",
                    [](igm::Door& d) { igm::shared_open(d, "NOSUCH.DAT", igm::OpenMode::kInput); },
                    "File access error #53 (NOSUCH.DAT)"},
        HookFailure{"numbered_error",
                    [](igm::Door&) { throw igm::RuntimeError(igm::kIllegalFunctionCall); },
                    "Program error #5, Terminating..."},
        HookFailure{"other_failure", [](igm::Door&) { throw std::runtime_error("broken"); },
                    "Program error #51, Terminating..."}),
    [](const ::testing::TestParamInfo<HookFailure>& param) { return param.param.name; });

TEST_F(DoorRun, SaveHookFailingInsideAStopWithSavingStillSavesTheRecord) {
  const int status = start_and_exit(igm::Save::kYes, [&] {
    door->player.gems = 55;
    door->set_save_hook([&] { igm::shared_open(*door, "NOSUCH.DAT", igm::OpenMode::kInput); });
    igm::fatal_stop(*door, "Carrier Lost!!, Terminating...", igm::Save::kYes);
  });
  EXPECT_EQ(status, igm::kExitFatal);
  const auto log = split_crlf(h.install.read("VMOTH/ZOZORI.ERR"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].substr(19), "Carrier Lost!!, Terminating...");
  EXPECT_EQ(log[1].substr(19), "File access error #53 (NOSUCH.DAT) " + h.install.game_dir +
                                   "/NOSUCH.DAT: No such file or directory (game directory "
                                   "\"C:\\VMOTH\" from the command line)");
  std::array<uint8_t, igm::kPlayerRecordSize> saved{};
  const std::string file = h.install.read("LORD/PLAYER.DAT");
  std::copy_n(file.begin(), saved.size(), saved.begin());
  EXPECT_EQ(igm::decode_player(saved).gems, 55);
}

struct StartFailure {
  const char* name;
  const char* tail;
  std::function<void(const testing_support::SampleInstall&)> prepare;
  // The log line: the established words, then the Linux path, the reason
  // and where the name came from; {root} stands for the installation.
  const char* message;
  bool program_error;  // the caller is told to notify the sysop first
};

std::string with_root(std::string text, const std::string& root) {
  for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

class StartUpFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(StartUpFailure, EndsWithItsMessageLoggedAndNothingSaved) {
  const StartFailure& c = GetParam();
  Harness h(c.tail);
  if (c.prepare) c.prepare(h.install);
  const std::string player = h.install.read("LORD/PLAYER.DAT");
  const std::string node = h.install.read("LORD/INFO.1");
  auto door = h.make_door();
  door->set_game(std::string(c.name) == "blank_name" ? "   " : "The Velvet Moth", " v1.5");
  bool returned = false;
  const int status = h.run(*door, [&] {
    door->start_up();
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_EQ(status, igm::kExitFatal);

  // Logged in the directory the run started in: the LORD side.
  const std::string log = h.install.read("LORD/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(0, 17), "12-21-2026-10:00:");
  const std::string message = with_root(c.message, h.install.root);
  EXPECT_EQ(log.substr(19), message + "\r\n");
  EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));

  // The sysop saw the established words on the local screen.
  const std::string words = message.substr(0, message.find("Terminating...") + 14);
  EXPECT_NE(h.console.all_frames().find(words), std::string::npos);
  EXPECT_EQ(h.console.all_frames().find("Program ERROR, please notify the SysOp ...") !=
                std::string::npos,
            c.program_error);

  if (h.install.exists("LORD/PLAYER.DAT")) {
    EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player);
  }
  if (h.install.exists("LORD/INFO.1")) {
    EXPECT_EQ(h.install.read("LORD/INFO.1"), node);
  }
  EXPECT_TRUE(h.install.names_starting("LORD", "INFO$$$$.1").empty());
  EXPECT_EQ(h.fs.getcwd().value(), h.install.lord_dir);
  EXPECT_EQ(h.link.opens, 0);
}

// Start-up reads its files while the credit lines stand, but a stop it met
// there is met again after their second: the sysop sees the credits alone
// for their second, then the stop, logged at its time and followed by its
// own second, as if nothing had been read before.
TEST_P(StartUpFailure, IsMetAfterTheCreditsSecond) {
  const StartFailure& c = GetParam();
  const bool before_credits = std::string(c.name) == "blank_name";
  Harness h(c.tail);
  if (c.prepare) c.prepare(h.install);
  auto door = h.make_door();
  door->set_game(before_credits ? "   " : "The Velvet Moth", " v1.5");
  int waits = 0;
  bool logged_at_credits = false;
  std::string screen_at_credits;
  h.clock.on_wait = [&] {
    if (waits++ > 0) return;
    logged_at_credits = h.install.exists("LORD/ZOZORI.ERR");
    screen_at_credits = door->screen.text();
  };
  EXPECT_EQ(h.run(*door, [&] { door->start_up(); }), igm::kExitFatal);

  const std::string log = h.install.read("LORD/ZOZORI.ERR");
  EXPECT_EQ(log.substr(0, 19), before_credits ? "12-21-2026-10:00:00" : "12-21-2026-10:00:01");
  EXPECT_EQ(h.clock.sleeps, std::vector<int>(before_credits ? 1 : 2, 1000));
  if (before_credits) return;
  EXPECT_FALSE(logged_at_credits);
  EXPECT_EQ(screen_at_credits.find("Terminating"), std::string::npos) << screen_at_credits;
  EXPECT_NE(screen_at_credits.find("IGM door kit"), std::string::npos) << screen_at_credits;
}

using Install = testing_support::SampleInstall;

INSTANTIATE_TEST_SUITE_P(
    Table, StartUpFailure,
    ::testing::Values(
        StartFailure{"blank_name", "/CPC:\\VMOTH /N1", nullptr,
                     "DoorName or version not defined!!!, Terminating...", false},
        StartFailure{"no_cp", "/N1", nullptr,
                     "Invalid Path Data on CommandLine!!!, Terminating... command line received: "
                     "\"/N1\"",
                     false},
        StartFailure{
            "no_config", "/CPC:\\VMOTH /N1", [](const Install& i) { i.remove("VMOTH/ZOZORI.DAT"); },
            "Configfile NOT FOUND or INVALID CommandLine Parameter!!!, Terminating... "
            "{root}/VMOTH/ZOZORI.DAT: No such file or directory (game directory \"C:\\VMOTH\" "
            "from the command line; command line received: \"/CPC:\\VMOTH /N1\")",
            false},
        StartFailure{"no_game_directory", "/CPC:\\NOWHERE /N1", nullptr,
                     "Configfile NOT FOUND or INVALID CommandLine Parameter!!!, Terminating... "
                     "{root}/NOWHERE/ZOZORI.DAT: No such file or directory (no directory "
                     "{root}/NOWHERE) (game directory \"C:\\NOWHERE\" from the command line; "
                     "command line received: \"/CPC:\\NOWHERE /N1\")",
                     false},
        // What a shell leaves of C:\DOORS\VMOTH when it takes the backslashes.
        StartFailure{"backslashes_taken", "/CPC:DOORSVMOTH /N1", nullptr,
                     "Configfile NOT FOUND or INVALID CommandLine Parameter!!!, Terminating... "
                     "{root}/DOORSVMOTH/ZOZORI.DAT: No such file or directory (no directory "
                     "{root}/DOORSVMOTH) (game directory \"C:DOORSVMOTH\" from the command line; "
                     "command line received: \"/CPC:DOORSVMOTH /N1\"; its backslashes are gone: "
                     "quote the line where a shell reads it)",
                     false},
        StartFailure{"no_player_file", "/CPC:\\VMOTH /N1",
                     [](const Install& i) { i.remove("LORD/PLAYER.DAT"); },
                     "Invalid configuration file!!!, Terminating... {root}/LORD/PLAYER.DAT: No "
                     "such file or directory (LORD directory from {root}/VMOTH/ZOZORI.DAT line 1)",
                     false},
        StartFailure{"wrong_lord_directory", "/CPC:\\VMOTH /N1",
                     [](const Install& i) {
                       i.write("VMOTH/ZOZORI.DAT",
                               crlf_lines({"C:\\LROD\\", "C:\\LORD\\", "Town", "", "", ""}));
                     },
                     "Invalid configuration file!!!, Terminating... {root}/LROD/PLAYER.DAT: No "
                     "such file or directory (no directory {root}/LROD) (LORD directory from "
                     "{root}/VMOTH/ZOZORI.DAT line 1)",
                     false},
        StartFailure{
            "no_node_file", "/CPC:\\VMOTH /N7", nullptr,
            "C:\\LORD\\INFO.7 NOT FOUND!!!, Terminating... {root}/LORD/INFO.7: No such "
            "file or directory (LORD directory from {root}/VMOTH/ZOZORI.DAT line 1; node 7 "
            "from the command line)",
            false},
        StartFailure{"no_node_port_file", "/CPC:\\VMOTH /N1",
                     [](const Install& i) { i.remove("LORD/NODE1.DAT"); },
                     "C:\\LORD\\NODE1.DAT NOT FOUND!!!, Terminating... {root}/LORD/NODE1.DAT: No "
                     "such file or directory (LORD directory from {root}/VMOTH/ZOZORI.DAT line 1; "
                     "node 1 from the command line)",
                     false},
        StartFailure{"name_mismatch", "/CPC:\\VMOTH /N1",
                     [](const Install& i) {
                       i.write("LORD/INFO.1", node1_with({{6, "Grimwald the Second"}}));
                     },
                     "Lord PLAYER.DAT Corrupt!!!, Terminating... {root}/LORD/PLAYER.DAT: record 0 "
                     "holds \"Grimwald\", {root}/LORD/INFO.1 line 6 expects \"Grimwald the "
                     "Second\"",
                     false},
        StartFailure{"record_past_end", "/CPC:\\VMOTH /N1",
                     [](const Install& i) {
                       i.write("LORD/INFO.1", node1_with({{1, "5"}}));
                     },
                     "Program error #5, Terminating... {root}/LORD/PLAYER.DAT: record 5 from "
                     "{root}/LORD/INFO.1 line 1 is past the end: the file holds 5 records (LORD "
                     "directory from {root}/VMOTH/ZOZORI.DAT line 1)",
                     true},
        StartFailure{"partial_last_record", "/CPC:\\VMOTH /N1",
                     [](const Install& i) {
                       // Record 6 is there only in part: there is no record 6.
                       i.write("LORD/PLAYER.DAT",
                               i.read("LORD/PLAYER.DAT") + std::string(200, 'x'));
                       i.write("LORD/INFO.1", node1_with({{1, "5"}}));
                     },
                     "Program error #5, Terminating... {root}/LORD/PLAYER.DAT: record 5 from "
                     "{root}/LORD/INFO.1 line 1 is past the end: the file holds 5 records (LORD "
                     "directory from {root}/VMOTH/ZOZORI.DAT line 1)",
                     true},
        StartFailure{"short_node_file", "/CPC:\\VMOTH /N1",
                     [](const Install& i) {
                       std::string n = node1_with({});
                       i.write("LORD/INFO.1", n.substr(0, n.rfind("CLEAN")));
                     },
                     "Program error #62, Terminating... {root}/LORD/INFO.1: ends after line 13, "
                     "the door reads 14 lines (LORD directory from {root}/VMOTH/ZOZORI.DAT line 1)",
                     true},
        StartFailure{
            "short_config", "/CPC:\\VMOTH /N1",
            [](const Install& i) {
              i.write("VMOTH/ZOZORI.DAT", crlf_lines({"C:\\LORD\\", "C:\\LORD\\", "Town"}));
            },
            "Program error #62, Terminating... {root}/VMOTH/ZOZORI.DAT: ends after line "
            "3, the door reads 6 lines (game directory \"C:\\VMOTH\" from the command "
            "line)",
            true},
        StartFailure{"no_node_switch", "/CPC:\\VMOTH", nullptr,
                     "No /N<node> after the game directory on CommandLine!!!, Terminating... "
                     "command line received: \"/CPC:\\VMOTH\"",
                     false},
        StartFailure{"no_directory_before_node_switch", "/CP/N1", nullptr,
                     "Invalid Path Data on CommandLine!!!, Terminating... command line received: "
                     "\"/CP/N1\"",
                     false},
        // Whatever came in stays one line of the log.
        StartFailure{"control_bytes_received", "/N1\r\n\x1b[2J", nullptr,
                     "Invalid Path Data on CommandLine!!!, Terminating... command line received: "
                     "\"/N1\\r\\n\\x1B[2J\"",
                     false},
        // An unmapped drive names the setting, not a missing file.
        StartFailure{"game_drive_unmapped", "/CPd:\\VMOTH /N1", nullptr,
                     "Drive D: of D:\\VMOTH\\ZOZORI.DAT has no ZOZORI_DRIVE_D setting!!!, "
                     "Terminating... (game directory from the command line)",
                     false},
        StartFailure{"lord_drive_unmapped", "/CPC:\\VMOTH /N1",
                     [](const Install& i) {
                       i.write("VMOTH/ZOZORI.DAT",
                               crlf_lines({"e:\\lord", "C:\\LORD\\", "Town Square", "", "", ""}));
                     },
                     "Drive E: of E:\\LORD\\PLAYER.DAT has no ZOZORI_DRIVE_E setting!!!, "
                     "Terminating... (LORD directory from {root}/VMOTH/ZOZORI.DAT line 1)",
                     false}),
    [](const ::testing::TestParamInfo<StartFailure>& param) { return param.param.name; });

}  // namespace

// The error trap's wait-and-retry, fatal stop and the error log, driven
// through an opened door on the sample installation with a fake clock.
#include "igm/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "igm/clock.h"
#include "igm/door.h"
#include "igm/door_kit.h"
#include "igm/text.h"
#include "tests/support/install.h"

namespace {

using testing_support::crlf_lines;
using testing_support::Harness;

constexpr const char* kNotify = "Program ERROR, please notify the SysOp ...";

// The sample's node 1 on comm port 1 instead of a local run.
void make_remote(Harness& h) {
  std::string node = h.install.read("LORD/INFO.1");
  // Line 9, the comm port: 0 becomes 1.
  size_t at = 0;
  for (int i = 0; i < 8; ++i) at = node.find("\r\n", at) + 2;
  node.replace(at, 1, "1");
  h.install.write("LORD/INFO.1", node);
}

class OpenDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare();
    door = h.make_door();
    door->set_game("The Velvet Moth", " v1.5");
    ASSERT_EQ(h.run(*door, [&] { door->start_up(); }), -1);
    player_before = h.install.read("LORD/PLAYER.DAT");
    node_before = h.install.read("LORD/INFO.1");
    sleeps_before = h.clock.sleeps.size();
  }
  virtual void prepare() {}

  // Runs `body` on the open door; the exit status, -1 if the run went on.
  int run(const std::function<void()>& body) { return h.run(*door, body); }

  std::vector<int> sleeps_since_start() const {
    return {h.clock.sleeps.begin() + static_cast<long>(sleeps_before), h.clock.sleeps.end()};
  }

  // Refuses the open of a file named `name` `times` times with `error`,
  // noting row 25 of the local screen at every try.
  void refuse_open(const std::string& name, int times, int error) {
    h.fs.rule = [this, name, times, error](const std::string& call, const std::string& path) {
      if (call != "open" || !path.ends_with(name)) return 0;
      row25.push_back(door->screen.row_text(25));
      return tries++ < times ? -error : 0;
    };
  }

  Harness h;
  std::unique_ptr<igm::Door> door;
  std::string player_before, node_before;
  size_t sleeps_before = 0;
  std::vector<std::string> row25;
  int tries = 0;
};

TEST_F(OpenDoor, RefusedOpenIsWaitedOutWithTheCountOnRowTwentyFive) {
  refuse_open("/LORD/LOGNOW.TXT", 3, EBUSY);
  igm::DosFile f;
  EXPECT_EQ(
      run([&] { f = igm::shared_open(*door, "c:\\lord\\lognow.txt", igm::OpenMode::kInput); }), -1);
  EXPECT_TRUE(f.is_open());
  EXPECT_EQ(tries, 4);
  EXPECT_EQ(sleeps_since_start(), std::vector<int>(3, 1000));
  ASSERT_EQ(row25.size(), 4u);
  EXPECT_EQ(row25[1], "Waiting for file access # 1 (70)");
  EXPECT_EQ(row25[2], "Waiting for file access # 2 (70)");
  EXPECT_EQ(row25[3], "Waiting for file access # 3 (70)");
  EXPECT_EQ(igm::waits_in_a_row(*door), 0);
  // Black on white across the whole row, for the sysop's eyes only.
  EXPECT_EQ(door->screen.cell(25, 1).attr, 0x70);
  EXPECT_EQ(door->screen.cell(25, 80).attr, 0x70);
  EXPECT_NE(h.console.all_frames().find("Waiting for file access # 3 (70)"), std::string::npos);
  EXPECT_TRUE(h.link.sent.empty());
}

TEST_F(OpenDoor, SeventhRefusalEndsTheRunKeepingTheVisit) {
  refuse_open("/LORD/LOGNOW.TXT", 1000, EBUSY);
  door->player.gold = 1;
  const int status =
      run([&] { igm::shared_open(*door, "C:\\LORD\\LOGNOW.TXT", igm::OpenMode::kAppend); });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_EQ(tries, 7);
  EXPECT_EQ(row25.back(), "Waiting for file access # 6 (70)");
  // Six waits, then the second the stop shows its message.
  EXPECT_EQ(sleeps_since_start(), std::vector<int>(7, 1000));
  const std::string log = h.install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "File access error #70 (LOGNOW.TXT) " + h.install.lord_dir +
                                "/LOGNOW.TXT: Device or resource busy (LORD directory from " +
                                h.install.game_dir + "/ZOZORI.DAT line 1)\r\n");
  // The news file failed, not the record: what the visit did is kept.
  std::array<uint8_t, igm::kPlayerRecordSize> saved{};
  const std::string players = h.install.read("LORD/PLAYER.DAT");
  std::copy_n(players.begin(), saved.size(), saved.begin());
  EXPECT_EQ(igm::decode_player(saved).gold, 1);
  EXPECT_EQ(players.substr(saved.size()), player_before.substr(saved.size()));
}

// During start-up there is nothing of a visit to keep yet.
TEST(StartUpRefusal, SeventhRefusalSavesNothing) {
  Harness h;
  const std::string players = h.install.read("LORD/PLAYER.DAT");
  const std::string node = h.install.read("LORD/INFO.1");
  h.fs.rule = [](const std::string& call, const std::string& path) {
    return call == "chdir" && path.ends_with("/VMOTH") ? -EBUSY : 0;
  };
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(h.run(*door, [&] { door->start_up(); }), igm::kExitFatal);
  EXPECT_NE(h.install.read("LORD/ZOZORI.ERR").find("File access error #70 (VMOTH)"),
            std::string::npos);
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), players);
  EXPECT_EQ(h.install.read("LORD/INFO.1"), node);
  EXPECT_EQ(std::count(h.fs.calls.begin(), h.fs.calls.end(),
                       "pwrite " + h.install.lord_dir + "/PLAYER.DAT"),
            0);
}

TEST_F(OpenDoor, MissingInputFileWaitsForFiftyThreeThenStops) {
  const int status =
      run([&] { igm::shared_open(*door, "C:\\LORD\\NOFILE.TXT", igm::OpenMode::kInput); });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_EQ(sleeps_since_start(), std::vector<int>(7, 1000));
  const std::string log = h.install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "File access error #53 (NOFILE.TXT) " + h.install.lord_dir +
                                "/NOFILE.TXT: No such file or directory (LORD directory from " +
                                h.install.game_dir + "/ZOZORI.DAT line 1)\r\n");
}

TEST_F(OpenDoor, OperationFailingAfterItsOpenStillEndsAtTheSeventhTry) {
  int attempts = 0;
  const int status = run([&] {
    igm::with_retry(*door, [&] {
      ++attempts;
      igm::DosFile f = igm::shared_open(*door, "C:\\LORD\\LOGNOW.TXT", igm::OpenMode::kInput);
      throw igm::RuntimeError(igm::kPathFileAccessError);
    });
  });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_EQ(attempts, 7);
  const std::string log = h.install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "File access error #75\r\n");
}

TEST_F(OpenDoor, RetriedOperationThatSucceedsSetsTheCountBack) {
  int attempts = 0;
  EXPECT_EQ(run([&] {
              igm::with_retry(*door, [&] {
                if (++attempts < 3) throw igm::RuntimeError(igm::kPermissionDenied);
              });
            }),
            -1);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(igm::waits_in_a_row(*door), 0);
  EXPECT_EQ(sleeps_since_start(), std::vector<int>(2, 1000));
}

TEST_F(OpenDoor, OtherErrorNumbersStopAtOnceAsProgramErrors) {
  const int status = run([&] { igm::error_trap(*door, 6); });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_EQ(sleeps_since_start(), std::vector<int>{1000});  // the stop's second alone
  const std::string log = h.install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "Program error #6, Terminating...\r\n");
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
}

// What waiting cannot cure stops at the first refusal, the reason in the
// line, so that no caller looks at a blank screen for six seconds; what
// may pass is waited out as ever.
TEST_F(OpenDoor, RefusalsWaitOnlyWhenWaitingCanCureThem) {
  struct Case {
    const char* name;
    const char* file;  // under the installation
    int error;         // 0: the file is simply not there
    int tries;
    const char* line;  // after the date; {root} the installation
  };
  const Case cases[] = {
      {"permission_denied", "LORD/LOGNOW.TXT", EACCES, 1,
       "File access error #70 (LOGNOW.TXT) {root}/LORD/LOGNOW.TXT: Permission denied (LORD "
       "directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
      {"not_permitted", "LORD/LOGNOW.TXT", EPERM, 1,
       "File access error #70 (LOGNOW.TXT) {root}/LORD/LOGNOW.TXT: Operation not permitted (LORD "
       "directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
      {"read_only_file_system", "LORD/LOGNOW.TXT", EROFS, 1,
       "File access error #75 (LOGNOW.TXT) {root}/LORD/LOGNOW.TXT: Read-only file system (LORD "
       "directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
      {"name_too_long", "LORD/LOGNOW.TXT", ENAMETOOLONG, 1,
       "File access error #75 (LOGNOW.TXT) {root}/LORD/LOGNOW.TXT: File name too long (LORD "
       "directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
      {"symlink_loop", "LORD/LOGNOW.TXT", ELOOP, 1,
       "File access error #75 (LOGNOW.TXT) {root}/LORD/LOGNOW.TXT: Too many levels of symbolic "
       "links (LORD directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
      {"missing_directory", "LORD/GONE/NEWS.TXT", 0, 1,
       "File access error #53 (NEWS.TXT) {root}/LORD/GONE/NEWS.TXT: No such file or directory "
       "(LORD directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
      {"busy", "LORD/LOGNOW.TXT", EBUSY, 7,
       "File access error #70 (LOGNOW.TXT) {root}/LORD/LOGNOW.TXT: Device or resource busy (LORD "
       "directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
      {"missing_file_of_a_directory_that_is_there", "LORD/NEWS.TXT", 0, 7,
       "File access error #53 (NEWS.TXT) {root}/LORD/NEWS.TXT: No such file or directory (LORD "
       "directory from {root}/VMOTH/ZOZORI.DAT line 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness fresh;
    auto d = fresh.make_door();
    d->set_game("The Velvet Moth", " v1.5");
    ASSERT_EQ(fresh.run(*d, [&] { d->start_up(); }), -1);
    const std::string host = fresh.install.path(c.file);
    int tries_made = 0;
    fresh.fs.rule = [&](const std::string& call, const std::string& path) {
      if (call != "open" || path != host) return 0;
      ++tries_made;
      return c.error == 0 ? 0 : -c.error;
    };
    const size_t sleeps = fresh.clock.sleeps.size();
    std::string dos = std::string("C:\\") + c.file;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    EXPECT_EQ(fresh.run(*d, [&] { igm::shared_open(*d, dos, igm::OpenMode::kInput); }),
              igm::kExitFatal);
    EXPECT_EQ(tries_made, c.tries);
    const std::vector<int> slept(fresh.clock.sleeps.begin() + static_cast<long>(sleeps),
                                 fresh.clock.sleeps.end());
    // Six waits of a second each, or none; then the second the stop shows
    // its message.
    EXPECT_EQ(slept, std::vector<int>(c.tries == 1 ? 1 : 7, 1000));
    std::string line = c.line;
    for (size_t at; (at = line.find("{root}")) != std::string::npos;) {
      line.replace(at, 6, fresh.install.root);
    }
    const std::string log = fresh.install.read("VMOTH/ZOZORI.ERR");
    ASSERT_GE(log.size(), 19u);
    EXPECT_EQ(log.substr(19), line + "\r\n");
  }
}

// At start-up too: LORD's player file that the BBS's user may not write
// ends the start-up at once, saying so.
TEST(StartUpRefusal, PlayerFileWithoutPermissionStopsAtOnce) {
  Harness h;
  const std::string players = h.install.lord_dir + "/PLAYER.DAT";
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    return call == "open" && path == players ? -EACCES : 0;
  };
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  EXPECT_EQ(h.run(*door, [&] { door->start_up(); }), igm::kExitFatal);
  const std::string log = h.install.read("LORD/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "File access error #70 (PLAYER.DAT) " + players +
                                ": Permission denied (LORD directory from " + h.install.game_dir +
                                "/ZOZORI.DAT line 1)\r\n");
  // The credits' second and the stop's: no wait for the file.
  EXPECT_EQ(h.clock.sleeps, std::vector<int>(2, 1000));
  EXPECT_EQ(h.console.all_frames().find("Waiting for file access"), std::string::npos);
}

TEST_F(OpenDoor, FatalStopWithSavingLogsThenWritesBack) {
  h.clock.set(2026, 12, 24, 22, 5, 13);
  door->settings.minutes_left = 33;
  h.install.write("VMOTH/ZOZORI.ERR", "an older line\r\n");
  const int status =
      run([&] { igm::fatal_stop(*door, "Carrier Lost!!, Terminating...", igm::Save::kYes); });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_EQ(h.install.read("VMOTH/ZOZORI.ERR"),
            "an older line\r\n12-24-2026-22:05:13Carrier Lost!!, Terminating...\r\n");
  ASSERT_FALSE(h.console.tones.empty());
  EXPECT_EQ(h.console.tones.back(), std::make_pair(3000, 18));
  EXPECT_NE(h.console.all_frames().find("Carrier Lost!!, Terminating..."), std::string::npos);
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
  EXPECT_NE(h.install.read("LORD/INFO.1").find("\r\n33\r\n"), std::string::npos);
  EXPECT_EQ(h.fs.getcwd().value(), h.install.lord_dir);
}

TEST_F(OpenDoor, RefusedErrorLogIsWaitedForToo) {
  refuse_open("ZOZORI.ERR", 2, EAGAIN);
  const int status =
      run([&] { igm::fatal_stop(*door, "Time Expired!!, Terminating...", igm::Save::kNo); });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_EQ(tries, 3);
  const std::string log = h.install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "Time Expired!!, Terminating...\r\n");
}

// No stop is ever silent: when no error log takes its line, the system's
// log gets the message, with the log that refused it and why, and so does
// the sysop's terminal once the door has given it back. A log that only
// the sysop can make writable is not waited for.
TEST_F(OpenDoor, ErrorLogThatCannotBeWrittenSendsTheMessageToTheSystemLog) {
  refuse_open("ZOZORI.ERR", 100, EACCES);
  EXPECT_EQ(run([&] { igm::fatal_stop(*door, "Time Expired!!, Terminating...", igm::Save::kNo); }),
            igm::kExitFatal);
  const std::string unlogged = "Time Expired!!, Terminating... (not in " + h.install.game_dir +
                               "/ZOZORI.ERR: File access error #70, Permission denied)";
  ASSERT_EQ(h.system_log.size(), 1u);
  EXPECT_EQ(h.system_log[0], unlogged);
  EXPECT_EQ(h.console.told,
            std::vector<std::string>{unlogged + " (also in the system log: journalctl -t vmoth)"});
  EXPECT_EQ(h.console.told_after_restores, 1);
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(sleeps_since_start(), std::vector<int>{1000});  // the stop's second alone
}

TEST_F(OpenDoor, ErrorLogThatTakesTheLineLeavesTheSystemLogAlone) {
  EXPECT_EQ(run([&] { igm::fatal_stop(*door, "Time Expired!!, Terminating...", igm::Save::kNo); }),
            igm::kExitFatal);
  EXPECT_TRUE(h.install.exists("VMOTH/ZOZORI.ERR"));
  EXPECT_TRUE(h.system_log.empty());
  EXPECT_TRUE(h.console.told.empty());
}

// The log line goes in whole: a full disk's fragment is cut off again.
TEST_F(OpenDoor, ErrorLogLineIsWholeOrNotThereAtAll) {
  h.install.write("VMOTH/ZOZORI.ERR", "an older line\r\n");
  int writes = 0;
  h.fs.rule = [&](const std::string& call, const std::string& path) {
    return call == "write" && path.ends_with("ZOZORI.ERR") && writes++ == 0 ? 5 : 0;
  };
  h.clock.set(2026, 12, 24, 22, 5, 13);
  EXPECT_EQ(run([&] { igm::fatal_stop(*door, "Time Expired!!, Terminating...", igm::Save::kNo); }),
            igm::kExitFatal);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(h.install.read("VMOTH/ZOZORI.ERR"),
            "an older line\r\n12-24-2026-22:05:13Time Expired!!, Terminating...\r\n");
}

// A log that stays refused costs the stop its line, never the player's
// record: the carrier-lost stop still writes the record and the node file.
TEST_F(OpenDoor, ErrorLogThatCannotBeWrittenStillLetsTheStopSave) {
  door->player.gold = 4242;
  door->settings.minutes_left = 21;
  refuse_open("ZOZORI.ERR", 100, EBUSY);
  const int status =
      run([&] { igm::fatal_stop(*door, "Carrier Lost!!, Terminating...", igm::Save::kYes); });
  EXPECT_EQ(status, igm::kExitFatal);
  EXPECT_EQ(tries, 7);
  EXPECT_EQ(row25.back().rfind("Waiting for file access # 6 (70)", 0), 0u);
  EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));
  EXPECT_NE(h.install.read("LORD/PLAYER.DAT"), player_before);
  EXPECT_NE(h.install.read("LORD/INFO.1").find("\r\n21\r\n"), std::string::npos);
}

// -- Locks that other nodes hold --

// The daily file, locked by another node for as long as `other` lives.
class LockedFile : public OpenDoor {
 protected:
  void SetUp() override {
    OpenDoor::SetUp();
    host = h.install.game_dir + "/VMOTH_PD.DAT";
    other = std::make_unique<igm::FileLock>(igm::posix_file_system(), host);
  }
  // Takes the lock the way the kit's saves do.
  int take() {
    return run([&] { igm::with_retry(*door, [&] { igm::FileLock mine(door->fs(), host); }); });
  }
  // Counts the door's tries, noting row 25 at each.
  void count_tries(const std::function<void(int)>& at_try = {}) {
    h.fs.rule = [this, at_try](const std::string& call, const std::string& path) {
      if (call == "lock" && path == host) {
        row25.push_back(door->screen.row_text(25));
        if (at_try) at_try(++tries);
      }
      return 0;
    };
  }
  std::string host;
  std::unique_ptr<igm::FileLock> other;
};

TEST_F(LockedFile, LockNeverReleasedIsWaitedOutThenStopsNamingTheFile) {
  count_tries([](int) {});
  door->player.gold = 4242;
  EXPECT_EQ(take(), igm::kExitFatal);
  const std::string log = h.install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "File access error #70 (VMOTH_PD.DAT) " + h.install.game_dir +
                                "/VMOTH_PD.DAT: held under another node's lock (game directory "
                                "\"C:\\VMOTH\" from the command line)\r\n");
  // Seven seconds of tries, the count shown after each of the first six.
  int64_t waited = 0;
  for (int ms : sleeps_since_start()) waited += ms;
  EXPECT_EQ(waited, 7000 + 1000);  // and the stop's own second
  EXPECT_GT(tries, 7 * 10);
  EXPECT_NE(std::find(row25.begin(), row25.end(), "Waiting for file access # 1 (70)"), row25.end());
  EXPECT_EQ(row25.back(), "Waiting for file access # 6 (70)");
}

TEST_F(LockedFile, LockReleasedWithinASecondIsNoWaitAtAll) {
  count_tries([this](int n) {
    if (n == 4) other.reset();
  });
  EXPECT_EQ(take(), -1);
  EXPECT_EQ(tries, 4);
  EXPECT_EQ(sleeps_since_start(), std::vector<int>(3, 20));
  EXPECT_EQ(igm::waits_in_a_row(*door), 0);
  EXPECT_EQ(h.console.all_frames().find("Waiting for file access"), std::string::npos);
}

// The caller hangs up while the node waits: the visit ends at once as a
// lost carrier, with the record saved, not after the lock comes free.
class LockedFileRemote : public LockedFile {
 protected:
  void prepare() override { make_remote(h); }
};

TEST_F(LockedFileRemote, HangUpWhileWaitingEndsTheVisitAtOnce) {
  ASSERT_FALSE(door->settings.local_mode);
  door->player.gold = 4242;
  count_tries([this](int n) {
    if (n == 3) h.link.lost = true;
  });
  EXPECT_EQ(take(), igm::kExitFatal);
  EXPECT_EQ(tries, 3);
  const std::string log = h.install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "Carrier Lost!!, Terminating...\r\n");
  EXPECT_NE(h.install.read("LORD/PLAYER.DAT"), player_before);
}

// The log goes to the log directory only when its marker is there.
class LogDirectory : public OpenDoor {
 protected:
  void prepare() override {
    std::filesystem::create_directory(h.install.path("LOGS"));
    h.install.write("VMOTH/ZOZORI.DAT",
                    crlf_lines({"C:\\LORD\\", "c:\\logs", "Town Square", "a", "b", "c"}));
  }
};

TEST_F(LogDirectory, MarkerSendsTheLogThere) {
  h.install.write("LOGS/zozori1.dat", "");
  EXPECT_EQ(door->settings.log_dir(), "C:\\LOGS\\");
  EXPECT_EQ(run([&] { igm::fatal_stop(*door, "Test stop!!, Terminating...", igm::Save::kNo); }),
            igm::kExitFatal);
  EXPECT_NE(h.install.read("LOGS/ZOZORI.ERR").find("Test stop!!, Terminating...\r\n"),
            std::string::npos);
  EXPECT_FALSE(h.install.exists("VMOTH/ZOZORI.ERR"));
}

TEST_F(LogDirectory, WithoutMarkerTheCurrentDirectoryGetsIt) {
  EXPECT_EQ(run([&] { igm::fatal_stop(*door, "Test stop!!, Terminating...", igm::Save::kNo); }),
            igm::kExitFatal);
  EXPECT_FALSE(h.install.exists("LOGS/ZOZORI.ERR"));
  EXPECT_NE(h.install.read("VMOTH/ZOZORI.ERR").find("Test stop!!, Terminating...\r\n"),
            std::string::npos);
}

// A remote run: the caller is told to notify the sysop, the message itself
// stays local.
class RemoteDoor : public OpenDoor {
 protected:
  void prepare() override { make_remote(h); }
};

TEST_F(RemoteDoor, ProgramErrorReachesTheCallerAsANotice) {
  ASSERT_FALSE(door->settings.local_mode);
  ASSERT_EQ(h.link.opens, 1);
  h.forget_sent(*door);
  EXPECT_EQ(run([&] { igm::error_trap(*door, 5); }), igm::kExitFatal);
  EXPECT_NE(h.link.sent.find(kNotify), std::string::npos);
  EXPECT_EQ(h.link.sent.find("Program error #5"), std::string::npos);
  EXPECT_EQ(h.link.closes, 1);
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), player_before);
}

TEST(ErrorLogLine, DateThenTimeThenTheMessage) {
  struct Case {
    igm::LocalTime t;
    const char* message;
    const char* line;
  };
  const Case cases[] = {
      {{1996, 12, 24, 22, 5, 13, 0},
       "Carrier Lost!!, Terminating...",
       "12-24-1996-22:05:13Carrier Lost!!, Terminating...\r\n"},
      {{2026, 1, 2, 3, 4, 5, 999},
       "File access error #70",
       "01-02-2026-03:04:05File access error #70\r\n"},
      {{2000, 10, 31, 0, 0, 0, 0}, "", "10-31-2000-00:00:00\r\n"},
      {{2000, 10, 31, 0, 0, 0, 0},
       "cannot open /dev/tty\r\nS0",
       "10-31-2000-00:00:00cannot open /dev/tty  S0\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(igm::error_log_line(c.t, c.message), c.line);
}

}  // namespace

TEST(FakeClockDates, BeforeTwoThousandToo) {
  testing_support::FakeClock clock;
  clock.set(1996, 12, 24, 22, 5, 13);
  EXPECT_EQ(igm::error_log_line(clock.now(), "x"), "12-24-1996-22:05:13x\r\n");
}

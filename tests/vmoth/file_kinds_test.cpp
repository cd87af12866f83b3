// Something else than a file at a name the door opens: a FIFO (whose open
// or read would wait for a writer that never comes), a directory, a device
// (bytes without end). The door opens without waiting and takes regular
// files only: anything else is that file's error, and the visit goes on
// where it can do without the file. Whatever is at the name stays there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/hang_guard.h"
#include "tests/support/install.h"
#include "vmoth/brawl/brawl_parts.h"
#include "vmoth/game.h"

namespace {

enum class Thing { kFifo, kDirectory, kDevice };

const char* name_of(Thing t) {
  return t == Thing::kFifo ? "fifo" : t == Thing::kDirectory ? "directory" : "device";
}

// Puts the thing at the path, the file that was there gone. False when
// this process may not make it (a device needs root).
bool plant(const std::string& path, Thing t) {
  std::filesystem::remove(path);
  switch (t) {
    case Thing::kFifo:
      return mkfifo(path.c_str(), 0666) == 0;
    case Thing::kDirectory:
      return mkdir(path.c_str(), 0777) == 0;
    case Thing::kDevice:
      // A zero device of its own, in the test's tree: reading it never ends.
      return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
  }
  return false;
}

bool still_there(const std::string& path, Thing t) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return t == Thing::kFifo        ? S_ISFIFO(st.st_mode)
         : t == Thing::kDirectory ? S_ISDIR(st.st_mode)
                                  : S_ISCHR(st.st_mode);
}

struct Place {
  const char* name;
  const char* file;    // relative to the installation
  const char* keys;    // a visit that opens it
  const char* logged;  // in the stop's log line; "" when the visit goes on
};

const Place kPlaces[] = {
    {"configuration", "VMOTH/ZOZORI.DAT", "", "Configfile NOT FOUND"},
    {"node_file", "LORD/INFO.1", "", "INFO.1 NOT FOUND"},
    {"node_port_file", "LORD/NODE1.DAT", "", "NODE1.DAT NOT FOUND"},
    {"players", "LORD/PLAYER.DAT", "", "Invalid configuration file"},
    {"title_screen", "VMOTH/MAINSCR.BBS", "\r\rR\r", ""},
    {"daily", "VMOTH/VMOTH_PD.DAT", "\r\rR\r", "(VMOTH_PD.DAT)"},
    {"wall", "VMOTH/VMOTHB.DAT", "\r\rWRCLR\r", "(VMOTHB.DAT)"},
    {"news", "LORD/LOGNOW.TXT", "\r\rL\rR\r", "(LOGNOW.TXT)"},
    {"intent", "VMOTH/VMOTH_TX.1", "\r\rR\r", "(VMOTH_TX.1)"},
};

struct Case {
  Place place;
  Thing thing;
};

std::string case_name(const ::testing::TestParamInfo<Case>& p) {
  return std::string(p.param.place.name) + "_" + name_of(p.param.thing);
}

class NotAFile : public ::testing::TestWithParam<Case> {};

TEST_P(NotAFile, IsAFileErrorOrDoneWithoutAndNeverWaitedFor) {
  const Case& c = GetParam();
  testing_support::Harness h;
  const std::string path = h.install.path(c.place.file);
  if (!plant(path, c.thing)) GTEST_SKIP() << "cannot make a " << name_of(c.thing) << " here";
  for (char k : std::string(c.place.keys)) {
    h.console.script.pause(1);
    h.console.script.key(std::string(1, k));
  }
  const testing_support::HangGuard guard;
  auto door = h.make_door();
  const int status = vmoth::play(*door);
  const std::string logs = h.install.read("VMOTH/ZOZORI.ERR") + h.install.read("LORD/ZOZORI.ERR");
  if (*c.place.logged == '\0') {
    EXPECT_EQ(status, igm::kExitNormal) << logs;
  } else {
    EXPECT_EQ(status, igm::kExitFatal);
    EXPECT_NE(logs.find(c.place.logged), std::string::npos) << logs;
  }
  EXPECT_TRUE(still_there(path, c.thing));
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Place& p : kPlaces) {
    for (Thing t : {Thing::kFifo, Thing::kDirectory, Thing::kDevice}) cases.push_back({p, t});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Names, NotAFile, ::testing::ValuesIn(all_cases()), case_name);

const Thing kThings[] = {Thing::kFifo, Thing::kDirectory, Thing::kDevice};

// The brawl's files, read only once a brawl has begun.
TEST(NotAFileInABrawl, IsThatFilesError) {
  for (std::string_view file : {vmoth::brawl_parts::kOpponentFile, vmoth::brawl_parts::kItemFile}) {
    for (Thing t : kThings) {
      SCOPED_TRACE(std::string(file) + " as a " + name_of(t));
      testing_support::Harness h;
      const std::string path = h.install.path("VMOTH/" + std::string(file));
      if (!plant(path, t)) continue;  // a device needs root
      const testing_support::HangGuard guard;
      auto door = h.make_door();
      door->set_game(vmoth::kGameName, vmoth::kGameVersion);
      door->start_up();
      vmoth::Visit visit(*door);
      EXPECT_EQ(h.run(*door, [&] { vmoth::brawl_parts::file_line(visit, file, 1); }),
                igm::kExitFatal);
      EXPECT_NE(h.install.read("VMOTH/ZOZORI.ERR").find("(" + std::string(file) + ")"),
                std::string::npos);
      EXPECT_TRUE(still_there(path, t));
    }
  }
}

// The error log itself: the stop it cannot take goes to the system's log.
TEST(NotAFileAsTheErrorLog, SendsTheStopToTheSystemLog) {
  for (Thing t : kThings) {
    SCOPED_TRACE(name_of(t));
    testing_support::Harness h;
    const std::string path = h.install.path("VMOTH/ZOZORI.ERR");
    if (!plant(path, t)) continue;
    h.fs.rule = [](const std::string& call, const std::string& file) {
      return call == "open" && file.ends_with("/LOGNOW.TXT") ? -EACCES : 0;
    };
    for (char k : std::string("\r\rL\r")) {
      h.console.script.pause(1);
      h.console.script.key(std::string(1, k));
    }
    const testing_support::HangGuard guard;
    auto door = h.make_door();
    EXPECT_EQ(vmoth::play(*door), igm::kExitFatal);
    ASSERT_FALSE(h.system_log.empty());
    EXPECT_NE(h.system_log.back().find("File access error #70 (LOGNOW.TXT)"), std::string::npos)
        << h.system_log.back();
    EXPECT_TRUE(still_there(path, t));
  }
}

}  // namespace

// A visit killed (SIGKILL: no handler, no clean-up) at any one of its file
// calls: every file it writes must be left old or new, and whole. The
// visit puts gems into the bank, looks around (gold, and LORD's news),
// adds a line to the bathroom wall and returns to town, so it appends to
// the news, replaces the wall, the day and LORD's node file, and writes
// the player's record in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "igm/text.h"
#include "tests/support/day_file.h"
#include "tests/support/install.h"
#include "tests/support/node_processes.h"
#include "vmoth/game.h"

namespace {

// The files a visit writes, relative to the installation's root.
const char* const kFiles[] = {"LORD/PLAYER.DAT",    "LORD/INFO.1",      "LORD/LOGNOW.TXT",
                              "VMOTH/VMOTH_PD.DAT", "VMOTH/VMOTHB.DAT", "VMOTH/ZOZORI.ERR",
                              "LORD/ZOZORI.ERR"};

using Files = std::map<std::string, std::string>;

// The sample installation with a day that no event interrupts, and a node
// file whose minutes the visit writes back in another form (" 60" becomes
// "60"), so that every file the visit writes has a new form to tell from
// the old.
void prepare(const testing_support::SampleInstall& install) {
  install.write("VMOTH/VMOTH_PD.DAT", testing_support::day_without_events("JOHN SMITH", 10));
  std::string node = install.read("LORD/INFO.1");
  node.replace(node.find("\r\n60\r\n"), 6, "\r\n 60\r\n");
  install.write("LORD/INFO.1", node);
}

Files files_of(const testing_support::SampleInstall& install) {
  Files f;
  for (const char* name : kFiles) f[name] = install.exists(name) ? install.read(name) : "<none>";
  return f;
}

// One visit in a child process, killed at its file call number `kill_at`
// (0: never). Returns the wait status; `calls` gets the number of file
// calls of a visit that was not killed.
int visit(const testing_support::SampleInstall& install, int kill_at, int& calls) {
  const std::string count_file = install.path("calls");
  const std::vector<int> statuses =
      testing_support::run_nodes_at_once(1, [&](int, const std::function<void()>&) {
        testing_support::NodeClock clock(1);
        auto console = std::make_unique<testing_support::ScriptedConsole>(clock.fake);
        for (char c : std::string("\r\rH2D2\r\rRL\rWRAkilled or not\rLR\r")) {
          console->script.pause(1);
          console->script.key(std::string(1, c));
        }
        testing_support::FaultFs files;
        int made = 0;
        files.rule = [&](const std::string&, const std::string&) {
          if (++made == kill_at) raise(SIGKILL);
          return 0;
        };
        if (chdir(install.lord_dir.c_str()) != 0) return 2;
        igm::Platform p = testing_support::node_platform(install, clock, std::move(console));
        p.fs = &files;
        igm::Door door(std::move(p), "/CPC:\\VMOTH /N1");
        const int status = vmoth::play(door);
        install.write("calls", std::to_string(made));
        return status;
      });
  calls = install.exists("calls") ? std::atoi(install.read("calls").c_str()) : 0;
  return statuses.empty() ? -1 : statuses[0];
}

TEST(KilledVisit, EveryFileIsOldOrNewWholeAfterAKillAtAnyFileCall) {
  Files before, after;
  int calls = 0;
  {
    testing_support::SampleInstall install;
    prepare(install);
    before = files_of(install);
    const int status = visit(install, 0, calls);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == igm::kExitNormal) << status;
    after = files_of(install);
  }
  ASSERT_GT(calls, 0);
  for (const auto& [name, bytes] : before) {
    if (name.ends_with("ZOZORI.ERR")) continue;
    EXPECT_NE(after.at(name), bytes) << name << " is written by the visit";
  }

  int killed = 0;
  for (int at = 1; at <= calls; ++at) {
    SCOPED_TRACE("killed at file call " + std::to_string(at));
    testing_support::SampleInstall install;
    prepare(install);
    int unused = 0;
    const int status = visit(install, at, unused);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ++killed;
    for (const auto& [name, bytes] : files_of(install)) {
      EXPECT_TRUE(bytes == before.at(name) || bytes == after.at(name)) << name << ":\n" << bytes;
    }
  }
  std::printf("%d kills at %d file calls of a visit: every file old or new, whole\n", killed,
              calls);
}

}  // namespace

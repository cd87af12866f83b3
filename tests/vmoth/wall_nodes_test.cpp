// Many nodes on one bathroom wall: eight processes, each the visit of its
// own player on its own node, add a line to VMOTHB.DAT at the same moment.
// The wall must come out whole, 18 lines, with every one of the eight new
// entries and the newest of the old ones above them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "igm/text.h"
#include "tests/support/install.h"
#include "vmoth/bathroom/bathroom.h"
#include "vmoth/visit.h"

namespace {

constexpr int kNodes = 8;
constexpr int kRounds = 5;

std::string player_of(int node) { return "Node " + std::to_string(node) + " player"; }

std::string text_of(int node, int round) {
  // Long enough that a torn write would show.
  return "round " + std::to_string(round) + " from node " + std::to_string(node) + " " +
         std::string(40, static_cast<char>('a' + node));
}

std::vector<std::string> crlf_split(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// One node's visit in a child process: start the door on its own node,
// wait for the others, read the wall and add a line. Never returns.
[[noreturn]] void run_node(const testing_support::SampleInstall& install, int node, int round,
                           int start_fd) {
  int status = 1;
  try {
    testing_support::FakeClock clock;
    auto console = std::make_unique<testing_support::ScriptedConsole>(clock);
    testing_support::ScriptedConsole& keys = *console;
    igm::Platform p;
    p.clock = &clock;
    p.fs = &igm::posix_file_system();
    p.env = install.env();
    p.make_console = [&console](const igm::ConsoleRequest&) -> std::unique_ptr<igm::Console> {
      return std::move(console);
    };
    p.make_link = [&clock]() -> std::unique_ptr<igm::Link> {
      return std::make_unique<testing_support::FakeLink>(clock);
    };
    if (chdir(install.lord_dir.c_str()) != 0) _exit(2);
    igm::Door door(std::move(p), "/CPC:\\VMOTH /N" + std::to_string(node));
    door.set_game(vmoth::kGameName, vmoth::kGameVersion);
    door.start_up();
    door.player.name = igm::fixed(player_of(node), 20);
    vmoth::Visit visit(door);
    keys.script.keys("RA" + text_of(node, round) + "\rL");

    char go;
    if (read(start_fd, &go, 1) < 0) _exit(3);  // all nodes at once: the pipe closes
    vmoth::bathroom(visit);
    status = 0;
  } catch (...) {
    status = 4;
  }
  _exit(status);  // the parent's installation and test state stay untouched
}

TEST(WallNodes, EightNodesAddingAtOnceLoseNoEntry) {
  testing_support::SampleInstall install;
  for (int node = 2; node <= kNodes; ++node) {
    const std::string n = std::to_string(node);
    install.write("LORD/INFO." + n, install.read("LORD/INFO.1"));
    install.write("LORD/NODE" + n + ".DAT", install.read("LORD/NODE1.DAT"));
  }

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<std::string> before = crlf_split(install.read("VMOTH/VMOTHB.DAT"));
    ASSERT_EQ(before.size(), 18u);

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int node = 1; node <= kNodes; ++node) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(start[1]);
        run_node(install, node, round, start[0]);
      }
      children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (size_t k = 0; k < children.size(); ++k) {
      int raw = 0;
      ASSERT_EQ(waitpid(children[k], &raw, 0), children[k]);
      EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "node " << k + 1 << " status " << raw;
    }

    // The last old entry on top, then the eight new ones, each whole, in
    // the order the nodes got the lock.
    const std::vector<std::string> after = crlf_split(install.read("VMOTH/VMOTHB.DAT"));
    ASSERT_EQ(after.size(), 18u) << install.read("VMOTH/VMOTHB.DAT");
    EXPECT_EQ(after[0], before[16]);
    EXPECT_EQ(after[1], before[17]);
    std::set<int> nodes;
    for (size_t line = 2; line < 18; line += 2) {
      int node = 0;
      for (int n = 1; n <= kNodes; ++n) {
        if (after[line] == "  `%" + player_of(n) + ":") node = n;
      }
      ASSERT_NE(node, 0) << "line " << line + 1 << ": " << after[line];
      EXPECT_EQ(after[line + 1], "  `2" + text_of(node, round)) << "line " << line + 2;
      nodes.insert(node);
    }
    EXPECT_EQ(nodes.size(), static_cast<size_t>(kNodes));
    for (int node = 1; node <= kNodes; ++node) {
      EXPECT_FALSE(install.exists("VMOTH/VMOTHBT." + std::to_string(node)));
    }
  }
}

}  // namespace

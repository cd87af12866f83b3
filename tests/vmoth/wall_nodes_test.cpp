// Many nodes on one bathroom wall: eight processes, each the visit of its
// own player on its own node, add a line to VMOTHB.DAT at the same moment.
// The wall must come out whole, 18 lines, with every one of the eight new
// entries and the newest of the old ones above them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "igm/text.h"
#include "tests/support/install.h"
#include "tests/support/node_processes.h"
#include "tests/support/text_rows.h"
#include "vmoth/bathroom/bathroom.h"
#include "vmoth/visit.h"

namespace {

using testing_support::repeated;
using testing_support::rows_of;
using testing_support::split_crlf;

constexpr int kNodes = 8;
constexpr int kRounds = 5;

std::string player_of(int node) { return "Node " + std::to_string(node) + " player"; }

std::string text_of(int node, int round) {
  // Long enough that a torn write would show.
  return "round " + std::to_string(round) + " from node " + std::to_string(node) + " " +
         std::string(40, static_cast<char>('a' + node));
}

// One node's visit: start the door on its own node, wait for the others,
// read the wall and add a line.
int run_node(const testing_support::SampleInstall& install, int node, int round,
             const std::function<void()>& go) {
  testing_support::NodeClock clock;
  auto console = std::make_unique<testing_support::ScriptedConsole>(clock.fake);
  console->script.keys("RA" + text_of(node, round) + "\rL");
  if (chdir(install.lord_dir.c_str()) != 0) return 2;
  igm::Door door(testing_support::node_platform(install, clock, std::move(console)),
                 "/CPC:\\VMOTH /N" + std::to_string(node));
  door.set_game(vmoth::kGameName, vmoth::kGameVersion);
  door.start_up();
  door.player.name = igm::fixed(player_of(node), 20);
  vmoth::Visit visit(door);

  go();
  vmoth::bathroom(visit);
  return 0;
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
    const std::vector<std::string> before = split_crlf(install.read("VMOTH/VMOTHB.DAT"));
    ASSERT_EQ(before.size(), 18u);

    const std::vector<int> statuses =
        testing_support::run_nodes_at_once(kNodes, [&](int node, const std::function<void()>& go) {
          return run_node(install, node, round, go);
        });
    ASSERT_EQ(statuses.size(), static_cast<size_t>(kNodes));
    for (size_t k = 0; k < statuses.size(); ++k) {
      EXPECT_TRUE(WIFEXITED(statuses[k]) && WEXITSTATUS(statuses[k]) == 0)
          << "node " << k + 1 << " status " << statuses[k];
    }

    // The last old entry on top, then the eight new ones, each whole, in
    // the order the nodes got the lock.
    const std::vector<std::string> after = split_crlf(install.read("VMOTH/VMOTHB.DAT"));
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

// Many nodes on one daily file: sixteen processes, each the visit of its
// own player, load and save the same VMOTH_PD.DAT over and over at the same
// time. No update may be lost and nothing else in the file may change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "igm/dosfs.h"
#include "igm/text.h"
#include "tests/support/install.h"
#include "tests/support/node_processes.h"
#include "vmoth/daily.h"
#include "vmoth/visit.h"

namespace {

constexpr int kNodes = 16;
constexpr int kSaves = 50;

std::string user_of(int node) {
  char name[32];
  std::snprintf(name, sizeof name, "NODE PLAYER %02d", node);
  return igm::fixed(name, 50);
}

// What node `node` keeps in memory before its save number `n`: every field
// tells the two apart.
vmoth::DailyRecord values(int node, int n) {
  vmoth::DailyRecord d;
  d.drinks_today = static_cast<int16_t>(n);
  d.info_today = static_cast<int16_t>(node);
  d.event_allowance = static_cast<int16_t>(3 + node % 5);
  d.events_today = static_cast<int16_t>(n % 7);
  for (size_t k = 0; k < d.bank.size(); ++k)
    d.bank[k] = static_cast<int16_t>(node * 1000 + n * 10 + k);
  return d;
}

std::string saved_record(const std::string& user, vmoth::DailyRecord d) {
  std::string out = "+NEW USER+\r\n" + user + "\r\n12-21-2026\r\n";
  for (const int16_t* v : vmoth::daily_fields(d)) out += " " + std::to_string(*v) + " \r\n";
  return out;
}

std::string fresh_record(const std::string& user, const std::string& date) {
  std::string out = "+NEW USER+\r\n" + user + "\r\n" + date + "\r\n";
  for (int k = 0; k < 18; ++k) out += "0\r\n";
  return out;
}

// One node's visit: start the door, load (a new player appends a record),
// then save again and again.
int run_node(const testing_support::SampleInstall& install, int node,
             const std::function<void()>& go) {
  testing_support::NodeClock clock;
  if (chdir(install.lord_dir.c_str()) != 0) return 2;
  igm::Door door(testing_support::node_platform(install, clock), "/CPC:\\VMOTH /N1");
  door.set_game(vmoth::kGameName, vmoth::kGameVersion);
  door.start_up();
  door.player.user_name = user_of(node);
  vmoth::Visit visit(door);

  go();
  vmoth::load_daily_record(visit);
  for (int n = 0; n < kSaves; ++n) {
    visit.daily = values(node, n);
    vmoth::save_daily_record(visit);
  }
  return 0;
}

TEST(Nodes, SixteenNodesSavingAtOnceLoseNoUpdate) {
  testing_support::SampleInstall install;
  // Even nodes have a record from yesterday; odd nodes are new players and
  // append theirs while the others save.
  const std::string head =
      "stray line\r\n" + fresh_record(igm::fixed("JOHN SMITH", 50), "12-20-2026");
  std::string file = head;
  for (int node = 0; node < kNodes; node += 2) {
    file += fresh_record(user_of(node), "12-20-2026") + "between " + std::to_string(node) + "\r\n";
  }
  install.write("VMOTH/VMOTH_PD.DAT", file);

  const std::vector<int> statuses =
      testing_support::run_nodes_at_once(kNodes, [&](int number, const std::function<void()>& go) {
        return run_node(install, number - 1, go);
      });
  ASSERT_EQ(statuses.size(), static_cast<size_t>(kNodes));
  for (size_t k = 0; k < statuses.size(); ++k) {
    EXPECT_TRUE(WIFEXITED(statuses[k]) && WEXITSTATUS(statuses[k]) == 0)
        << "node " << k << " status " << statuses[k];
  }

  // The even nodes' records, in place, with their last values; then the
  // odd nodes' records in the order their appends came.
  std::string expected = head;
  for (int node = 0; node < kNodes; node += 2) {
    expected += saved_record(user_of(node), values(node, kSaves - 1)) + "between " +
                std::to_string(node) + "\r\n";
  }
  const std::string after = install.read("VMOTH/VMOTH_PD.DAT");
  ASSERT_EQ(after.substr(0, expected.size()), expected);

  std::map<std::string, std::string> appended;
  for (int node = 1; node < kNodes; node += 2) {
    const std::string record = saved_record(user_of(node), values(node, kSaves - 1));
    appended[record.substr(0, record.find("\r\n12-21"))] = record;
  }
  std::string rest = after.substr(expected.size());
  int found = 0;
  while (!rest.empty()) {
    const auto it = appended.find(rest.substr(0, rest.find("\r\n12-21")));
    ASSERT_NE(it, appended.end()) << "unexpected lines: " << rest;
    ASSERT_EQ(rest.substr(0, it->second.size()), it->second);
    rest.erase(0, it->second.size());
    appended.erase(it);
    ++found;
  }
  EXPECT_EQ(found, kNodes / 2);
  EXPECT_TRUE(install.names_starting("VMOTH", "VMOTH_PD.tmp").empty());
}

// A node stopped inside its save (by a signal, a debugger, a machine that
// froze with the file system mounted) keeps the daily file's lock. Another
// node's save waits for it through the kit's wait-and-retry and then
// stops with the file named; it never waits for ever.
TEST(Nodes, ALockNeverReleasedStopsTheWaitingNodeInsteadOfHangingIt) {
  testing_support::SampleInstall install;
  const std::string before = fresh_record(user_of(0), "12-20-2026");
  install.write("VMOTH/VMOTH_PD.DAT", before);
  igm::FileLock stopped_node(igm::posix_file_system(), install.path("VMOTH/VMOTH_PD.DAT"));

  const std::vector<int> statuses =
      testing_support::run_nodes_at_once(1, [&](int, const std::function<void()>&) {
        testing_support::NodeClock clock(1);
        if (chdir(install.lord_dir.c_str()) != 0) return 2;
        igm::Door door(testing_support::node_platform(install, clock), "/CPC:\\VMOTH /N1");
        door.set_game(vmoth::kGameName, vmoth::kGameVersion);
        try {
          door.start_up();
          door.player.user_name = user_of(0);
          vmoth::Visit visit(door);
          vmoth::load_daily_record(visit);
          vmoth::save_daily_record(visit);
        } catch (const igm::DoorExitRequest& e) {
          return 10 + e.status;
        }
        return 0;
      });
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_TRUE(WIFEXITED(statuses[0]) && WEXITSTATUS(statuses[0]) == 10 + igm::kExitFatal)
      << statuses[0];
  const std::string log = install.read("VMOTH/ZOZORI.ERR");
  ASSERT_GE(log.size(), 19u);
  EXPECT_EQ(log.substr(19), "File access error #70 (VMOTH_PD.DAT) " + install.game_dir +
                                "/VMOTH_PD.DAT: held under another node's lock (game directory "
                                "\"C:\\VMOTH\" from the command line)\r\n");
  EXPECT_EQ(install.read("VMOTH/VMOTH_PD.DAT"), before);
}

}  // namespace

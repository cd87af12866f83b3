// Many nodes playing whole visits at once on one installation: each node
// is a process of its own, its player puts gems into the bank, looks
// around (gold found, told in LORD's news), adds a line to the bathroom
// wall and returns to town, visit after visit. Nothing may be lost: every
// piece of gold the news told is in the player's record, every gem that
// left the record is in the bank, the news holds every entry whole and the
// wall is whole.
//
// VMOTH_STRESS_NODES and VMOTH_STRESS_VISITS make it bigger (at most 99
// nodes); scripts/stress.sh runs it long.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "igm/news.h"
#include "igm/player.h"
#include "igm/text.h"
#include "tests/support/day_file.h"
#include "tests/support/install.h"
#include "tests/support/node_processes.h"
#include "tests/support/text_rows.h"
#include "vmoth/game.h"

namespace {

using testing_support::split_crlf;

constexpr int kStartGems = 1000;
constexpr int kStartBankGems = 10;
constexpr int kStartGold = 1000;

int setting(const char* name, int fallback, int most) {
  const char* value = std::getenv(name);
  const int n = value != nullptr ? std::atoi(value) : fallback;
  return std::clamp(n, 1, most);
}

std::string name_of(int node) { return "Node " + std::to_string(node); }
std::string user_of(int node) { return igm::fixed("NODE " + std::to_string(node) + " USER", 50); }

// Node n's player is record n: the sample's first player renamed.
std::string player_file(int nodes) {
  const std::string sample = sample::player_file();
  std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
  std::copy_n(sample.begin(), bytes.size(), bytes.begin());
  std::string file;
  for (int node = 1; node <= nodes; ++node) {
    igm::PlayerRecord r = igm::decode_player(bytes);
    r.name = igm::fixed(name_of(node), 20);
    r.user_name = user_of(node);
    r.gems = kStartGems;
    r.gold = kStartGold;
    const auto encoded = igm::encode_player(r);
    file.append(encoded.begin(), encoded.end());
  }
  return file;
}

std::string node_file(int node) {
  return testing_support::crlf_lines({std::to_string(node - 1), "3", "NO", "FAIRY NO", "60",
                                      name_of(node), "x", "y", "0", "38400", "0", "UART", "LOCAL",
                                      "CLEAN MODE OFF"});
}

// Every player's day: no event will take a key, 10 gems in the bank.
std::string day_file(int nodes) {
  std::string file;
  for (int node = 1; node <= nodes; ++node) {
    file += testing_support::day_without_events(user_of(node), kStartBankGems);
  }
  return file;
}

std::string wall_text(int node, int visit) {
  return "visit " + std::to_string(visit) + " of node " + std::to_string(node) + " " +
         std::string(30, static_cast<char>('a' + node % 26));
}

// Node `node`'s visits, one after another, each a door of its own.
int play_visits(const testing_support::SampleInstall& install, int node, int visits,
                const std::function<void()>& go) {
  go();
  for (int visit = 1; visit <= visits; ++visit) {
    testing_support::NodeClock clock;
    auto console = std::make_unique<testing_support::ScriptedConsole>(clock.fake);
    const std::string keys = "\r\rH2D2\r\rRL\rWRA" + wall_text(node, visit) + "\rLR\r";
    for (char c : keys) {
      console->script.pause(1);
      console->script.key(std::string(1, c));
    }
    // Each call brings its own minutes, as LORD gives them.
    install.write("LORD/INFO." + std::to_string(node), node_file(node));
    if (chdir(install.lord_dir.c_str()) != 0) return 2;
    igm::Door door(testing_support::node_platform(install, clock, std::move(console)),
                   "/CPC:\\VMOTH /N" + std::to_string(node));
    const int status = vmoth::play(door);
    if (status != igm::kExitNormal) return 10 + status;
  }
  return 0;
}

TEST(VisitNodes, WholeVisitsOnManyNodesAtOnceLoseNothing) {
  const int nodes = setting("VMOTH_STRESS_NODES", 8, 99);
  const int visits = setting("VMOTH_STRESS_VISITS", 2, 100000);
  testing_support::SampleInstall install;
  install.write("LORD/PLAYER.DAT", player_file(nodes));
  install.write("LORD/LOGNOW.TXT", "");
  install.write("VMOTH/VMOTH_PD.DAT", day_file(nodes));
  for (int node = 1; node <= nodes; ++node) {
    install.write("LORD/INFO." + std::to_string(node), node_file(node));
    install.write("LORD/NODE" + std::to_string(node) + ".DAT", install.read("LORD/NODE1.DAT"));
  }

  const std::vector<int> statuses =
      testing_support::run_nodes_at_once(nodes, [&](int node, const std::function<void()>& go) {
        return play_visits(install, node, visits, go);
      });
  ASSERT_EQ(statuses.size(), static_cast<size_t>(nodes));
  for (size_t k = 0; k < statuses.size(); ++k) {
    EXPECT_TRUE(WIFEXITED(statuses[k]) && WEXITSTATUS(statuses[k]) == 0)
        << "node " << k + 1 << " status " << statuses[k];
  }
  EXPECT_FALSE(install.exists("VMOTH/ZOZORI.ERR")) << install.read("VMOTH/ZOZORI.ERR");

  // The news: one whole entry per visit, and the gold each told.
  const std::vector<std::string> news = split_crlf(install.read("LORD/LOGNOW.TXT"));
  ASSERT_EQ(news.size(), static_cast<size_t>(2 * nodes * visits));
  std::map<std::string, int64_t> told;
  for (size_t line = 0; line < news.size(); line += 2) {
    char name[32] = {};
    long amount = 0;
    ASSERT_EQ(std::sscanf(news[line].c_str(),
                          "`%%%31[^`]`5 found %ld gold pieces at the Velvet Moth!", name, &amount),
              2)
        << news[line];
    told[name] += amount;
    EXPECT_EQ(news[line + 1], igm::news_separator());
  }

  // Each record holds the gold the news told and the gems the bank took;
  // each day holds those gems, once.
  const std::string players = install.read("LORD/PLAYER.DAT");
  ASSERT_EQ(players.size(), static_cast<size_t>(nodes) * igm::kPlayerRecordSize);
  const std::string days = install.read("VMOTH/VMOTH_PD.DAT");
  for (int node = 1; node <= nodes; ++node) {
    SCOPED_TRACE(name_of(node));
    std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
    std::copy_n(players.begin() + (node - 1) * static_cast<long>(igm::kPlayerRecordSize),
                bytes.size(), bytes.begin());
    const igm::PlayerRecord r = igm::decode_player(bytes);
    EXPECT_EQ(r.gold, kStartGold + told[name_of(node)]);
    EXPECT_EQ(r.gems, kStartGems - 2 * visits);
    const size_t at = days.find("+NEW USER+\r\n" + user_of(node) + "\r\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(days.find(user_of(node), at + 14), std::string::npos) << "a second record";
    const std::vector<std::string> day = split_crlf(days.substr(at, 400));
    EXPECT_EQ(igm::trim(day[16]), std::to_string(kStartBankGems + 2 * visits));
  }

  // The wall: whole, its newest entries from this run's visits.
  const std::vector<std::string> wall = split_crlf(install.read("VMOTH/VMOTHB.DAT"));
  ASSERT_EQ(wall.size(), 18u);
  for (size_t line = 0; line < 18 && nodes * visits >= 9; line += 2) {
    int node = 0, visit = 0;
    ASSERT_EQ(std::sscanf(wall[line].c_str(), "  `%%Node %d:", &node), 1) << wall[line];
    ASSERT_EQ(std::sscanf(wall[line + 1].c_str(), "  `2visit %d", &visit), 1) << wall[line + 1];
    EXPECT_EQ(wall[line + 1], "  `2" + wall_text(node, visit));
  }
  for (const char* dir : {"VMOTH", "LORD"}) {
    for (const char* temp : {"VMOTH_PD.tmp", "VMOTHBT.", "INFO$$$$."}) {
      EXPECT_TRUE(install.names_starting(dir, temp).empty()) << dir << "/" << temp;
    }
  }
  std::printf("%d nodes, %d visits each: %d visits, nothing lost\n", nodes, visits, nodes * visits);
}

}  // namespace

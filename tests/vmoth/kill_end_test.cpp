// A visit's end cut off: killed (SIGKILL) at each of its file calls and at
// random moments within it, or unable to write the player's record. After
// the player's next start, the goods in LORD's record and in the bar's bank
// are all as they were before the visit or all as after it, never a mix.
// The visit moves five of the six goods through the bank and finds gold.
// VMOTH_STRESS_END_KILLS sets how many random moments (scripts/stress.sh).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "igm/player.h"
#include "igm/text.h"
#include "tests/support/day_file.h"
#include "tests/support/install.h"
#include "tests/support/node_processes.h"
#include "vmoth/game.h"

namespace {

using testing_support::SampleInstall;
using SteadyClock = std::chrono::steady_clock;

// 2 gems and 5 charm in, 3 forest fights, a child and the horse out, a look
// around (gold), back to town.
constexpr char kVisitKeys[] = "\r\rH2D2\r\r1W3\r\r4D5\r\r5W1\r\r6Wy\rRL\rR\r";
// The next start: the title screens and back to town.
constexpr char kNextStartKeys[] = "\r\rR\r";

// Grimwald's gold, gems, forest fights, player fights, charm, children and
// horse, then the bank's six balances.
using Goods = std::array<int, 13>;

std::string describe(const Goods& g) {
  std::ostringstream s;
  s << "record gold " << g[0] << " gems " << g[1] << " forest " << g[2] << " fights " << g[3]
    << " charm " << g[4] << " children " << g[5] << " horse " << g[6] << "; bank";
  for (size_t i = 7; i < g.size(); ++i) s << " " << g[i];
  return s.str();
}

Goods goods_of(const SampleInstall& install) {
  const std::string players = install.read("LORD/PLAYER.DAT");
  std::array<uint8_t, igm::kPlayerRecordSize> bytes{};
  std::copy_n(players.begin(), bytes.size(), bytes.begin());
  const igm::PlayerRecord r = igm::decode_player(bytes);
  Goods g{r.gold, r.gems, r.forest_fights, r.player_fights, r.charm, r.children, r.horse};
  // The file holds Grimwald's day alone: its last six lines are the bank.
  std::vector<std::string> lines;
  const std::string day = install.read("VMOTH/VMOTH_PD.DAT");
  for (size_t at = 0; at < day.size();) {
    const size_t end = day.find("\r\n", at);
    lines.push_back(day.substr(at, end - at));
    at = end + 2;
  }
  for (size_t i = 0; i < 6 && lines.size() >= 21; ++i) {
    g[7 + i] = std::atoi(igm::trim(lines[15 + i]).c_str());
  }
  return g;
}

void prepare(const SampleInstall& install) {
  install.write("VMOTH/VMOTH_PD.DAT",
                testing_support::day_with_bank("JOHN SMITH", {5, 10, 0, 0, 2, 1}));
}

using Rule = std::function<int(const std::string& call, const std::string& path)>;

struct VisitPlan {
  std::string keys = kVisitKeys;
  int kill_at = 0;                // the file call that is killed, from 1; 0 none
  int end_pipe = -1;              // told with a byte when the end begins
  Rule end_fault;                 // the file layer from the end's beginning on
  bool record_read_only = false;  // PLAYER.DAT from the end's beginning on
};

// What a visit that was not killed counted.
struct Figures {
  int calls = 0;     // file calls of the whole visit
  int end_from = 0;  // the end's first file call: the intent's
  long end_us = 0;   // how long the end took
};

// Starts the visit in a child process of its own (this one's state stays
// as it is) and returns its id. The end begins with the first call on the
// intent.
pid_t spawn(const SampleInstall& install, const VisitPlan& plan) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int status = 4;
  try {
    testing_support::NodeClock clock(1);
    auto console = std::make_unique<testing_support::ScriptedConsole>(clock.fake);
    for (char c : plan.keys) {
      console->script.pause(1);
      console->script.key(std::string(1, c));
    }
    testing_support::FaultFs files;
    Figures f;
    SteadyClock::time_point end_began{};
    files.rule = [&](const std::string& call, const std::string& path) {
      ++f.calls;
      if (f.end_from == 0 && path.find("VMOTH_TX") != std::string::npos) {
        f.end_from = f.calls;
        end_began = SteadyClock::now();
        if (plan.end_pipe >= 0 && write(plan.end_pipe, "e", 1) < 0) _exit(3);
        if (plan.record_read_only) {
          files.read_only = [](const std::string& p) { return p.ends_with("/PLAYER.DAT"); };
        }
      }
      if (f.calls == plan.kill_at) raise(SIGKILL);
      return f.end_from > 0 && plan.end_fault ? plan.end_fault(call, path) : 0;
    };
    if (chdir(install.lord_dir.c_str()) != 0) _exit(2);
    igm::Platform p = testing_support::node_platform(install, clock, std::move(console));
    p.fs = &files;
    igm::Door door(std::move(p), "/CPC:\\VMOTH /N1");
    status = vmoth::play(door);
    f.end_us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - end_began)
            .count());
    install.write("figures", std::to_string(f.calls) + " " + std::to_string(f.end_from) + " " +
                                 std::to_string(f.end_us));
  } catch (...) {
  }
  _exit(status);
}

int wait_for(pid_t pid) {
  int raw = -1;
  if (pid > 0) waitpid(pid, &raw, 0);
  return raw;
}

int run_child(const SampleInstall& install, const VisitPlan& plan) {
  return wait_for(spawn(install, plan));
}

bool exited_normally(int raw) { return WIFEXITED(raw) && WEXITSTATUS(raw) == igm::kExitNormal; }
bool killed(int raw) { return WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL; }

Figures figures_of(const SampleInstall& install) {
  Figures f;
  std::istringstream(install.read("figures")) >> f.calls >> f.end_from >> f.end_us;
  return f;
}

// The goods before and after a visit that nobody cut off, and its figures.
struct Reference {
  Goods before{}, after{};
  Figures figures;
};

const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    SampleInstall install;
    prepare(install);
    r.before = goods_of(install);
    if (exited_normally(run_child(install, VisitPlan{}))) {
      r.after = goods_of(install);
      r.figures = figures_of(install);
    }
    return r;
  }();
  return ref;
}

// After the next start (which must end normally): 1 when the goods are as
// after the visit, 0 as before it, -1 a mix.
int settled(const SampleInstall& install) {
  VisitPlan next;
  next.keys = kNextStartKeys;
  const int raw = run_child(install, next);
  EXPECT_TRUE(exited_normally(raw)) << "the next start ended with " << raw;
  const Goods now = goods_of(install);
  if (now == reference().after) return 1;
  if (now == reference().before) return 0;
  ADD_FAILURE() << "a mix: " << describe(now) << "\n  before " << describe(reference().before)
                << "\n  after  " << describe(reference().after);
  return -1;
}

TEST(KilledEnd, RecordAndBankAreAsBeforeOrAsAfterTheVisitWhereverItsEndIsKilled) {
  const Reference& ref = reference();
  ASSERT_GT(ref.figures.end_from, 0) << "the reference visit ended normally";
  for (size_t good = 0; good < ref.before.size(); ++good) {
    if (good == 3 || good == 9) continue;  // player fights: not moved
    EXPECT_NE(ref.before[good], ref.after[good]) << "the visit moves good " << good;
  }

  int kills = 0, runs = 0, mixes = 0, as_after = 0;
  for (int at = ref.figures.end_from; at <= ref.figures.calls; ++at) {
    SCOPED_TRACE("killed at file call " + std::to_string(at));
    SampleInstall install;
    prepare(install);
    VisitPlan plan;
    plan.kill_at = at;
    ASSERT_TRUE(killed(run_child(install, plan)));
    ++kills, ++runs;
    const int s = settled(install);
    mixes += s < 0;
    as_after += s > 0;
  }

  const char* asked = std::getenv("VMOTH_STRESS_END_KILLS");
  const int moments = asked != nullptr ? std::atoi(asked) : 24;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random moments from seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The moments spread over the end as long as the last end that ran out
  // took: its length varies with the disk's syncs.
  long end_us = ref.figures.end_us;
  int random_kills = 0;
  for (int i = 0; i < moments; ++i) {
    SampleInstall install;
    prepare(install);
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    VisitPlan plan;
    plan.end_pipe = told[1];
    const pid_t pid = spawn(install, plan);
    close(told[1]);
    char byte;
    // The child says when its end begins; the read ends early if it dies first.
    if (read(told[0], &byte, 1) == 1) {
      std::uniform_int_distribution<long> moment(0, end_us);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kill(pid, SIGKILL);
    }
    close(told[0]);
    const int raw = wait_for(pid);
    ASSERT_TRUE(killed(raw) || exited_normally(raw)) << raw;
    random_kills += killed(raw);
    if (exited_normally(raw)) end_us = std::max(1L, figures_of(install).end_us);
    ++runs;
    const int s = settled(install);
    mixes += s < 0;
    as_after += s > 0;
  }
  kills += random_kills;
  EXPECT_EQ(mixes, 0);
  std::printf(
      "%d kills of a visit's end (%d at its %d file calls, %d at random moments of some %ld us), "
      "%d runs, %d settled as after the visit, the rest as before; mixes found: %d\n",
      kills, kills - random_kills, ref.figures.calls - ref.figures.end_from + 1, random_kills,
      end_us, runs, as_after, mixes);
}

struct RecordFault {
  const char* name;
  Rule rule;
  bool read_only;
  bool kept;  // the bytes reached the file all the same: the visit stands
};

void PrintTo(const RecordFault& f, std::ostream* os) { *os << f.name; }

class UnwritableRecord : public ::testing::TestWithParam<RecordFault> {};

TEST_P(UnwritableRecord, LeavesRecordAndBankAsBeforeTheVisitOrWhollyAfterIt) {
  const RecordFault& f = GetParam();
  SampleInstall install;
  prepare(install);
  VisitPlan plan;
  plan.end_fault = f.rule;
  plan.record_read_only = f.read_only;
  const int raw = run_child(install, plan);
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == igm::kExitFatal) << raw;
  EXPECT_NE(install.read("VMOTH/ZOZORI.ERR").find("(PLAYER.DAT)"), std::string::npos);
  // Settled at once: the next start finds nothing left to do.
  EXPECT_TRUE(install.names_starting("VMOTH", "VMOTH_TX").empty());
  const Goods now = goods_of(install);
  EXPECT_EQ(describe(now), describe(f.kept ? reference().after : reference().before));
  EXPECT_EQ(settled(install), f.kept ? 1 : 0);
}

bool on_record(const std::string& call, const std::string& path, const char* which) {
  return call == which && path.ends_with("/PLAYER.DAT");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnwritableRecord,
    ::testing::Values(RecordFault{"read_only_file", nullptr, true, false},
                      RecordFault{"full_disk",
                                  [](const std::string& c, const std::string& p) {
                                    return on_record(c, p, "pwrite") ? -ENOSPC : 0;
                                  },
                                  false, false},
                      RecordFault{"failed_sync_after_the_bytes",
                                  [](const std::string& c, const std::string& p) {
                                    return on_record(c, p, "fsync") ? -EIO : 0;
                                  },
                                  false, true}),
    [](const ::testing::TestParamInfo<RecordFault>& p) { return p.param.name; });

}  // namespace

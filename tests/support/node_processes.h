// Several nodes as real processes: each child runs a door of its own on
// the same installation, and all of them start their work at one moment.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "igm/door.h"
#include "tests/support/install.h"

namespace testing_support {

// A node's clock: a fake one, but every wait also gives the other
// processes real time, as much as a node's poll for another node's lock
// takes (20 ms) and no more: the nodes really wait for each other, and a
// one-second wait costs no second.
class NodeClock final : public igm::Clock {
 public:
  // `real_ms_at_most` lower for a node that only waits for one that never
  // lets go.
  explicit NodeClock(int real_ms_at_most = 20) : real_ms_at_most_(real_ms_at_most) {}
  igm::LocalTime now() override { return fake.now(); }
  void sleep_ms(int ms) override {
    fake.sleep_ms(ms);
    usleep(static_cast<useconds_t>(std::clamp(ms, 1, real_ms_at_most_)) * 1000);
  }
  int64_t steady_ns() override { return fake.steady_ns(); }
  void sleep_until_ns(int64_t ns) override {
    const int64_t left_ns = ns - steady_ns();
    if (left_ns > 0) sleep_ms(static_cast<int>((left_ns + 999'999) / 1'000'000));
  }
  void wait_readable(std::span<const int> fds, int timeout_ms) override {
    fake.wait_readable(fds, timeout_ms);
  }

  FakeClock fake;  // the time that scripted keys and bytes go by

 private:
  int real_ms_at_most_;
};

// A node's platform in a child: the real files, its own clock, the console
// given (a scripted one when none), a fake line.
inline igm::Platform node_platform(const SampleInstall& install, NodeClock& clock,
                                   std::unique_ptr<igm::Console> console = nullptr) {
  igm::Platform p;
  p.clock = &clock;
  p.fs = &igm::posix_file_system();
  p.env = install.env();
  auto shared = std::make_shared<std::unique_ptr<igm::Console>>(std::move(console));
  p.make_console = [&clock, shared](const igm::ConsoleRequest&) -> std::unique_ptr<igm::Console> {
    if (*shared) return std::move(*shared);
    return std::make_unique<ScriptedConsole>(clock.fake);
  };
  p.make_link = [&clock]() -> std::unique_ptr<igm::Link> {
    return std::make_unique<FakeLink>(clock.fake);
  };
  return p;
}

// Forks a child for each node 1..count. A child runs `node(number, go)`,
// where `go()` waits until every child is there, and exits with what it
// returns (4 when it throws), leaving the parent's state untouched.
// Returns the children's wait statuses, by node.
inline std::vector<int> run_nodes_at_once(
    int count, const std::function<int(int, const std::function<void()>&)>& node) {
  int start[2];
  if (pipe(start) != 0) return {};
  std::vector<pid_t> children;
  for (int number = 1; number <= count; ++number) {
    const pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      close(start[1]);
      int status = 4;
      try {
        // All nodes at once: the pipe closes when the last one is forked.
        status = node(number, [&] {
          char go;
          if (read(start[0], &go, 1) < 0) _exit(3);
        });
      } catch (...) {
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  std::vector<int> statuses;
  for (pid_t child : children) {
    int raw = -1;
    waitpid(child, &raw, 0);
    statuses.push_back(raw);
  }
  return statuses;
}

}  // namespace testing_support

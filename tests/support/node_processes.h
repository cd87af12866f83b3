// Several nodes as real processes: each child runs a door of its own on
// the same installation, and all of them start their work at one moment.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include "igm/door.h"
#include "tests/support/install.h"

namespace testing_support {

// A node's platform in a child: the real files, its own fake clock, the
// console given (a scripted one when none), a fake line.
inline igm::Platform node_platform(const SampleInstall& install, FakeClock& clock,
                                   std::unique_ptr<igm::Console> console = nullptr) {
  igm::Platform p;
  p.clock = &clock;
  p.fs = &igm::posix_file_system();
  p.env = install.env();
  auto shared = std::make_shared<std::unique_ptr<igm::Console>>(std::move(console));
  p.make_console = [&clock, shared](const igm::ConsoleRequest&) -> std::unique_ptr<igm::Console> {
    if (*shared) return std::move(*shared);
    return std::make_unique<ScriptedConsole>(clock);
  };
  p.make_link = [&clock]() -> std::unique_ptr<igm::Link> {
    return std::make_unique<FakeLink>(clock);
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

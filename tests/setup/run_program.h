// Runs a program as a sysop's shell would, with stdin from /dev/null, and
// keeps what it wrote to stdout and stderr apart. Bounded: a program that
// hangs is killed and the run fails instead of the test hanging.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace testing_support {

struct Ran {
  int status = -1;  // the exit status, 128 + signal, or -1 when it was killed for hanging
  std::string out, err;
};

// The environment of the tests without any ZOZORI_ setting, plus `extras`.
inline std::vector<std::string> plain_environment(const std::vector<std::string>& extras = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).substr(0, 7) != "ZOZORI_") env.emplace_back(*e);
  }
  env.insert(env.end(), extras.begin(), extras.end());
  return env;
}

inline Ran run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& cwd, int bound_ms = 120000) {
  Ran ran;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return ran;
  const pid_t pid = fork();
  if (pid < 0) return ran;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    const std::vector<std::string> rest(argv.begin() + 1, argv.end());
    e2e::detail::exec_door(argv[0], rest, env, cwd);
  }
  ::close(out[1]);
  ::close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&ran.out, &ran.err};
  const auto start = e2e::Clock::now();
  int open_pipes = 2;
  while (open_pipes > 0) {
    const int left = bound_ms - e2e::elapsed_ms(start);
    if (left <= 0 || poll(fds, 2, left) <= 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[k].fd, chunk, sizeof chunk);
      if (n > 0) {
        into[k]->append(chunk, static_cast<size_t>(n));
      } else {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open_pipes;
      }
    }
  }
  const bool hung = open_pipes > 0;
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  if (hung) kill(pid, SIGKILL);
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (!hung) ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return ran;
}

}  // namespace testing_support

#include "igm/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace igm {
namespace {

volatile std::sig_atomic_t g_hangup = 0;
int g_wake[2] = {-1, -1};

extern "C" void on_hangup(int) {
  g_hangup = 1;
  if (g_wake[1] >= 0) {
    const int saved_errno = errno;
    const ssize_t ignored = write(g_wake[1], "h", 1);  // a full pipe is awake already
    (void)ignored;
    errno = saved_errno;
  }
}

// The pipe's ends go above 2: a door started with stdin, stdout or stderr
// closed must not find its wake-up pipe where its caller's line belongs.
void open_wake_pipe() {
  if (g_wake[0] >= 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Both moved before either is closed, so neither lands on the other's number.
  const int read_end = fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
  const int write_end = fcntl(ends[1], F_DUPFD_CLOEXEC, 3);
  ::close(ends[0]);
  ::close(ends[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
    return;
  }
  g_wake[1] = write_end;
  g_wake[0] = read_end;
}

}  // namespace

void install_hangup_handlers() {
  open_wake_pipe();
  struct sigaction sa {};
  sa.sa_handler = on_hangup;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocking poll or write must return so that the door
  // notices the hang-up at once.
  sa.sa_flags = 0;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGPIPE, &sa, nullptr);
}

bool hangup_signalled() { return g_hangup != 0; }

int hangup_wake_fd() { return g_wake[0]; }

void reset_hangup_flag() {
  g_hangup = 0;
  char drained[64];
  while (g_wake[0] >= 0 && read(g_wake[0], drained, sizeof drained) > 0) {
  }
}

}  // namespace igm

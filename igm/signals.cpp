#include "igm/signals.h"

#include <csignal>

namespace igm {
namespace {

volatile std::sig_atomic_t g_hangup = 0;

extern "C" void on_hangup(int) { g_hangup = 1; }

}  // namespace

void install_hangup_handlers() {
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

void reset_hangup_flag() { g_hangup = 0; }

}  // namespace igm

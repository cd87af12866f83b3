// CPU used by the real door while it waits at the main menu: user plus
// system time as a share of one core. Two doors wait side by side, one
// local in a pseudo-terminal (terminal console) and one remote on a
// pseudo-terminal as COM1 (headless console), on fresh copies of the
// sample installation.
//
// Beside the CPU share: the wake-ups (the times the scheduler ran the door
// again) in that time. With a baseline door, its two doors wait at the
// same time as the others, side by side.
//
//   idle_cpu [seconds, default 60] [path of vmoth, default ../vmoth/vmoth] [baseline door]
#include <pty.h>

#include <cstdio>
#include <string>

#include "bench/bench_util.h"

namespace {

// The sample installation lies in the source tree next to this file.
std::string source_dir() { return e2e::fs::path(__FILE__).parent_path().parent_path().string(); }

struct Waiter {
  explicit Waiter(const char* n) : name(n) {}
  const char* name;
  e2e::Installation install{source_dir()};
  e2e::Door door;
  std::unique_ptr<e2e::Far> far;
  int slave = -1;  // the COM1 line's own side, kept open while the door runs
  double cpu_start = 0;
  long wakeups_start = 0;

  bool at_main_menu() {
    if (slave >= 0) {
      if (!far->wait_for("\x1b[6n")) return false;
      far->send("\x1b[1;1R");
    }
    for (int screen = 0; screen < 2; ++screen) {
      if (!far->wait_for("Press", 8000)) return false;
      far->press("\r");
    }
    // One word: the terminal console redraws changed cells only.
    return far->wait_for("headed");
  }
};

void start_local(Waiter& w, const std::string& binary) {
  w.install.quiet_day();
  int master = -1;
  e2e::start_in_terminal(w.door, binary, w.install, e2e::door_environment(w.install), master);
  w.far = std::make_unique<e2e::Far>(master);
}

void start_remote(Waiter& w, const std::string& binary) {
  w.install.use_line("UART");
  w.install.quiet_day();
  int master = -1;
  char name[128];
  if (openpty(&master, &w.slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  fcntl(w.slave, F_SETFD, FD_CLOEXEC);
  w.far = std::make_unique<e2e::Far>(master);
  const int null_fd = ::open("/dev/null", O_RDWR);
  e2e::start_on(w.door, binary, w.install,
                e2e::door_environment(w.install, {"ZOZORI_COM1=" + std::string(name)}), null_fd,
                null_fd, null_fd);
  ::close(null_fd);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::stoi(argv[1]) : 60;
  // Absolute: the door is started from LORD's directory.
  const std::string binary =
      e2e::fs::absolute(argc > 2 ? e2e::fs::path(argv[2])
                                 : e2e::fs::path(argv[0]).parent_path() / ".." / "vmoth" / "vmoth");
  if (!e2e::fs::exists(binary)) {
    std::fprintf(stderr, "no door binary at %s\n", binary.c_str());
    return 2;
  }

  const std::string baseline = argc > 3 ? e2e::fs::absolute(argv[3]).string() : "";
  std::vector<std::unique_ptr<Waiter>> owned;
  std::vector<Waiter*> waiters;
  for (const std::string& door : {binary, baseline}) {
    if (door.empty()) continue;
    const bool old = door == baseline;
    owned.push_back(std::make_unique<Waiter>(old ? "baseline local" : "local, terminal console"));
    start_local(*owned.back(), door);
    owned.push_back(std::make_unique<Waiter>(old ? "baseline remote" : "remote UART, headless"));
    start_remote(*owned.back(), door);
  }
  for (auto& w : owned) waiters.push_back(w.get());
  for (Waiter* w : waiters) {
    if (!w->at_main_menu()) {
      std::fprintf(stderr, "%s: the main menu never came\n", w->name);
      return 1;
    }
    w->cpu_start = w->door.cpu_seconds_so_far();
    w->wakeups_start = bench::wakeups(w->door.pid);
  }

  std::printf("waiting %d s at the main menu ...\n", seconds);
  std::fflush(stdout);
  const auto start = e2e::Clock::now();
  // Keep reading what the doors send (the status line, should it change),
  // as a terminal would, so that neither blocks on a full buffer.
  while (e2e::elapsed_ms(start) < seconds * 1000) {
    for (Waiter* w : waiters) w->far->pump(50);
  }
  const double wall = e2e::elapsed_ms(start) / 1000.0;

  int failures = 0;
  for (Waiter* w : waiters) {
    const double used = w->door.cpu_seconds_so_far() - w->cpu_start;
    const double share = 100.0 * used / wall;
    const long woke = bench::wakeups(w->door.pid) - w->wakeups_start;
    std::printf(
        "%-32s %8.5f s CPU in %5.1f s = %7.3f %% of one core, %ld wake-ups (%.1f a minute)\n",
        w->name, used, wall, share, woke, static_cast<double>(woke) * 60.0 / wall);
    if (share >= 0.5) ++failures;
  }

  for (Waiter* w : waiters) {
    if (w->slave >= 0) {
      w->far->hang_up();
    } else {
      w->far->send("\x1bOR");  // F3: back to LORD
    }
  }
  for (Waiter* w : waiters) {
    if (!w->door.wait(10000)) std::fprintf(stderr, "%s: did not end\n", w->name);
    const rusage& u = w->door.usage;
    const double total = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    std::printf("%-32s whole run: %.3f s CPU, exit status %d\n", w->name, total, w->door.status);
    if (w->slave >= 0) ::close(w->slave);
  }
  return failures == 0 ? 0 : 1;
}

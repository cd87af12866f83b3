// What the whole-door benchmarks share: medians, a door on a
// pseudo-terminal as its COM1 line (the caller's side read as fast as it
// comes), the door's own counters from /proc, and a display file of a
// given size.
#pragma once

#include <pty.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace bench {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double now_ms() {
  return std::chrono::duration<double, std::milli>(e2e::Clock::now().time_since_epoch()).count();
}

// A counter of /proc/<pid>/status or /proc/<pid>/io ("syscw",
// "voluntary_ctxt_switches"), or -1.
inline long proc_counter(pid_t pid, const std::string& file, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  const std::string key = name + ":";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// The door's wake-ups so far: every time the scheduler ran it again.
inline long wakeups(pid_t pid) {
  return proc_counter(pid, "status", "voluntary_ctxt_switches") +
         proc_counter(pid, "status", "nonvoluntary_ctxt_switches");
}

// A coloured ANSI display file of about `bytes`, CR LF lines of 137 bytes,
// starting and ending with lines that can be told apart.
inline std::string coloured_display(size_t bytes) {
  std::string out = "FIRST LINE OF THE DISPLAY\r\n";
  static const char* kColours[] = {"\x1b[1;31m", "\x1b[0;32m", "\x1b[1;33m", "\x1b[0;34m",
                                   "\x1b[1;35m", "\x1b[0;36m", "\x1b[1;37m"};
  for (size_t n = 0; out.size() + 137 < bytes; ++n) {
    std::string line = kColours[n % 7];
    while (line.size() < 135) line += "The Velvet Moth ";
    line.resize(135);
    out += line + "\r\n";
  }
  return out + "LAST LINE OF THE DISPLAY\r\n";
}

// The far side of a pseudo-terminal, read in large pieces as a fast
// caller's terminal would, or as a slow one: at most `read_limit` bytes a
// read, and a pause of `pause_us` after each.
struct Line {
  int master = -1, slave = -1;
  std::string name;
  std::string seen;
  bool closed = false;
  size_t read_limit = 65536;
  int pause_us = 0;

  Line() {
    char buf[128];
    if (openpty(&master, &slave, buf, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    name = buf;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // The door puts its line in raw mode; so does the one-write yardstick.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  ~Line() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // Reads what has come, waiting up to `wait_ms` for it.
  void pump(int wait_ms) {
    pollfd p{master, POLLIN, 0};
    if (closed || poll(&p, 1, wait_ms) <= 0) return;
    char chunk[65536];
    const ssize_t n = ::read(master, chunk, std::min(sizeof chunk, read_limit));
    if (n > 0) {
      seen.append(chunk, static_cast<size_t>(n));
      if (pause_us > 0) usleep(static_cast<useconds_t>(pause_us));
    } else if (n == 0 || errno != EINTR) {
      closed = true;
    }
  }
  // Reads until `text` shows after `from`; the time it showed, or -1.
  double wait_for(const std::string& text, size_t from = 0, int bound_ms = 20000) {
    const double start = now_ms();
    size_t look = from;
    while (now_ms() - start < bound_ms && !closed) {
      if (seen.find(text, look) != std::string::npos) return now_ms();
      look = seen.size() > text.size() ? std::max(from, seen.size() - text.size()) : from;
      pump(50);
    }
    return seen.find(text, from) != std::string::npos ? now_ms() : -1;
  }
  void send(const std::string& bytes) {
    const ssize_t n = ::write(master, bytes.data(), bytes.size());
    (void)n;
  }
};

// A remote door on `line` as COM1, its stdio /dev/null as under a BBS that
// hands the line over.
inline void start_remote(e2e::Door& door, const std::string& binary,
                         const e2e::Installation& install, const Line& line) {
  install.use_line("UART");
  const int null_fd = ::open("/dev/null", O_RDWR);
  e2e::start_on(door, binary, install, e2e::door_environment(install, {"ZOZORI_COM1=" + line.name}),
                null_fd, null_fd, null_fd);
  ::close(null_fd);
}

inline std::string absolute(const std::string& path) { return e2e::fs::absolute(path).string(); }

}  // namespace bench

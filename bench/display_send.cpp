// 10 MiB to a pseudo-terminal line: the real door showing a 10 MiB
// coloured MAINSCR.CLR to a caller on COM1, beside one write(2) of the same
// bytes to the same kind of line, and beside another door binary (the
// baseline) when one is named. Runs interleave; medians are printed.
//
//   display_send [runs, default 5] [door, default ../vmoth/vmoth] [baseline door]
//
// Time: from the display's first line to its last reaching the caller.
// Writes: the door's write(2) calls from the probe's answer to the end of
// the display (a few are the screen around it), from /proc/<pid>/io.
#include <sys/wait.h>

#include "bench/bench_util.h"

namespace {

std::string source_dir() { return e2e::fs::path(__FILE__).parent_path().parent_path().string(); }

constexpr size_t kBytes = 10u << 20;

struct Sample {
  double ms = -1;
  long writes = -1;
};

Sample door_shows(const std::string& binary, const std::string& display) {
  e2e::Installation install(source_dir());
  install.quiet_day();
  install.write("VMOTH/MAINSCR.CLR", display);
  bench::Line line;
  e2e::Door door;
  bench::start_remote(door, binary, install, line);
  Sample s;
  if (line.wait_for("\x1b[6n") < 0) return s;
  const long before = bench::proc_counter(door.pid, "io", "syscw");
  line.send("\x1b[1;1R");
  const double first = line.wait_for("FIRST LINE OF THE DISPLAY");
  const size_t from = line.seen.size() > 64 ? line.seen.size() - 64 : 0;
  const double last = line.wait_for("LAST LINE OF THE DISPLAY", from, 60000);
  line.wait_for("continue", from, 5000);
  s.writes = bench::proc_counter(door.pid, "io", "syscw") - before;
  if (first >= 0 && last >= 0) s.ms = last - first;
  kill(door.pid, SIGHUP);
  door.wait(10000);
  return s;
}

// The yardstick: the same bytes in one write on a line in raw mode.
Sample one_write(const std::string& display) {
  bench::Line line;
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(line.name.c_str(), O_RDWR | O_NOCTTY);
    size_t done = 0;
    while (fd >= 0 && done < display.size()) {
      const ssize_t n = ::write(fd, display.data() + done, display.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  Sample s;
  const double first = line.wait_for("FIRST LINE OF THE DISPLAY");
  const double last = line.wait_for("LAST LINE OF THE DISPLAY", 0, 60000);
  if (first >= 0 && last >= 0) s.ms = last - first;
  s.writes = 1;
  waitpid(child, nullptr, 0);
  return s;
}

void report(const char* name, const std::vector<Sample>& runs, double yardstick_ms) {
  std::vector<double> ms, writes;
  for (const Sample& s : runs) {
    ms.push_back(s.ms);
    writes.push_back(static_cast<double>(s.writes));
  }
  const double m = bench::median(ms), w = bench::median(writes);
  std::printf("%-34s %8.1f ms  %6.2f x one write  %8.0f writes  %7.1f bytes/write\n", name, m,
              yardstick_ms > 0 ? m / yardstick_ms : 1.0, w, static_cast<double>(kBytes) / w);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 5;
  const std::string binary = bench::absolute(
      argc > 2 ? argv[2]
               : (e2e::fs::path(argv[0]).parent_path() / ".." / "vmoth" / "vmoth").string());
  const std::string baseline = argc > 3 ? bench::absolute(argv[3]) : "";
  const std::string display = bench::coloured_display(kBytes);

  std::vector<Sample> door, old_door, write_once;
  for (int r = 0; r < runs; ++r) {
    door.push_back(door_shows(binary, display));
    write_once.push_back(one_write(display));
    if (!baseline.empty()) old_door.push_back(door_shows(baseline, display));
  }
  std::vector<double> yard;
  for (const Sample& s : write_once) yard.push_back(s.ms);
  const double y = bench::median(yard);
  std::printf("%zu bytes of coloured display to a pseudo-terminal line, median of %d runs\n",
              display.size(), runs);
  report("one write of the same bytes", write_once, y);
  report(("door " + binary).c_str(), door, y);
  if (!baseline.empty()) report(("baseline " + baseline).c_str(), old_door, y);
  return 0;
}

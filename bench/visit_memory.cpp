// Peak resident memory of the real door over a whole scripted local visit:
// the title screens, the stats, a look around, back to town. The door runs
// in a pseudo-terminal of its own, as a sysop's console, because a local
// door whose stdin is no terminal runs headless and reads no keys.
//
//   visit_memory [--door PATH] [--vs BASELINE] [--display-mib N] [--runs N]
//                [--wrap COMMAND...]
//   visit_memory --slow-caller [--door PATH] [--display-mib N] [--runs N]
//
// --door names the door (default: the one built beside this program);
// --vs runs a second door in turn with the first, on the same script;
// --display-mib N makes MAINSCR.CLR a coloured display file of N MiB;
// --runs N repeats (medians are printed). With --wrap the door runs under
// COMMAND (for instance valgrind), and every wait is longer. Prints the
// peak resident set and the CPU time.
//
// --slow-caller plays the visit as a caller on COM1 (a pseudo-terminal)
// twice in turn: as a normal visit read as fast as it comes, and with an
// N MiB MAINSCR.CLR (default 10) read by a caller who takes 4 KiB every
// 5 ms, far slower than the door can send. Prints both peaks and how far
// the second lies above the first.
#include <malloc.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_util.h"

namespace {

[[noreturn]] void exec_under(const std::vector<std::string>& command,
                             const std::vector<std::string>& env, const std::string& cwd) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  if (chdir(cwd.c_str()) == 0) execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

struct Visit {
  int status = -1;
  rusage usage{};
};

Visit run_visit(const std::vector<std::string>& wrap, const std::string& binary, int display_mib) {
  std::vector<std::string> command = wrap;
  command.push_back(binary);
  for (const std::string& a : e2e::lord_arguments()) command.push_back(a);
  const int slow = wrap.empty() ? 1 : 10;  // how much longer every wait may take

  e2e::Installation install(VMOTH_SOURCE_DIR);
  install.quiet_day();  // no random event takes a key meant for the menus
  if (display_mib > 0) {
    install.write("VMOTH/MAINSCR.CLR",
                  bench::coloured_display(static_cast<size_t>(display_mib) << 20));
  }
  const std::vector<std::string> env = e2e::door_environment(install);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  e2e::Door door;
  door.pid = forkpty(&master, nullptr, nullptr, &size);
  Visit v;
  if (door.pid < 0) return v;
  if (door.pid == 0) exec_under(command, env, install.lord_dir);
  e2e::Far far(master);

  // Each step: the text that shows the prompt ("" when the screen shows
  // nothing new: the menu's redraw sends only the cells that changed), then
  // the key for it. A key typed before the door's read begins is dropped,
  // hence the pause.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"continue", "\r"},  {"step inside.", "\r"}, {"headed to?", "*"}, {"'s stats", "\r"},
      {"headed to?", "L"}, {"gold pieces!", ""},   {"continue", "\r"},  {"", "R"},
      {"continue", "\r"},
  };
  for (const auto& [text, key] : steps) {
    if (!text.empty() && !far.wait_for(text, 20000 * slow)) {
      std::fprintf(stderr, "the door never showed '%s'\n", text.c_str());
      return v;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds((text.empty() ? 1000 : 300) * slow));
    far.send(key);
  }
  far.wait_closed(10000 * slow);
  if (!door.wait(10000 * slow)) return v;
  v.status = door.status;
  v.usage = door.usage;
  return v;
}

// The same visit as a caller on COM1; a slow caller reads 4 KiB every
// 5 ms.
Visit run_remote_visit(const std::string& binary, int display_mib, bool slow) {
  e2e::Installation install(VMOTH_SOURCE_DIR);
  install.quiet_day();
  if (display_mib > 0) {
    install.write("VMOTH/MAINSCR.CLR",
                  bench::coloured_display(static_cast<size_t>(display_mib) << 20));
  }
  bench::Line line;
  if (slow) {
    line.read_limit = 4096;
    line.pause_us = 5000;
  }
  e2e::Door door;
  bench::start_remote(door, binary, install, line);
  Visit v;
  // Only the recent part of what came is kept: a door started while this
  // process holds much memory has that counted in its own peak (the
  // process it starts as is a copy of this one).
  size_t mark = 0, checked = 0;
  bool saw_last_line = false;
  auto keep_recent = [&] {
    const std::string last = "LAST LINE OF THE DISPLAY";
    if (line.seen.find(last, checked) != std::string::npos) saw_last_line = true;
    checked = line.seen.size() > last.size() ? line.seen.size() - last.size() : 0;
    if (line.seen.size() < (256u << 10)) return;
    const size_t drop = std::min({mark, checked, line.seen.size() - 1024});
    line.seen.erase(0, drop);
    mark -= drop;
    checked -= drop;
  };
  auto wait_for = [&](const std::string& text, int bound_ms) {
    const double until = bench::now_ms() + bound_ms;
    while (bench::now_ms() < until && !line.closed) {
      const size_t at = line.seen.find(text, mark);
      if (at != std::string::npos) {
        mark = at + text.size();
        keep_recent();
        return true;
      }
      mark = line.seen.size() > text.size() ? line.seen.size() - text.size() : 0;
      keep_recent();
      line.pump(50);
    }
    return false;
  };
  if (!wait_for("\x1b[6n", 20000)) return v;
  line.send("\x1b[1;1R");
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"continue", "\r"},  {"step inside.", "\r"}, {"headed to?", "*"}, {"'s stats", "\r"},
      {"headed to?", "L"}, {"gold pieces!", ""},   {"continue", "\r"},  {"", "R"},
      {"continue", "\r"},
  };
  for (const auto& [text, key] : steps) {
    if (!text.empty() && !wait_for(text, 120000)) {
      std::fprintf(stderr, "the door never showed '%s'\n", text.c_str());
      return v;
    }
    // Reading on while pausing: a slow caller's door must not wait on us.
    const double until = bench::now_ms() + (text.empty() ? 1000 : 300);
    while (bench::now_ms() < until) {
      line.pump(10);
      keep_recent();
    }
    line.send(key);
  }
  while (!line.closed && door.running()) {
    line.pump(50);
    keep_recent();
    door.wait(0);
  }
  if (!door.wait(10000)) return v;
  if (display_mib > 0 && !saw_last_line) {
    std::fprintf(stderr, "the caller never saw the whole display\n");
    return v;
  }
  v.status = door.status;
  v.usage = door.usage;
  return v;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// A normal visit and the display to a slow caller, in turn.
int slow_caller_report(const std::string& binary, int display_mib, int runs) {
  // Freed memory goes back at once, for the same reason.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024);
  std::vector<double> normal, slow;
  int failures = 0;
  for (int r = 0; r < runs; ++r) {
    const Visit a = run_remote_visit(binary, 0, false);
    const Visit b = run_remote_visit(binary, display_mib, true);
    failures += (a.status != 0) + (b.status != 0);
    normal.push_back(static_cast<double>(a.usage.ru_maxrss));
    slow.push_back(static_cast<double>(b.usage.ru_maxrss));
  }
  const double n = bench::median(normal), s = bench::median(slow);
  std::printf("visit of %s as a caller on COM1, median of %d\n", binary.c_str(), runs);
  std::printf("  %-52s %6.0f KiB\n", "normal visit, read as fast as it comes: peak", n);
  std::printf("  %-52s %6.0f KiB\n",
              (std::to_string(display_mib) + " MiB MAINSCR.CLR to a slow caller: peak").c_str(), s);
  std::printf("  above the normal visit  %+.0f KiB (target at most +1024 KiB)\n", s - n);
  if (failures > 0) std::printf("  %d visits did not end as they should\n", failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> wrap;
  std::string binary = VMOTH_BINARY, baseline;
  int display_mib = 0, runs = 1;
  bool slow_caller = false;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--wrap") {
      for (++k; k < argc; ++k) wrap.emplace_back(argv[k]);
    } else if (a == "--door" && k + 1 < argc) {
      binary = bench::absolute(argv[++k]);
    } else if (a == "--vs" && k + 1 < argc) {
      baseline = bench::absolute(argv[++k]);
    } else if (a == "--display-mib" && k + 1 < argc) {
      display_mib = std::stoi(argv[++k]);
    } else if (a == "--slow-caller") {
      slow_caller = true;
    } else if (a == "--runs" && k + 1 < argc) {
      runs = std::stoi(argv[++k]);
    }
  }
  if (slow_caller) return slow_caller_report(binary, display_mib > 0 ? display_mib : 10, runs);
  std::vector<std::string> doors = {binary};
  if (!baseline.empty()) doors.push_back(baseline);
  std::vector<std::vector<double>> peak(doors.size()), user(doors.size()), sys(doors.size());
  int failures = 0;
  for (int r = 0; r < runs; ++r) {
    for (size_t d = 0; d < doors.size(); ++d) {
      const Visit v = run_visit(wrap, doors[d], display_mib);
      if (v.status != 0) ++failures;
      peak[d].push_back(static_cast<double>(v.usage.ru_maxrss));
      user[d].push_back(seconds(v.usage.ru_utime));
      sys[d].push_back(seconds(v.usage.ru_stime));
    }
  }
  for (size_t d = 0; d < doors.size(); ++d) {
    const double kib = bench::median(peak[d]);
    std::printf("whole local visit of %s%s, median of %d\n", doors[d].c_str(),
                display_mib > 0
                    ? (" with a " + std::to_string(display_mib) + " MiB MAINSCR.CLR").c_str()
                    : "",
                runs);
    std::printf("  peak resident set  %.0f KiB (%.2f MiB)\n", kib, kib / 1024.0);
    std::printf("  CPU time           %.3f s user, %.3f s system\n", bench::median(user[d]),
                bench::median(sys[d]));
  }
  return failures == 0 ? 0 : 1;
}

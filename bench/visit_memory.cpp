// Peak resident memory of the real door over a whole scripted local visit:
// the title screens, the stats, a look around, back to town. The door runs
// in a pseudo-terminal of its own, as a sysop's console, because a local
// door whose stdin is no terminal runs headless and reads no keys.
//
//   visit_memory [--door PATH] [--vs BASELINE] [--display-mib N] [--runs N]
//                [--wrap COMMAND...]
//
// --door names the door (default: the one built beside this program);
// --vs runs a second door in turn with the first, on the same script;
// --display-mib N makes MAINSCR.CLR a coloured display file of N MiB;
// --runs N repeats (medians are printed). With --wrap the door runs under
// COMMAND (for instance valgrind), and every wait is longer. Prints the
// peak resident set and the CPU time.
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

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> wrap;
  std::string binary = VMOTH_BINARY, baseline;
  int display_mib = 0, runs = 1;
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
    } else if (a == "--runs" && k + 1 < argc) {
      runs = std::stoi(argv[++k]);
    }
  }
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
                display_mib > 0 ? (" with a " + std::to_string(display_mib) + " MiB MAINSCR.CLR").c_str() : "",
                runs);
    std::printf("  peak resident set  %.0f KiB (%.2f MiB)\n", kib, kib / 1024.0);
    std::printf("  CPU time           %.3f s user, %.3f s system\n", bench::median(user[d]),
                bench::median(sys[d]));
  }
  return failures == 0 ? 0 : 1;
}

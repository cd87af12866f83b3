// Peak resident memory of the real door over a whole scripted local visit:
// the title screens, the stats, a look around, back to town. The door runs
// in a pseudo-terminal of its own, as a sysop's console, because a local
// door whose stdin is no terminal runs headless and reads no keys.
//
//   visit_memory [--wrap COMMAND...]
//
// With --wrap the door runs under COMMAND (for instance valgrind), and
// every wait is longer. Prints the peak resident set and the CPU time.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_util.h"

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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> command;
  bool wrapped = false;
  for (int k = 1; k < argc; ++k) {
    if (std::string(argv[k]) == "--wrap") {
      wrapped = true;
      continue;
    }
    command.emplace_back(argv[k]);
  }
  command.emplace_back(VMOTH_BINARY);
  for (const std::string& a : e2e::lord_arguments()) command.push_back(a);
  const int slow = wrapped ? 10 : 1;  // how much longer every wait may take

  e2e::Installation install(VMOTH_SOURCE_DIR);
  install.quiet_day();  // no random event takes a key meant for the menus
  const std::vector<std::string> env = e2e::door_environment(install);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  e2e::Door door;
  door.pid = forkpty(&master, nullptr, nullptr, &size);
  if (door.pid < 0) return 1;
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
    if (!text.empty() && !far.wait_for(text, 10000 * slow)) {
      std::fprintf(stderr, "the door never showed '%s'\n", text.c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds((text.empty() ? 1000 : 300) * slow));
    far.send(key);
  }
  far.wait_closed(10000 * slow);
  if (!door.wait(10000 * slow)) return 1;

  const rusage& u = door.usage;
  std::printf("whole local visit of %s\n", VMOTH_BINARY);
  std::printf("  exit status        %d\n", door.status);
  std::printf("  peak resident set  %ld KiB (%.2f MB; target below 8 MB)\n", u.ru_maxrss,
              static_cast<double>(u.ru_maxrss) / 1024.0);
  std::printf(
      "  CPU time           %.3f s user, %.3f s system\n",
      static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6,
      static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6);
  return door.status == 0 ? 0 : 1;
}

// The daily record's save for one player in a VMOTH_PD.DAT of 10,000
// players, side by side with the least any save must do: read the file
// whole, write it whole to a temporary file, force it to disk, rename it
// over the old one.
//
//   daily_save_bench [players] [rounds]
//
// Prints the median time of each and their ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "igm/clock.h"
#include "igm/console.h"
#include "igm/door.h"
#include "igm/link.h"
#include "igm/text.h"
#include "tests/e2e/e2e_util.h"
#include "vmoth/daily.h"
#include "vmoth/visit.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string user_of(int k) { return igm::fixed("PLAYER " + std::to_string(k), 50); }

std::string daily_file(int players) {
  std::string out;
  for (int k = 0; k < players; ++k) {
    out += "+NEW USER+\r\n" + user_of(k) + "\r\n12-21-2026\r\n";
    for (int f = 0; f < 18; ++f) out += " " + std::to_string((k + f) % 9) + " \r\n";
  }
  return out;
}

std::string slurp(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  char buf[64 * 1024];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

void plain_copy(const std::string& path, const std::string& temp) {
  const std::string bytes = slurp(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::fsync(fd);
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) std::abort();
}

double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int players = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 41;
  e2e::Installation install(VMOTH_SOURCE_DIR);
  const std::string daily = install.game_dir + "/VMOTH_PD.DAT";
  install.write("VMOTH/VMOTH_PD.DAT", daily_file(players));

  igm::SystemClock clock;
  igm::Platform p;
  p.clock = &clock;
  p.fs = &igm::posix_file_system();
  p.env.set("ZOZORI_DRIVE_C", install.root);
  p.make_console = [](const igm::ConsoleRequest&) { return igm::make_headless_console(); };
  p.make_link = [] { return igm::make_local_link(); };
  if (chdir(install.lord_dir.c_str()) != 0) return 1;
  igm::Door door(std::move(p), "/CPC:\\VMOTH /N1");
  door.set_game(vmoth::kGameName, vmoth::kGameVersion);
  door.start_up();
  door.player.user_name = user_of(players / 2);  // a record in the middle
  vmoth::Visit visit(door);
  vmoth::load_daily_record(visit);

  std::vector<double> save_ms, copy_ms, save_cpu, copy_cpu;
  for (int r = 0; r < rounds; ++r) {
    // Alternate, so that both meet the same state of the disk and caches.
    visit.daily.drinks_today = static_cast<int16_t>(r % 5);
    const double c0 = cpu_ms();
    auto t0 = Clock::now();
    vmoth::save_daily_record(visit);
    auto t1 = Clock::now();
    const double c1 = cpu_ms();
    plain_copy(daily, install.game_dir + "/copy.tmp");
    auto t2 = Clock::now();
    save_cpu.push_back(c1 - c0);
    copy_cpu.push_back(cpu_ms() - c1);
    save_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    copy_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double s = median(save_ms), c = median(copy_ms);
  std::printf("daily record save, %d players (%zu bytes), median of %d rounds\n", players,
              slurp(daily).size(), rounds);
  std::printf("  %-40s %8.3f ms elapsed, %8.3f ms CPU\n", "save of one record", s,
              median(save_cpu));
  std::printf("  %-40s %8.3f ms elapsed, %8.3f ms CPU\n", "plain copy (read, write, fsync, rename)",
              c, median(copy_cpu));
  std::printf("  ratio save / copy      %8.2f (target at most 2)\n", s / c);
  return 0;
}

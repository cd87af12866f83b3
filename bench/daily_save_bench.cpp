// The daily record's save for one player in a VMOTH_PD.DAT of 1,000,
// 10,000 and 100,000 players, side by side with the least any save must
// do, written as a plain C program would: read the file whole, find the
// record by its name line, write the three slices (what comes before the
// record's numbers, the new numbers, what comes after them) to a
// temporary file, force it to disk, rename it over the old one.
//
//   daily_save_bench [rounds, default 31] [players ...]
//
// Prints the median wall and CPU time of each, their ratios, and the
// largest peak of memory each added to the process, beside the file's
// size: the save reads and writes as a stream, so its peak stays the
// same whatever the file holds. The two alternate on the same file, so
// that both meet the same state of the disk and its caches.
#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

constexpr long kPeakLimitKib = 1024;

std::string user_of(int k) { return igm::fixed("PLAYER " + std::to_string(k), 50); }

std::string daily_file(int players) {
  std::string out;
  for (int k = 0; k < players; ++k) {
    out += "+NEW USER+\r\n" + user_of(k) + "\r\n12-21-2026\r\n";
    for (int f = 0; f < 18; ++f) out += " " + std::to_string((k + f) % 9) + " \r\n";
  }
  return out;
}

// The yardstick. `name_line` is the marker and name lines of the record,
// `tail` its new date and numbers.
void plain_save(const std::string& path, const std::string& temp, const std::string& name_line,
                const std::string& tail) {
  const int in = open(path.c_str(), O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) std::abort();
  const size_t size = static_cast<size_t>(st.st_size);
  char* buf = static_cast<char*>(malloc(size));
  for (size_t done = 0; done < size;) {
    const ssize_t n = read(in, buf + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(in);
  const char* hit = static_cast<const char*>(memmem(buf, size, name_line.data(), name_line.size()));
  if (hit == nullptr) std::abort();
  const char* numbers = hit + name_line.size();
  const char* after = numbers;
  for (int line = 0; line < 19; ++line) {
    after = static_cast<const char*>(memchr(after, '\n', static_cast<size_t>(buf + size - after)));
    ++after;
  }
  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const size_t head = static_cast<size_t>(numbers - buf);
  const size_t rest = static_cast<size_t>(buf + size - after);
  if (write(out, buf, head) != static_cast<ssize_t>(head) ||
      write(out, tail.data(), tail.size()) != static_cast<ssize_t>(tail.size()) ||
      write(out, after, rest) != static_cast<ssize_t>(rest) || fsync(out) != 0) {
    std::abort();
  }
  close(out);
  if (rename(temp.c_str(), path.c_str()) != 0) std::abort();
  free(buf);
}

// The record's date and numbers as the save writes them.
std::string tail_of(vmoth::DailyRecord d, const std::string& date) {
  std::string out = date + "\r\n";
  for (int16_t* f : vmoth::daily_fields(d)) {
    out += (*f < 0 ? igm::decimal(*f) : " " + igm::decimal(*f)) + " \r\n";
  }
  return out;
}

double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

long status_kib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size() + 1, key + ":") == 0)
      return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// How much memory `op` added to the process at its peak, in KiB: the
// peak is set back to what the process holds now first.
template <class Op>
long added_peak_kib(Op&& op) {
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS");
  op();
  return status_kib("VmHWM") - before;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  int players = 0;
  size_t bytes = 0;
  double save_ms = 0, plain_ms = 0, save_cpu = 0, plain_cpu = 0;
  long save_peak = 0, plain_peak = 0;
};

Figures measure(int players, int rounds) {
  e2e::Installation install(VMOTH_SOURCE_DIR);
  const std::string daily = install.game_dir + "/VMOTH_PD.DAT";
  const std::string contents = daily_file(players);
  install.write("VMOTH/VMOTH_PD.DAT", contents);

  igm::SystemClock clock;
  igm::Platform p;
  p.clock = &clock;
  p.fs = &igm::posix_file_system();
  p.env.set("ZOZORI_DRIVE_C", install.root);
  p.make_console = [](const igm::ConsoleRequest&) { return igm::make_headless_console(); };
  p.make_link = [] { return igm::make_local_link(); };
  if (chdir(install.lord_dir.c_str()) != 0) std::abort();
  igm::Door door(std::move(p), "/CPC:\\VMOTH /N1");
  door.set_game(vmoth::kGameName, vmoth::kGameVersion);
  door.start_up();
  door.player.user_name = user_of(players / 2);  // a record in the middle
  vmoth::Visit visit(door);
  vmoth::load_daily_record(visit);
  const std::string name_line = "+NEW USER+\r\n" + door.player.user_name + "\r\n";
  const std::string date = vmoth::daily_date(door);

  Figures f;
  f.players = players;
  f.bytes = contents.size();
  std::vector<double> save_ms, plain_ms, save_cpu, plain_cpu;
  for (int r = 0; r < rounds; ++r) {
    visit.daily.drinks_today = static_cast<int16_t>(r % 5);
    const std::string tail = tail_of(visit.daily, date);
    double c0 = 0, c1 = 0, c2 = 0;
    Clock::time_point t0, t1, t2;
    f.save_peak = std::max(f.save_peak, added_peak_kib([&] {
                             c0 = cpu_ms();
                             t0 = Clock::now();
                             vmoth::save_daily_record(visit);
                             t1 = Clock::now();
                             c1 = cpu_ms();
                           }));
    f.plain_peak = std::max(f.plain_peak, added_peak_kib([&] {
                              plain_save(daily, install.game_dir + "/plain.tmp", name_line, tail);
                              t2 = Clock::now();
                              c2 = cpu_ms();
                            }));
    save_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    plain_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    save_cpu.push_back(c1 - c0);
    plain_cpu.push_back(c2 - c1);
  }
  f.save_ms = median(save_ms);
  f.plain_ms = median(plain_ms);
  f.save_cpu = median(save_cpu);
  f.plain_cpu = median(plain_cpu);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks come from the system and go back to it when freed, so
  // that each save's peak is its own and not what an earlier one left.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 31;
  std::vector<int> sizes;
  for (int k = 2; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};

  std::printf("daily record save beside a plain C read-modify-write, median of %d rounds\n",
              rounds);
  std::printf("%8s %9s | %9s %9s %6s | %9s %9s %6s | %10s %10s %10s\n", "players", "file KiB",
              "save ms", "plain ms", "ratio", "save CPU", "plain CPU", "ratio", "save peak",
              "plain peak", "limit");
  for (const int players : sizes) {
    const Figures f = measure(players, rounds);
    std::printf(
        "%8d %9zu | %9.3f %9.3f %5.2fx | %9.3f %9.3f %5.2fx | %6ld KiB %6ld KiB %6ld KiB%s\n",
        f.players, f.bytes / 1024, f.save_ms, f.plain_ms, f.save_ms / f.plain_ms, f.save_cpu,
        f.plain_cpu, f.save_cpu / f.plain_cpu, f.save_peak, f.plain_peak, kPeakLimitKib,
        f.save_peak > kPeakLimitKib ? " over" : "");
  }
  std::printf(
      "targets: both ratios at most 1.50x; the save's peak at most 1 MiB, whatever the file's "
      "size\n");
  return 0;
}

// Start-up to the first byte: from the start of the process to the first
// byte the caller receives (the ANSI probe's request), for the real door
// on COM1 (a pseudo-terminal), less the one-second wait after the credit
// lines that comes before it; beside the minimal C door of bench/c_door.c
// doing the same file work, and beside another door binary (the
// baseline) when one is named. The installation's directories are in
// lower case, as on many Linux systems, while LORD's command line and
// ZOZORI.DAT name them in capitals. Runs interleave; medians are printed.
//
//   startup [runs, default 20] [door] [baseline door]
#include "bench/bench_util.h"

namespace {

std::string source_dir() { return e2e::fs::path(__FILE__).parent_path().parent_path().string(); }

constexpr double kCreditWaitMs = 1000;

// A fresh installation with lower-case directories.
struct LowerCaseInstall : e2e::Installation {
  LowerCaseInstall() : e2e::Installation(source_dir()) {
    quiet_day();
    use_line("UART");
    e2e::fs::rename(game_dir, root + "/vmoth");
    e2e::fs::rename(lord_dir, root + "/lord");
    game_dir = root + "/vmoth";
    lord_dir = root + "/lord";
  }
};

// Milliseconds from fork to the first byte on the line, or -1.
double first_byte_ms(const std::string& binary) {
  LowerCaseInstall install;
  bench::Line line;
  e2e::Door door;
  const double start = bench::now_ms();
  const int null_fd = ::open("/dev/null", O_RDWR);
  e2e::start_on(door, binary, install,
                e2e::door_environment(install, {"ZOZORI_COM1=" + line.name}), null_fd, null_fd,
                null_fd);
  ::close(null_fd);
  double first = -1;
  while (first < 0 && bench::now_ms() - start < 10000 && !line.closed) {
    line.pump(100);
    if (!line.seen.empty()) first = bench::now_ms();
  }
  kill(door.pid, SIGHUP);
  door.wait(10000);
  return first < 0 ? -1 : first - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 20;
  const e2e::fs::path here = e2e::fs::path(argv[0]).parent_path();
  const std::string binary =
      bench::absolute(argc > 2 ? argv[2] : (here / ".." / "vmoth" / "vmoth").string());
  const std::string baseline = argc > 3 ? bench::absolute(argv[3]) : "";
  const std::string c_door = bench::absolute((here / "c_door").string());

  std::vector<double> door, old_door, c;
  for (int r = 0; r < runs; ++r) {
    door.push_back(first_byte_ms(binary) - kCreditWaitMs);
    c.push_back(first_byte_ms(c_door));
    if (!baseline.empty()) old_door.push_back(first_byte_ms(baseline) - kCreditWaitMs);
  }
  const double cm = bench::median(c);
  std::printf("start-up to the first byte on the line, median of %d runs\n", runs);
  std::printf("%-40s %7.2f ms\n", "C door (bench/c_door.c)", cm);
  std::printf("%-40s %7.2f ms  %5.2f x the C door (less the 1 s credit wait)\n", "door", bench::median(door),
              bench::median(door) / cm);
  if (!baseline.empty()) {
    std::printf("%-40s %7.2f ms  %5.2f x the C door (less the 1 s credit wait)\n", "baseline door",
                bench::median(old_door), bench::median(old_door) / cm);
  }
  return 0;
}

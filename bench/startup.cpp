// Start-up to the first byte: from the start of the process to the first
// byte the caller receives (the ANSI probe's request), for the real door
// on COM1 (a pseudo-terminal), less the one-second wait after the credit
// lines that comes before it; beside the minimal C door of bench/c_door.c
// doing the same file work, and beside another door binary (the
// baseline) when one is named, and beside the floor of bench/c_floor.c,
// which only waits the second and writes that byte. The installation's directories are in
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

struct FirstByte {
  double ms = -1;      // from fork to the first byte on the line
  double cpu_ms = -1;  // the program's own CPU time until then
  long faults = -1;    // its minor page faults until then
};

FirstByte first_byte(const std::string& binary) {
  LowerCaseInstall install;
  bench::Line line;
  e2e::Door door;
  const double start = bench::now_ms();
  const int null_fd = ::open("/dev/null", O_RDWR);
  e2e::start_on(door, binary, install, e2e::door_environment(install, {"ZOZORI_COM1=" + line.name}),
                null_fd, null_fd, null_fd);
  ::close(null_fd);
  FirstByte got;
  while (got.ms < 0 && bench::now_ms() - start < 10000 && !line.closed) {
    line.pump(100);
    if (!line.seen.empty()) {
      got.ms = bench::now_ms() - start;
      got.cpu_ms = door.cpu_seconds_so_far() * 1000;
      got.faults = door.minor_faults_so_far();
    }
  }
  kill(door.pid, SIGHUP);
  door.wait(10000);
  return got;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::stoi(argv[1]) : 20;
  const e2e::fs::path here = e2e::fs::path(argv[0]).parent_path();
  const std::string binary =
      bench::absolute(argc > 2 ? argv[2] : (here / ".." / "vmoth" / "vmoth").string());
  const std::string baseline = argc > 3 ? bench::absolute(argv[3]) : "";
  const std::string c_door = bench::absolute((here / "c_door").string());
  const std::string floor = bench::absolute((here / "c_floor").string());

  struct Figures {
    std::vector<double> wall, cpu, faults;
    void add(const FirstByte& f, double wait_ms) {
      wall.push_back(f.ms - wait_ms);
      cpu.push_back(f.cpu_ms);
      faults.push_back(static_cast<double>(f.faults));
    }
  } door, old_door, c, least;
  for (int r = 0; r < runs; ++r) {
    door.add(first_byte(binary), kCreditWaitMs);
    c.add(first_byte(c_door), 0);
    least.add(first_byte(floor), kCreditWaitMs);
    if (!baseline.empty()) old_door.add(first_byte(baseline), kCreditWaitMs);
  }
  const double cw = bench::median(c.wall), cc = bench::median(c.cpu);
  std::printf("start-up to the first byte on the line, median of %d runs\n", runs);
  std::printf("%-36s %s\n", "",
              "wall (less the 1 s credit wait)   own CPU time until then      page faults");
  auto row = [&](const char* name, const Figures& f) {
    const double w = bench::median(f.wall), u = bench::median(f.cpu);
    std::printf("%-36s %7.2f ms  %5.2f x C door      %7.2f ms  %5.2f x C door   %6.0f\n", name, w,
                w / cw, u, u / cc, bench::median(f.faults));
  };
  row("C door (bench/c_door.c)", c);
  row("floor: waits, writes (c_floor.c)", least);
  row("door", door);
  if (!baseline.empty()) row("baseline door", old_door);
  return 0;
}

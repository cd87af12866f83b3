// Files that hold what no line of theirs should: one line of hundreds of
// megabytes, nothing but NULs. A visit that reads them holds about as much
// memory as with the usual files, and sends the caller only what a line of
// that file may hold: a line past its bound is cut, and no NUL goes out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/day_file.h"
#include "tests/support/install.h"
#include "vmoth/game.h"

namespace {

constexpr uintmax_t kHuge = uintmax_t{256} << 20;

struct VisitRun {
  long max_rss_kib = 0;  // the most memory the visit's process held
  bool ended_normally = false;
  bool nul_sent = false;
  size_t longest_sent_line = 0;
  uintmax_t daily_bytes = 0;  // VMOTH_PD.DAT's size after the visit
};

// A remote visit with `keys` on a fresh installation that `prepare` changed,
// in a child process of its own, so that its memory is its own.
VisitRun visit_in_child(const std::function<void(testing_support::SampleInstall&)>& prepare,
                        const std::string& keys) {
  int told[2];
  if (pipe(told) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(told[0]);
    VisitRun run;
    try {
      testing_support::Harness h;
      h.install.write("VMOTH/VMOTH_PD.DAT", testing_support::day_without_events("JOHN SMITH", 0));
      prepare(h.install);
      auto door = h.make_remote_door();  // the probe's answer first
      for (char k : keys) {
        h.link.incoming.pause(1);
        h.link.incoming.key(std::string(1, k));
      }
      run.ended_normally = vmoth::play(*door) == igm::kExitNormal;
      run.daily_bytes = std::filesystem::file_size(h.install.path("VMOTH/VMOTH_PD.DAT"));
      const std::string& sent = h.link.sent;
      run.nul_sent = sent.find('\0') != std::string::npos;
      for (size_t at = 0; at < sent.size();) {
        const size_t end = std::min(sent.find('\n', at), sent.size());
        run.longest_sent_line = std::max(run.longest_sent_line, end - at);
        at = end + 1;
      }
    } catch (...) {
    }
    if (write(told[1], &run, sizeof run) != sizeof run) _exit(3);
    _exit(0);
  }
  close(told[1]);
  VisitRun run;
  const bool got = read(told[0], &run, sizeof run) == sizeof run;
  close(told[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!got) return {};
  run.max_rss_kib = usage.ru_maxrss;
  return run;
}

struct HugeFile {
  const char* name;
  const char* keys;  // a visit that reads it
  std::function<void(testing_support::SampleInstall&)> make;
  uintmax_t daily_kept = 0;  // bytes of VMOTH_PD.DAT that must come through the visit
};

void nuls(testing_support::SampleInstall& install, const std::string& file,
          uintmax_t size = kHuge) {
  std::ofstream(install.path(file), std::ios::trunc).close();
  std::filesystem::resize_file(install.path(file), size);  // sparse: no disk
}

// 64 MiB without a line end, of `text` again and again.
void one_line(testing_support::SampleInstall& install, const std::string& file,
              std::string_view text = "x") {
  std::ofstream out(install.path(file), std::ios::binary | std::ios::trunc);
  std::string piece;
  while (piece.size() < (1 << 20)) piece += text;
  for (uintmax_t done = 0; done < kHuge / 4; done += piece.size()) out << piece;
}

TEST(HugeLines, CostNoMoreMemoryThanUsualFilesAndReachTheCallerCut) {
  // The title screens, the wall read, back to town.
  const char* const keys = "\r\rWRCLR\r";
  const VisitRun usual = visit_in_child([](testing_support::SampleInstall&) {}, keys);
  ASSERT_TRUE(usual.ended_normally);
  const HugeFile files[] = {
      {"a wall of NULs", keys, [](auto& i) { nuls(i, "VMOTH/VMOTHB.DAT"); }},
      {"a wall of one line", keys, [](auto& i) { one_line(i, "VMOTH/VMOTHB.DAT"); }},
      {"a title screen of one line", keys,
       [](auto& i) {
         one_line(i, "VMOTH/MAINSCR.CLR");
         one_line(i, "VMOTH/MAINSCR.BBS");
       }},
      // The visit's start finds no record there and appends one; its end
      // saves through the whole file, which has to come through whole.
      {"a daily file of NULs", keys, [](auto& i) { nuls(i, "VMOTH/VMOTH_PD.DAT", kHuge / 4); },
       kHuge / 4},
      {"a daily file of one line", keys, [](auto& i) { one_line(i, "VMOTH/VMOTH_PD.DAT"); },
       kHuge / 4},
      // Each place where the name stands is looked at once, not the whole
      // line again for each.
      {"a daily file of one line full of the player's name", keys,
       [](auto& i) { one_line(i, "VMOTH/VMOTH_PD.DAT", "JOHN SMITH"); }, kHuge / 4},
  };
  for (const HugeFile& f : files) {
    SCOPED_TRACE(f.name);
    const VisitRun huge = visit_in_child(f.make, f.keys);
    EXPECT_GT(huge.daily_bytes, f.daily_kept);
    EXPECT_TRUE(huge.ended_normally);
    EXPECT_FALSE(huge.nul_sent);
    EXPECT_LT(huge.longest_sent_line, size_t{16384});
    // The file is 256 or 64 MiB; the visit may hold a few more buffers.
    EXPECT_LT(huge.max_rss_kib, usual.max_rss_kib + 16 * 1024)
        << "usual " << usual.max_rss_kib << " KiB";
  }
}

}  // namespace

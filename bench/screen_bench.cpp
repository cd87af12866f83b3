// Throughput of the local screen emulator on a long mixed stream, beside a
// general-purpose terminal library parsing the same bytes where it is
// installed. Prints MB/s for each.
//
//   screen_bench [megabytes] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "igm/screen.h"

#ifdef VMOTH_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// A fixed-seed generator, so that every run parses the same bytes.
class Lcg {
 public:
  uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  uint64_t state_ = 0x5eed;
};

// What a door sends: mostly lines of words, coloured through SGR, with
// cursor positioning, line erases and the odd screen clear; every line
// ends in CR LF, so the bottom of the screen scrolls all the time.
std::string make_stream(std::size_t bytes) {
  static constexpr std::string_view kWords[] = {
      "the",  "velvet", "moth",  "bar",   "drinks", "gold",    "gems",   "brawl", "priest",
      "bank", "waiter", "table", "dance", "charm",  "trainer", "madman", "pills", "town"};
  static constexpr int kColours[] = {30, 31, 32, 33, 34, 35, 36, 37};
  Lcg rng;
  std::string s;
  s.reserve(bytes + 256);
  int column = 1;
  while (s.size() < bytes) {
    const uint32_t pick = rng.below(100);
    if (pick < 70) {
      const std::string_view w = kWords[rng.below(std::size(kWords))];
      if (column + static_cast<int>(w.size()) + 1 > 80) {
        s += "\r\n";
        column = 1;
      }
      s += w;
      s += ' ';
      column += static_cast<int>(w.size()) + 1;
    } else if (pick < 85) {
      s += "\x1b[";
      if (rng.below(2)) s += "1;";
      s += std::to_string(kColours[rng.below(8)]);
      if (rng.below(3) == 0) s += ";4" + std::to_string(rng.below(8));
      s += 'm';
    } else if (pick < 93) {
      s += "\r\n";
      column = 1;
    } else if (pick < 98) {
      const uint32_t row = 1 + rng.below(24);
      column = 1 + static_cast<int>(rng.below(60));
      s += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    } else if (pick < 99) {
      s += "\x1b[K";
    } else if (rng.below(20) == 0) {
      s += "\x1b[2J\x1b[H";
      column = 1;
    } else {
      s += "\x1b[0m";
    }
  }
  return s;
}

// Feeds the stream in the pieces a door writes, a few KB at a time.
constexpr std::size_t kChunk = 4096;

template <typename Feed>
double best_mb_per_s(const std::string& stream, int rounds, Feed feed) {
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < stream.size(); at += kChunk) {
      feed(std::string_view(stream).substr(at, kChunk));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, static_cast<double>(stream.size()) / 1e6 / took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string stream = make_stream(static_cast<std::size_t>(megabytes * 1e6));
  std::printf("stream: %.1f MB, fed in %zu-byte pieces, best of %d rounds\n",
              static_cast<double>(stream.size()) / 1e6, kChunk, rounds);

  igm::Screen screen;
  const double ours =
      best_mb_per_s(stream, rounds, [&](std::string_view piece) { screen.echo(piece); });
  std::printf("igm::Screen::echo   %8.1f MB/s   (generation %llu)\n", ours,
              static_cast<unsigned long long>(screen.generation()));

#ifdef VMOTH_HAVE_VTERM
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* vs = vterm_obtain_screen(vt);
  vterm_screen_reset(vs, 1);
  const double theirs = best_mb_per_s(stream, rounds, [&](std::string_view piece) {
    vterm_input_write(vt, piece.data(), piece.size());
  });
  std::printf("libvterm 80x24      %8.1f MB/s\n", theirs);
  std::printf("ratio               %8.2fx\n", ours / theirs);
  vterm_free(vt);
#else
  std::printf("libvterm            not built (pkg-config vterm not found)\n");
#endif
  return 0;
}

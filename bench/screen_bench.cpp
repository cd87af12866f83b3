// Throughput of the local screen emulator on the kinds of stream a door
// sends, beside a general-purpose terminal library parsing the same bytes
// where it is installed. Prints MB/s for each and the ratio per stream.
//
//   screen_bench [megabytes] [rounds] [stream]
//
// With a stream's name (or the start of it), only that stream.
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

constexpr std::string_view kWords[] = {"the",   "velvet", "moth",    "bar",    "drinks", "gold",
                                       "gems",  "brawl",  "priest",  "bank",   "waiter", "table",
                                       "dance", "charm",  "trainer", "madman", "pills",  "town"};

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

// A mix of what a door sends: mostly lines of words, coloured through SGR, with
// cursor positioning, line erases and the odd screen clear; every line
// ends in CR LF, so the bottom of the screen scrolls all the time.
std::string mixed_stream(std::size_t bytes) {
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

// A word and a blank where the line has room for them; false when it
// has not.
bool add_word(std::string& s, Lcg& rng, int& column) {
  const std::string_view word = kWords[rng.below(std::size(kWords))];
  if (column + static_cast<int>(word.size()) + 1 > 79) return false;
  s += word;
  s += ' ';
  column += static_cast<int>(word.size()) + 1;
  return true;
}

// A display file as the sysop makes them: whole screens of lines, a few
// colour changes in each, a clear between screens.
std::string display_stream(std::size_t bytes) {
  Lcg rng;
  std::string s;
  s.reserve(bytes + 256);
  while (s.size() < bytes) {
    s += "\x1b[2J\x1b[H";
    for (int line = 0; line < 23 && s.size() < bytes; ++line) {
      int column = 1;
      for (int part = 0; part < 3; ++part) {
        s += "\x1b[" + std::to_string(rng.below(2)) + ";3" + std::to_string(1 + rng.below(7)) + "m";
        for (int w = 0; w < 4 && add_word(s, rng, column); ++w) {
        }
      }
      s += "\r\n";
    }
  }
  return s;
}

// Plain lines in one colour, one after the other at the bottom of the
// screen: the news or a long list.
std::string scrolling_stream(std::size_t bytes) {
  Lcg rng;
  std::string s;
  s.reserve(bytes + 256);
  while (s.size() < bytes) {
    int column = 1;
    while (add_word(s, rng, column)) {
    }
    s += "\r\n";
  }
  return s;
}

// Drawn art: every few cells a colour of their own, foreground and
// background, CP437 blocks and shades, runs of blanks skipped with a
// cursor forward, and now and then the cursor placed anew.
std::string art_stream(std::size_t bytes) {
  static constexpr uint8_t kGlyphs[] = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xB0, 0xB1, 0xB2, ' '};
  Lcg rng;
  std::string s;
  s.reserve(bytes + 256);
  while (s.size() < bytes) {
    s += "\x1b[2J\x1b[1;1H";
    for (int line = 1; line <= 23 && s.size() < bytes; ++line) {
      if (rng.below(4) == 0) s += "\x1b[" + std::to_string(line) + ";1H";
      for (int column = 1; column < 80;) {
        const uint32_t pick = rng.below(10);
        if (pick == 0) {
          const int skip = 1 + static_cast<int>(rng.below(std::min(8, 80 - column)));
          s += "\x1b[" + std::to_string(skip) + "C";
          column += skip;
          continue;
        }
        s += "\x1b[";
        if (pick < 3) s += "0;";
        s += rng.below(2) ? "1;" : "";
        s += "3" + std::to_string(rng.below(8));
        if (pick < 7) s += ";4" + std::to_string(rng.below(8));
        s += 'm';
        const int run = 1 + static_cast<int>(rng.below(std::min(3, 80 - column)));
        for (int k = 0; k < run; ++k)
          s += static_cast<char>(kGlyphs[rng.below(std::size(kGlyphs))]);
        column += run;
      }
      s += "\x1b[0m\r\n";
    }
  }
  return s;
}

// Feeds the stream in the pieces a door writes, a few KB at a time.
constexpr std::size_t kChunk = 4096;

// One round: the whole stream fed once, in MB/s.
template <typename Feed>
double mb_per_s(const std::string& stream, Feed& feed) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < stream.size(); at += kChunk) {
    feed(std::string_view(stream).substr(at, kChunk));
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return static_cast<double>(stream.size()) / 1e6 / took.count();
}

}  // namespace

struct Stream {
  const char* name;
  std::string (*make)(std::size_t bytes);
};
constexpr Stream kStreams[] = {
    {"mixed", mixed_stream},
    {"display file", display_stream},
    {"scrolling text", scrolling_stream},
    {"colour-heavy art", art_stream},
};

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::printf("each stream %.1f MB, fed in %zu-byte pieces, best of %d rounds taken in turns\n",
              megabytes, kChunk, rounds);
  std::printf("%-18s %14s %14s %8s\n", "stream", "igm::Screen", "libvterm", "ratio");
  const std::string_view only = argc > 3 ? argv[3] : "";
  for (const Stream& kind : kStreams) {
    if (!std::string_view(kind.name).starts_with(only)) continue;
    const std::string stream = kind.make(static_cast<std::size_t>(megabytes * 1e6));
    igm::Screen screen;
    auto feed_ours = [&](std::string_view piece) { screen.echo(piece); };
    double ours = 0;
#ifdef VMOTH_HAVE_VTERM
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* vs = vterm_obtain_screen(vt);
    vterm_screen_reset(vs, 1);
    auto feed_theirs = [&](std::string_view piece) {
      vterm_input_write(vt, piece.data(), piece.size());
    };
    // The rounds take turns, so that a busy spell of the machine falls on
    // both, and the best of each is kept.
    double theirs = 0;
    for (int r = 0; r < rounds; ++r) {
      ours = std::max(ours, mb_per_s(stream, feed_ours));
      theirs = std::max(theirs, mb_per_s(stream, feed_theirs));
    }
    vterm_free(vt);
    std::printf("%-18s %9.1f MB/s %9.1f MB/s %7.2fx\n", kind.name, ours, theirs, ours / theirs);
#else
    for (int r = 0; r < rounds; ++r) ours = std::max(ours, mb_per_s(stream, feed_ours));
    std::printf("%-18s %9.1f MB/s %14s\n", kind.name, ours, "not built");
#endif
  }
#ifndef VMOTH_HAVE_VTERM
  std::printf("libvterm not built (pkg-config vterm not found)\n");
#endif
  return 0;
}

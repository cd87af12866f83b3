#include "igm/sequence_memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "igm/screen.h"

namespace igm {
namespace {

// Sixteen readable bytes from the '[', as the memory reads them.
std::string padded(std::string_view sequence) {
  std::string s(sequence);
  s.resize(32, 'x');
  return s;
}

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct NearMiss {
  const char* kept;
  const char* asked;
};

TEST(SequenceMemory, KnowsASequenceOnlyByAllItsBytes) {
  const NearMiss cases[] = {
      {"[1;33m", "[1;33H"},  // the final byte
      {"[2J", "[2Z"},        // finals alike in their low bits
      {"[3m", "[33m"},       // one digit more
      {"[33m", "[3m"},       // one fewer
      {"[0m", "[m"},         // none
      {"[;5H", "[5H"},       // an empty parameter
      {"[?25h", "[25h"},     // the private marker
      {"[1;5m", "[15m"},     // where the ';' is
      {"[0;1;33;44m", "[0;1;33;45m"},
      {"[1;1;1;1;1;1;1m", "[1;1;1;1;1;1;2m"},  // the last byte of the longest
  };
  for (const NearMiss& c : cases) {
    SequenceMemory memory;
    const std::string kept = padded(c.kept), asked = padded(c.asked);
    const std::size_t kept_n = std::string_view(c.kept).size();
    const std::size_t asked_n = std::string_view(c.asked).size();
    memory.add(bytes_of(kept), kept_n, RememberedSequence{.effect = {0x0F, 0x10}});
    const RememberedSequence* found = memory.find(bytes_of(kept), kept_n);
    ASSERT_NE(nullptr, found) << c.kept;
    EXPECT_EQ((SgrEffect{0x0F, 0x10}), found->effect) << c.kept;
    EXPECT_EQ(nullptr, memory.find(bytes_of(asked), asked_n)) << c.kept << " asked " << c.asked;
    // What follows the final byte is no part of it.
    std::string later = kept;
    later[kept_n] = '7';
    EXPECT_NE(nullptr, memory.find(bytes_of(later), kept_n)) << c.kept;
  }

  SequenceMemory memory;
  const std::string longest = padded("[1;1;1;1;1;1;11m");  // sixteen bytes
  memory.add(bytes_of(longest), 16, RememberedSequence{});
  EXPECT_EQ(nullptr, memory.find(bytes_of(longest), 16));
}

// The screen after `stream`, in writes of `piece` bytes (0: one write),
// from attribute `attr`. Writes of sixteen bytes or fewer never hold a
// whole sequence with sixteen bytes readable, so nothing is remembered:
// every sequence is read digit by digit.
struct Fed {
  std::string cells;
  int row, column;
  uint8_t attr;
  bool operator==(const Fed&) const = default;
};
Fed fed(std::string_view stream, std::size_t piece, uint8_t attr = 7) {
  Screen s;
  s.set_attribute(attr);
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = piece == 0 ? stream.size() : piece;
    s.echo(stream.substr(at, n));
    at += n;
  }
  return {s.text_with_attributes(), s.row(), s.column(), s.attribute()};
}

void PrintTo(const Fed& f, std::ostream* os) {
  *os << "row " << f.row << " column " << f.column << " attr " << int{f.attr} << "\n" << f.cells;
}

// A sequence done from memory does what reading it does, whatever the
// attribute and the cursor before it: each is sent a first time (read and
// kept) and a second (recalled).
TEST(SequenceMemory, ASequenceRecalledDoesWhatReadingItDoes) {
  const char* sequences[] = {
      "\x1b[1;33;44m", "\x1b[0;1;5;31;40m",
      "\x1b[m",        "\x1b[0m",
      "\x1b[;m",       "\x1b[37;40m",
      "\x1b[1m",       "\x1b[5m",
      "\x1b[7m",       "\x1b[1;7;31m",
      "\x1b[0;7m",     "\x1b[38;2m",
      "\x1b[?1;33m",   "\x1b[49m",
      "\x1b[1;;31m",   "\x1b[199m",
      "\x1b[1999m",    "\x1b[3C",
      "\x1b[12C",      "\x1b[0C",
      "\x1b[2D",       "\x1b[A",
      "\x1b[5B",       "\x1b[7;9H",
      "\x1b[;5H",      "\x1b[H",
      "\x1b[20;70f",   "\x1b[K",
      "\x1b[2J",       "\x1b[s",
      "\x1b[u",        "\x1b[?25h",
      "\x1b[1;24r",    "\x1b[5:m",
      "\x1b[1;2;3m",
  };
  for (const char* sequence : sequences) {
    for (int attr = 0; attr < 256; attr += 5) {
      // The cursor placed, a first time, text, a second time, text.
      const std::string stream = "\x1b[10;20Habc" + std::string(sequence) + "dd" + sequence +
                                 "text after it for the readable bytes";
      EXPECT_EQ(fed(stream, 1, static_cast<uint8_t>(attr)),
                fed(stream, 0, static_cast<uint8_t>(attr)))
          << testing::PrintToString(std::string(sequence)) << " from attribute " << attr;
    }
  }
}

// More kinds of sequence than the memory has slots, in any order and cut
// anywhere: sequences that share a slot push each other out, and one cut
// in two is read; none does what another would.
TEST(SequenceMemory, SequencesSharingASlotAndCutAcrossWrites) {
  std::mt19937 rng(11);
  std::string stream;
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int k = 0; k < 6000; ++k) {
    switch (pick(4)) {
      case 0:
        stream += "\x1b[" + std::to_string(pick(50)) + ";" + std::to_string(pick(50)) + "m";
        break;
      case 1:
        stream += "\x1b[0;" + std::to_string(pick(2)) + ";3" + std::to_string(pick(8)) + ";4" +
                  std::to_string(pick(8)) + "m";
        break;
      case 2:
        stream += "\x1b[" + std::to_string(1 + pick(25)) + ";" + std::to_string(1 + pick(80)) + "H";
        break;
      default:
        stream += "\x1b[" + std::to_string(pick(9)) + "C";
        break;
    }
    stream += std::string(static_cast<std::size_t>(pick(4)), static_cast<char>(0xB0 + pick(3)));
  }
  const Fed read = fed(stream, 1);
  EXPECT_EQ(read, fed(stream, 0));
  for (std::size_t piece : {17, 23, 100, 4096}) EXPECT_EQ(read, fed(stream, piece)) << piece;
}

}  // namespace
}  // namespace igm

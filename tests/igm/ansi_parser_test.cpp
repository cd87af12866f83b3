#include "igm/ansi_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace igm {
namespace {

// Writes down what the parser found, one event a line: "t:abc" for text,
// "c:10" for a control character, "s:m 1,33" for a sequence. Finals in
// `refused` are answered as no sequence of ours.
struct Recorder {
  std::string refused;
  std::vector<std::string> events;

  void text(const uint8_t* bytes, std::size_t n, std::size_t) {
    // One event for text that came in pieces, so that a cut does not show.
    const std::string t(reinterpret_cast<const char*>(bytes), n);
    if (!events.empty() && events.back().starts_with("t:")) {
      events.back() += t;
    } else {
      events.push_back("t:" + t);
    }
  }
  void control(uint8_t c) { events.push_back("c:" + std::to_string(c)); }
  bool sequence(const AnsiSequence& s) {
    if (refused.find(static_cast<char>(s.final_byte)) != std::string::npos) return false;
    std::string e = "s:" + std::string(1, static_cast<char>(s.final_byte)) + " ";
    for (int k = 0; k < s.count; ++k) e += (k ? "," : "") + std::to_string(s.values[k]);
    events.push_back(e);
    return true;
  }
};

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> events;
};

TEST(AnsiParser, CutsBytesIntoTextControlsAndSequences) {
  const Case cases[] = {
      {"plain text", "hello", {"t:hello"}},
      {"controls between text",
       "a\r\nb\a\b\t\f",
       {"t:a", "c:13", "c:10", "t:b", "c:7", "c:8", "c:9", "c:12"}},
      {"colour", "\x1b[1;33;44mX", {"s:m 1,33,44", "t:X"}},
      {"no parameters", "\x1b[H", {"s:H "}},
      {"an empty parameter takes no slot", "\x1b[;5H", {"s:H 5"}},
      {"private marker ignored", "\x1b[?25h", {"s:h 25"}},
      {"ESC without [ is dropped", "\x1bXa", {"t:Xa"}},
      {"a second ESC starts afresh", "\x1b\x1b[2C", {"s:C 2"}},
      {"unknown final is text", "\x1b[1;24r!", {"t:r!"}},
      {"control as final is itself", "\x1b[5\n", {"c:10"}},
      {"1989 is still a number", "\x1b[1989H", {"s:H 1989"}},
      {"a longer number is text from its last digit", "\x1b[19999H", {"t:99H"}},
      {"ten parameters at most", "\x1b[1;2;3;4;5;6;7;8;9;10;11m", {"s:m 1,2,3,4,5,6,7,8,9,10"}},
      {"digits past the tenth run together", "\x1b[1;1;1;1;1;1;1;1;1;1;5;5;5;5m", {"t:5m"}},
      {"other bytes are text",
       std::string("\x01\x7f\x00\xdb", 4),
       {std::string("t:\x01\x7f\x00\xdb", 6)}},
  };
  for (const Case& c : cases) {
    Recorder r{.refused = "r\n", .events = {}};
    AnsiParser parser;
    parser.feed(c.input, r);
    EXPECT_EQ(c.events, r.events) << c.name;
  }
}

// Its state lives between writes: any cut of a stream finds the same.
TEST(AnsiParser, ASequenceMaySpanWrites) {
  const std::string stream =
      "ab\x1b[1;33;44mcd\x1b[10;5H\x1b\x1bXe\x1b[1999Hf\x1b[?7h\x1b[2J\r\n\x1b[mend\x1b";
  Recorder whole{.refused = "r", .events = {}};
  AnsiParser one;
  one.feed(stream, whole);
  for (std::size_t piece = 1; piece <= 4; ++piece) {
    Recorder cut{.refused = "r", .events = {}};
    AnsiParser parser;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      parser.feed(std::string_view(stream).substr(at, piece), cut);
    }
    EXPECT_EQ(whole.events, cut.events) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace igm

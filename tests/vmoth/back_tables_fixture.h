// The sample installation's Grimwald (node 1) with a caller on the line,
// so that what was sent shows every redraw and cursor move; the back
// tables run through the real code with their draws fixed by the test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "igm/cp437.h"
#include "igm/output.h"
#include "igm/text.h"
#include "tests/support/text_rows.h"
#include "tests/support/visit_fixture.h"
#include "vmoth/backtables/back_tables.h"

namespace back_tables_testing {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::bytes_of;
using testing_support::Range;
using testing_support::repeated;

inline constexpr std::string_view kPause = "Press enter to continue....";

class BackTablesFixture : public testing_support::VisitFixture {
 protected:
  void SetUp() override {
    std::string node = h.install.read("LORD/INFO.1");
    node.replace(node.find("0\r\n38400"), 1, "1");  // comm port 1
    h.install.write("LORD/INFO.1", node);
    h.link.incoming.key("\x1b[1;1R");  // the caller answers the ANSI probe
    VisitFixture::SetUp();
    chance.rest = nullptr;  // every draw scripted
    married();
  }

  // The table choice with these keys and the scripted draws; the door's
  // exit status, or -1 when the back tables returned.
  int run(std::string_view keys) {
    press(keys);
    door().flush_output();  // what the test itself drew is not the run's
    sent_seen_ = h.link.sent.size();
    mark();
    return h.run(door(), [&] {
      try {
        vmoth::back_tables(visit());
      } catch (const testing_support::OutOfDraws&) {
        ADD_FAILURE() << "a draw the test did not script";
      }
    });
  }

  // What went to the caller in the last run.
  std::string sent() const { return h.link.sent.substr(sent_seen_); }

  // What the caller read in the last run: the text without its colour and
  // cursor sequences, lines ended by LF alone.
  std::string sent_text() const {
    std::string out;
    const std::string s = sent();
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
        i += 2;
        while (i < s.size() && !(s[i] >= '@' && s[i] <= '~')) ++i;
      } else if (s[i] != '\r') {
        out += s[i];
      }
    }
    return out;
  }

  // The last screen the sysop was shown that held `text`, or "".
  std::string last_frame_with(std::string_view text) const {
    for (auto f = h.console.frames.rbegin(); f != h.console.frames.rend(); ++f) {
      if (f->find(text) != std::string::npos) return *f;
    }
    return {};
  }

  // Times `text` went to the caller in the last run.
  size_t sent_count(std::string_view text) const {
    const std::string s = sent();
    size_t n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
  }

  void married() {
    player().spouse_name = igm::fixed("Violet", 25);
    player().spouse_link = 3;
    player().second_spouse_link = 3;
  }

  // The draws the tables make: values in order, every range asked for.
  testing_support::ScriptedChance& draws = chance;

 private:
  size_t sent_seen_ = 0;
};

// The screen as the kit draws these lines from the top of a clear screen,
// each ending the line but the last: the screen a table must leave. Its
// text with the attributes, or the text alone.
inline std::string drawn(igm::Door& door, const std::vector<std::string>& lines,
                         bool attributes = true) {
  igm::clear_screen(door);
  for (size_t i = 0; i < lines.size(); ++i) igm::print_codes(door, lines[i], i + 1 < lines.size());
  return attributes ? door.screen.text_with_attributes() : door.screen.text();
}

}  // namespace back_tables_testing

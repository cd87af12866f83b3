// A started visit at the bar counter, for Grimwald on a caller's line (so
// that what was sent shows every drawing and cursor move), with his daily
// record loaded and the special event checks decided by the test through
// the visit's scripted chance: every check is kept, and the test picks the
// ones that draw an event, which then runs through the real event code.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "igm/news.h"
#include "igm/player.h"
#include "tests/support/visit_fixture.h"
#include "vmoth/bar/bar_counter.h"
#include "vmoth/daily.h"
#include "vmoth/events/events.h"
#include "vmoth/visit.h"

namespace bar_testing {

using testing_support::bytes_of;
using testing_support::news_entry_text;

// An event that only tells: "You find a spoon!". Its lead-in and its own
// pause each take an Enter.
inline constexpr int kSpoon = 171;

using testing_support::CheckCall;

// The counter's own check, as the calls should show it.
inline CheckCall counter_check() { return {"The bartendor stares at you when...", 20, {}}; }

// A line with pipe codes as the local screen holds it, in the form of
// Screen::text_with_attributes: the text, " |", and each cell's attribute
// in hex (the codes' colours on black). Trailing blanks are cut, as the
// screen's rows are.
inline std::string cells_of(std::string_view line) {
  std::string text, attrs;
  std::vector<size_t> ends;  // text length after each cell
  int colour = 7;
  for (size_t i = 0; i < line.size();) {
    const size_t close = line.find('|', i + 1);
    if (line[i] == '|' && close != std::string_view::npos && close > i + 1 &&
        line.find_first_not_of("0123456789", i + 1) == close) {
      colour = std::stoi(std::string(line.substr(i + 1, close - i - 1)));
      i = close + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(line[i]);
    const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    text += line.substr(i, n);
    attrs += '0';  // black background, no blink
    attrs += "0123456789ABCDEF"[colour];
    ends.push_back(text.size());
    i += n;
  }
  size_t cells = ends.size();
  while (cells > 0 && text[ends[cells - 1] - 1] == ' ') --cells;
  return text.substr(0, cells == 0 ? 0 : ends[cells - 1]) + " |" + attrs.substr(0, 2 * cells);
}

// Row `row` (from 1) of a screen in the form of Screen::text_with_attributes.
inline std::string row_of(const std::string& screen, int row) {
  size_t at = 0;
  for (int r = 1; r < row && at != std::string::npos; ++r) {
    at = screen.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return {};
  return screen.substr(at, screen.find('\n', at) - at);
}

class BarFixture : public testing_support::VisitFixture {
 protected:
  void SetUp() override {
    h.remote_caller();
    VisitFixture::SetUp();
    ASSERT_EQ(h.run(door(), [&] { vmoth::load_daily_record(visit()); }), -1);
    mark();
  }

  // The bar counter with `keys`, until it returns (-1) or the door ends
  // (its exit status). Checks and what was sent are counted from here.
  int at_bar(std::string_view keys) {
    press(keys);
    chance.checks.clear();
    door().flush_output();  // what the test itself drew is not the run's
    sent_seen_ = h.link.sent.size();
    mark();
    const int status = h.run(door(), [&] { vmoth::bar_counter(visit()); });
    chance.events.clear();
    return status;
  }

  // Check number `n` (from 0) of the next run draws this event.
  void event_at(size_t n, int number = kSpoon) { chance.events[n] = number; }

  // What was sent to the caller since the run began.
  std::string sent() const { return h.link.sent.substr(sent_seen_); }

  // How often `needle` occurs in `hay`.
  static size_t count(const std::string& hay, std::string_view needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
  }

  // A female player, as the title screens leave her.
  void make_female() {
    player().sex = 5;
    visit().plural_word = "men";
    visit().object_pronoun = "him";
  }

  // Every check of the last run.
  const std::vector<CheckCall>& checks = chance.checks;

 private:
  size_t sent_seen_ = 0;
};

}  // namespace bar_testing

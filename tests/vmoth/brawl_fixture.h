// A door started on the sample installation (Grimwald, node 1, local mode),
// a visit, and the brawl's draws fixed in order by the test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "igm/news.h"
#include "igm/player.h"
#include "tests/support/install.h"
#include "vmoth/brawl/brawl.h"
#include "vmoth/visit.h"

namespace brawl_testing {

using Range = std::pair<int32_t, int32_t>;

// The brawl asked for a draw the test did not script.
struct OutOfDraws {};

// Hands out the scripted values in order and keeps every range asked for;
// once they are used up, `rest` answers (by default the brawl is stopped).
struct Draws {
  std::deque<int32_t> values;
  std::vector<Range> asked;
  std::function<int32_t(int32_t, int32_t)> rest;

  vmoth::BrawlDraw fn() {
    return [this](int32_t low, int32_t high) {
      asked.emplace_back(low, high);
      if (values.empty()) {
        if (rest) return rest(low, high);
        throw OutOfDraws{};
      }
      const int32_t v = values.front();
      values.pop_front();
      EXPECT_TRUE(low <= v && v <= high) << v << " drawn from " << low << " to " << high;
      return v;
    };
  }
};

class BrawlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    door_ = h.make_door();
    door_->set_game(vmoth::kGameName, vmoth::kGameVersion);
    door_->start_up();
    visit_ = std::make_unique<vmoth::Visit>(*door_);
    mark();
  }

  igm::Door& door() { return *door_; }
  vmoth::Visit& visit() { return *visit_; }
  igm::PlayerRecord& player() { return door_->player; }

  // Each character is one key ('\r' is Enter), a moment after the read
  // began, so that the screen is shown first.
  void press(std::string_view keys) {
    for (char c : keys) {
      h.console.script.pause(1);
      h.console.script.key(std::string(1, c));
    }
  }

  void mark() {
    frames_seen_ = h.console.frames.size();
    news_seen_ = h.install.read("LORD/LOGNOW.TXT").size();
  }

  // What the local screen showed since the mark.
  std::string shown() const {
    std::string out;
    for (size_t i = frames_seen_; i < h.console.frames.size(); ++i) out += h.console.frames[i];
    return out + door_->screen.text();
  }

  std::string news() const { return h.install.read("LORD/LOGNOW.TXT").substr(news_seen_); }

  // Runs the body; the door's exit status, or -1 when it returned. A body
  // that asked for more draws than scripted fails the test.
  int run(const std::function<void()>& body) {
    return h.run(*door_, [&] {
      try {
        body();
      } catch (const OutOfDraws&) {
        ADD_FAILURE() << "the brawl asked for more draws than the test scripted";
      }
    });
  }

  int menu_brawl() {
    return run([&] { vmoth::start_brawl_from_menu(*visit_, draws.fn()); });
  }
  // A brawl as a special event starts it.
  int event_brawl() {
    visit_->event_brawl_flag = 1;
    return run([&] { vmoth::brawl(*visit_, draws.fn()); });
  }

  testing_support::Harness h;
  Draws draws;

 private:
  std::unique_ptr<igm::Door> door_;
  std::unique_ptr<vmoth::Visit> visit_;
  size_t frames_seen_ = 0;
  size_t news_seen_ = 0;
};

// The record's 236 bytes, so that a comparison also catches a stray change.
inline std::string bytes_of(const igm::PlayerRecord& r) {
  const auto b = igm::encode_player(r);
  return std::string(b.begin(), b.end());
}

}  // namespace brawl_testing

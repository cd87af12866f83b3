// A door started on the sample installation (Grimwald, node 1, local mode)
// and a visit, for running special events through the real code.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "igm/news.h"
#include "igm/player.h"
#include "tests/support/install.h"
#include "vmoth/events/events.h"
#include "vmoth/visit.h"

namespace events_testing {

class EventFixture : public ::testing::Test {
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

  // Each character is one key ('\r' is Enter). A key that waits when a read
  // begins is dropped as type-ahead, so each comes a moment later.
  void press(std::string_view keys) {
    for (char c : keys) {
      h.console.script.pause(1);
      h.console.script.key(std::string(1, c));
    }
  }

  // Starts a new stretch for shown() and news().
  void mark() {
    frames_seen_ = h.console.frames.size();
    news_seen_ = h.install.read("LORD/LOGNOW.TXT").size();
  }

  // What the local screen showed since the mark, frame by frame.
  std::string shown() const {
    std::string out;
    for (size_t i = frames_seen_; i < h.console.frames.size(); ++i) out += h.console.frames[i];
    return out + door_->screen.text();
  }

  // What was appended to LORD's daily news since the mark.
  std::string news() const { return h.install.read("LORD/LOGNOW.TXT").substr(news_seen_); }

  // Runs the body to its end; true when it returned rather than ending the
  // run through the door (a question that waited for a key that never came
  // ends in the time-out).
  bool returns(const std::function<void()>& body) { return h.run(*door_, body) == -1; }

  // One event by number with the keys for it; true when it returned.
  bool run_event(int number, std::string_view keys) {
    press(keys);
    return returns([&] { vmoth::run_event(*visit_, number, "You are about to play when..."); });
  }

  testing_support::Harness h;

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

// A news entry of one line as LORD's file holds it.
inline std::string news_entry_text(std::string_view line) {
  return std::string(line) + "\r\n" + igm::news_separator() + "\r\n";
}

}  // namespace events_testing

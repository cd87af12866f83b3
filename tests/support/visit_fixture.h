// A door started on the sample installation (Grimwald, node 1, local mode)
// and a visit on it, for running the game's attractions through the real
// code: keys to press, the visit's chance scripted, and what the screen and
// the news showed since a mark.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "igm/news.h"
#include "igm/player.h"
#include "tests/support/chance.h"
#include "tests/support/install.h"
#include "vmoth/visit.h"

namespace testing_support {

class VisitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    door_ = h.make_door();
    door_->set_game(vmoth::kGameName, vmoth::kGameVersion);
    door_->start_up();
    door_->flush_output();  // the first screen is the caller's before the game starts
    visit_ = std::make_unique<vmoth::Visit>(*door_);
    // Draws the test does not script come from the door's own source;
    // a fixture of one attraction turns that off, so that an unscripted
    // draw stops the test.
    door_chance_ = std::make_unique<vmoth::DoorChance>(*door_);
    draws_from_the_door();
    visit_->use_chance(chance);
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

  // Every draw not scripted comes from the door's own random source.
  void draws_from_the_door() {
    chance.rest = [this](int32_t low, int32_t high) { return door_chance_->draw(low, high); };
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

  Harness h;
  ScriptedChance chance;

 private:
  std::unique_ptr<igm::Door> door_;
  std::unique_ptr<vmoth::DoorChance> door_chance_;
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

}  // namespace testing_support

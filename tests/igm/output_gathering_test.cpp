// Output to the caller goes out in whole pieces, yet the caller never
// misses a thing: whatever was printed before a wait is on the line when
// the wait begins, and a send that fails is a lost carrier at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "igm/door.h"
#include "igm/errors.h"
#include "igm/input.h"
#include "igm/output.h"
#include "tests/support/install.h"

namespace igm {
namespace {

using testing_support::Harness;

// The length of 2 is needed because the string starts with a NUL; built from the bare literal it
// would stop there and be empty.
const std::string kF4("\0>", 2);

// Decodes the first record of the player file on disk, so a test sees what was saved and not the
// door's copy in memory. The file must hold at least one whole record, since copy_n reads that
// many bytes without a check.
int32_t saved_gold(Harness& h) {
  const std::string file = h.install.read("LORD/PLAYER.DAT");
  std::array<uint8_t, kPlayerRecordSize> bytes{};
  std::copy_n(file.begin(), bytes.size(), bytes.begin());
  return decode_player(bytes).gold;
}

// What the caller had at each wait, in order.
struct Waits {
  // The hook captures `this`, so the object must stay where it is and outlive the last wait of the
  // run. An entry is a copy of the whole send log at that moment, not just what was new.
  explicit Waits(Harness& h) : h_(h) {
    h.clock.on_wait = [this] { seen.push_back(h_.link.sent); };
  }
  // What the caller had at the first wait after `from` waits.
  std::string first_after(size_t from) const { return from < seen.size() ? seen[from] : "<none>"; }
  std::vector<std::string> seen;

 private:
  Harness& h_;
};

struct WaitCase {
  const char* name;
  // Prints `text`, then does something that waits.
  std::function<void(Harness&, Door&)> print_then_wait;
};

TEST(OutputGathering, EveryWaitFindsWhatWasPrintedBeforeItOnTheLine) {
  const std::string text = "Printed before the wait";
  const WaitCase cases[] = {
      {"a key",
       [&](Harness& h, Door& door) {
         print_codes(door, "|10|" + text, false);
         // The pause holds the key back, so the read finds nothing at first and has to wait.
         h.link.incoming.pause(1500);
         h.link.incoming.key("x");
         hotkey_read(door);
       }},
      {"a line's lead and echo",
       [&](Harness& h, Door& door) {
         h.link.incoming.pause(1500);
         h.link.incoming.key("4");
         h.link.incoming.pause(1500);
         h.link.incoming.key("\r");
         line_input(door, text);
       }},
      {"a one-second dot",
       [&](Harness&, Door& door) {
         print_colour(door, 0, 0, 0, text, false);
         door.sleep_ms(1000);
       }},
      {"the more prompt",
       [&](Harness& h, Door& door) {
         print_colour(door, 0, 0, 0, text, true);
         h.link.incoming.pause(1500);
         h.link.incoming.key("x");
         more_prompt(door);
       }},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto door = h.make_remote_door();
    Waits waits(h);
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      // Counted after start_up, whose own waits are in the list too. With 3 waits so far, `before`
      // is 3 and names the fourth entry, the first one this case causes.
      const size_t before = waits.seen.size();
      c.print_then_wait(h, *door);
      EXPECT_NE(waits.first_after(before).find(text), std::string::npos);
      door->exit(igm::Save::kYes);
    }));
  }
}

TEST(OutputGathering, TheProbeIsOnTheLineBeforeItsFirstWait) {
  Harness h;
  auto door = h.make_remote_door();
  Waits waits(h);
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    door->exit(igm::Save::kYes);
  }));
  // The credit lines' wait comes before the line is open.
  ASSERT_GE(waits.seen.size(), 2u);
  EXPECT_EQ("", waits.seen[0]);
  // Entries are cumulative, so equality here means that the probe, a cursor position request, is
  // the sole thing sent by the second wait.
  EXPECT_EQ("\x1b[6n", waits.seen[1]);
}

TEST(OutputGathering, StopsShowTheCallerWhatCameBeforeThem) {
  {
    SCOPED_TRACE("a program error");
    Harness h;
    auto door = h.make_remote_door();
    Waits waits(h);
    size_t before = 0;
    EXPECT_EQ(kExitFatal, h.run(*door, [&] {
      door->start_up();
      before = waits.seen.size();
      error_trap(*door, 5);
    }));
    EXPECT_NE(waits.first_after(before).find("Program ERROR, please notify the SysOp ..."),
              std::string::npos);
  }
  {
    SCOPED_TRACE("the sysop hangs up (F4)");
    Harness h;
    auto door = h.make_remote_door();
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      print_codes(*door, "Good night");
      h.console.script.key(kF4);
      hotkey_read(*door);
    }));
    // Looks at what had gone out before the DTR change and not at the whole log, so text sent
    // after the hang-up would not pass.
    EXPECT_NE(h.link.sent_before_dtr.find("Good night"), std::string::npos);
  }
}

TEST(OutputGathering, PiecesGoOutWhole) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    // A wait flushes what start-up left gathered, so the count taken next starts from an empty
    // buffer.
    door->sleep_ms(1);
    const int sends = h.link.sends;
    for (int i = 0; i < 20; ++i) print_codes(*door, "|" + std::to_string(i % 16) + "|a line");
    door->sleep_ms(1000);
    EXPECT_EQ(sends + 1, h.link.sends) << "one screen, one send";

    // A long display gathers a few KiB at a time, never more than 4 KiB a
    // send on average, without waiting for a wait.
    const std::string line(1000, 'x');
    for (int i = 0; i < 200; ++i) print_colour(*door, 0, 0, 0, line, true);
    // The one send counted above is taken off. A line is 1000 letters and CR LF, so 200 of them
    // are 200,400 bytes, and dividing by 4096 allows 48 sends at most.
    const int long_sends = h.link.sends - sends - 1;
    EXPECT_GE(long_sends, 1);
    EXPECT_LE(long_sends, 200 * 1002 / 4096);
    door->exit(igm::Save::kYes);
  }));
  EXPECT_EQ(std::count(h.link.sent.begin(), h.link.sent.end(), 'x'), 200 * 1000)
      << "the last lines too, by the exit";
}

TEST(OutputGathering, ALineThatTakesAPartAtATimeGetsEveryByteOnceInOrder) {
  Harness h;
  auto door = h.make_remote_door();
  h.link.ready_room = 3000;  // less than gathers between two tries
  std::string shown;
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    for (int i = 0; i < 2000; ++i) {
      // The number makes the lines differ and the fill letter brings them to 300 bytes, so a piece
      // lost, doubled or swapped breaks the one long match at the end.
      std::string line = "line " + std::to_string(i) + " ";
      line.resize(300, static_cast<char>('a' + i % 26));
      print_colour(*door, 0, 0, 0, line, true);
      shown += line + "\r\n";
    }
    door->exit(igm::Save::kYes);
  }));
  // With zero colour arguments no sequence falls between the lines, so they can be matched as a
  // single string.
  EXPECT_NE(h.link.sent.find(shown), std::string::npos);
}

TEST(OutputGathering, AFailedSendIsALostCarrierAtOnce) {
  {
    SCOPED_TRACE("at a wait");
    Harness h;
    auto door = h.make_remote_door();
    int key_waits = -1;
    EXPECT_EQ(kExitFatal, h.run(*door, [&] {
      door->start_up();
      door->player.gold = 4321;
      h.link.sends_fail = true;
      print_codes(*door, "Anyone there?");
      key_waits = h.clock.waits;
      hotkey_read(*door);
    }));
    EXPECT_EQ(key_waits, h.clock.waits) << "no wait for a key on a dead line";
    EXPECT_NE(h.install.read("VMOTH/ZOZORI.ERR").find("Carrier Lost!!, Terminating..."),
              std::string::npos);
    // The gold was changed in memory alone, so finding it in the file proves that the lost-carrier
    // path wrote the record.
    EXPECT_EQ(4321, saved_gold(h)) << "the record is saved";
  }
  {
    SCOPED_TRACE("in a long display, with no wait");
    Harness h;
    auto door = h.make_remote_door();
    int printed = 0;
    EXPECT_EQ(kExitFatal, h.run(*door, [&] {
      door->start_up();
      h.link.sends_fail = true;
      const std::string line(1000, 'x');
      // Nothing here waits, so the failure has to surface from a print. The limit of 1000 stops
      // the loop if it does not; the counter lives outside the body to survive the end of the run.
      for (; printed < 1000; ++printed) print_colour(*door, 0, 0, 0, line, true);
    }));
    // 20 lines are 20,040 bytes, nearly five pieces of 4 KiB, which leaves ample room for the
    // first failed send to end the run.
    EXPECT_LT(printed, 20) << "the run ended when the first few KiB failed to go";
    EXPECT_NE(h.install.read("VMOTH/ZOZORI.ERR").find("Carrier Lost!!, Terminating..."),
              std::string::npos);
  }
}

}  // namespace
}  // namespace igm

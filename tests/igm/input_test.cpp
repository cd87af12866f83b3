/*
 * Runs a door inside a Harness with a scripted clock, console keyboard, serial link and files, and
 * checks what the input routines return, echo and save. Keys are queued on h.console.script for
 * the sysop or on h.link.incoming for the caller, and a lambda given to h.run starts the door and
 * reads them. start_up has to come before the first read; the lambda then ends in door->exit or in
 * a read that ends the door itself, and h.run hands back the exit status. Caller bytes already
 * waiting when a read begins are dropped, so a pause goes in front of those it should see.
 */
#include "igm/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "igm/door.h"
#include "igm/output.h"
#include "igm/text.h"
#include "tests/support/install.h"

namespace igm {
namespace {

using testing_support::Harness;

// The explicit length of 2 is needed: built from the literal alone, each string would stop at the
// leading NUL and be empty. The second byte is also a printable character, which is why several
// tests tell F1 from a plain semicolon.
const std::string kF1("\0;", 2), kF2("\0<", 2), kF3("\0=", 2), kF4("\0>", 2);

std::unique_ptr<Door> local_door(Harness& h) {
  auto door = h.make_door();
  door->set_game("The Velvet Moth", " v1.5");
  return door;
}

// Line `n` (1-based) of the node file as it is on disk.
std::string node_file_line(Harness& h, size_t n) {
  const std::string all = h.install.read("LORD/INFO.1");
  size_t at = 0;
  // Each pass moves `at` just past one CRLF, so n = 1 skips nothing and n = 5 skips four line
  // ends. The file must hold at least n - 1 of them. A last line without a CRLF is returned up to
  // the end of the file.
  for (size_t i = 1; i < n; ++i) at = all.find("\r\n", at) + 2;
  return all.substr(at, all.find("\r\n", at) - at);
}

TEST(HotkeyRead, LocalKeys) {
  struct Case {
    std::vector<std::string> keys;
    std::string result;
  };
  // Enter comes back as an empty string and backspace as \b. Keys that the read ignores give no
  // result of their own, so those rows end in q, which the read can return.
  const Case cases[] = {
      {{"a"}, "a"},
      {{" "}, " "},
      {{"z"}, "z"},
      {{";"}, ";"},  // the printable key, not F1
      {{"\r"}, ""},
      {{"\r\n"}, ""},
      {{"\b"}, "\b"},
      {{"{", "~", "\x1b", "\t", "\x7f", std::string("\0H", 2), "q"}, "q"},
      // Whole sequences of the sysop's terminal: Alt+; is not F1.
      {{"\x1b;", "\x1b[A", "\x1b[15~", "q"}, "q"},
  };
  // One door serves all the cases, so each read must use up its keys: one left over would be the
  // answer to the next case.
  Harness h;
  auto door = local_door(h);
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    for (const Case& c : cases) {
      for (const std::string& k : c.keys) h.console.script.key(k);
      EXPECT_EQ(c.result, hotkey_read(*door)) << testing::PrintToString(c.keys.front());
    }
    // Alt+; ends in the same byte as F1. Taken for F1 it would have added five minutes, and this
    // would be 65.
    EXPECT_EQ(60, door->settings.minutes_left);
    door->exit(igm::Save::kYes);
  }));
}

TEST(HotkeyRead, ScriptedKeysAreNotTypeAhead) {
  Harness h;
  auto door = local_door(h);
  h.console.script.keys("LR");
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    // Both keys wait before the first read begins. Console keys are not dropped the way waiting
    // caller bytes are, so R is still there for the second read.
    EXPECT_EQ("L", hotkey_read(*door));
    EXPECT_EQ("R", hotkey_read(*door));
    door->exit(igm::Save::kYes);
  }));
}

TEST(HotkeyRead, CallerBytesAreNeverSysopKeys) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.link.incoming.pause(1);
    // None of the bytes before z may end the read: the braces, the ESC, the tab and the control
    // byte are passed over, and z is the first key to count.
    h.link.incoming.key("{~\x1b\t\x01z");
    EXPECT_EQ("z", hotkey_read(*door));
    for (const std::string& k : {kF1, kF2, kF3, kF4}) {
      h.link.incoming.pause(1);
      h.link.incoming.key(k);
      // From the caller the NUL is dropped and the byte after it is an ordinary key, so the bytes
      // of F1 give a semicolon and do not touch the minutes.
      EXPECT_EQ(k.substr(1), hotkey_read(*door));
    }
    h.link.incoming.pause(1);
    h.link.incoming.key("\r");
    EXPECT_EQ("", hotkey_read(*door));
    h.link.incoming.pause(1);
    h.link.incoming.key("\b");
    EXPECT_EQ("\b", hotkey_read(*door));
    EXPECT_EQ(60, door->settings.minutes_left);
    door->exit(igm::Save::kYes);
  }));
}

// A line ended with CR, then seconds later a LF at the next prompt (an
// Enter that sends LF, Ctrl-J): that LF answers the prompt.
TEST(HotkeyRead, ALateLfAnswersThePrompt) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.link.incoming.pause(1);
    h.link.incoming.key("20\r");
    EXPECT_EQ("20", line_input(*door, " "));
    door->sleep_ms(4000);  // four dots
    h.link.incoming.pause(10);
    h.link.incoming.key("\n");
    // The time is taken because the result alone does not show when the LF was accepted. It is due
    // 10 ms after the pause is queued, so a read that took it at once ends well within the second.
    const int64_t start = h.clock.now_ms();
    EXPECT_EQ("", hotkey_read(*door));
    EXPECT_LT(h.clock.now_ms() - start, 1000) << "the LF was taken as it came";
    door->exit(igm::Save::kYes);
  }));
}

TEST(HotkeyRead, DropsWhatTheCallerTypedAhead) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    // With no pause in front, a is already waiting when the read begins and is dropped; b comes 1
    // ms later and is the answer.
    h.link.incoming.key("a");
    h.link.incoming.pause(1);
    h.link.incoming.key("b");
    EXPECT_EQ("b", hotkey_read(*door));
    door->exit(igm::Save::kYes);
  }));
}

TEST(HotkeyRead, SleepsFromMinuteToMinute) {
  Harness h;
  auto door = h.make_remote_door();
  std::vector<int64_t> woke;  // the clock at each wait's start
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    const int64_t ten = h.clock.now_ms();  // 10:00:00
    door->start_up();                      // a little past 10:00:02
    // Hooked in after start_up, so that waits made while the door starts are not counted in
    // `woke`.
    h.clock.on_wait = [&] { woke.push_back(h.clock.now_ms()); };
    h.link.incoming.pause(150000);
    h.link.incoming.key("k");
    const int64_t start = h.clock.now_ms();
    EXPECT_EQ("k", hotkey_read(*door));  // 10:02:32
    // An ASSERT, since the lines below index woke[0] to woke[2]. The key is due 150 seconds after
    // about 10:00:02, which leaves two minute turns on the way: wait to 10:01, wait to 10:02, then
    // wait for the key.
    ASSERT_EQ(3u, woke.size()) << "one wait to each minute, one to the key";
    EXPECT_EQ(start, woke[0]);
    EXPECT_EQ(ten + 60005, woke[1]);   // 10:01:00, just past the turn
    EXPECT_EQ(ten + 120005, woke[2]);  // 10:02:00
    door->exit(igm::Save::kYes);
  }));
  // The status line has to follow the clock while the read is still waiting: 60 minutes at the
  // start, 59 after the first turn and 58 after the second.
  EXPECT_NE(h.console.all_frames().find("TimeLeft: 59"), std::string::npos);
  EXPECT_NE(h.console.all_frames().find("TimeLeft: 58"), std::string::npos);
}

TEST(HotkeyRead, AHalfKeyKeepsTheWaitsShort) {
  Harness h;
  auto door = h.make_remote_door();
  std::vector<int64_t> woke;
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.clock.on_wait = [&] { woke.push_back(h.clock.now_ms()); };
    // A lone ESC, and the caller's next key some seconds later: the ESC
    // ends as it stands after a quiet second, so the key is a key.
    h.link.incoming.pause(1);
    h.link.incoming.key("\x1b");
    h.link.incoming.pause(5000);
    h.link.incoming.key("q");
    EXPECT_EQ("q", hotkey_read(*door));
    ASSERT_GE(woke.size(), 3u);
    // woke[0] is the wait for the ESC and woke[1] the one that begins with the ESC half in.
    // Sleeping on to the next minute there would put woke[2] far more than a second later, and the
    // ESC could not be ended in time for q.
    EXPECT_LE(woke[2] - woke[1], 1000) << "a short wait while the key was half in";
    door->exit(igm::Save::kYes);
  }));
}

TEST(SysopKeys, F1AndF2ChangeTheMinutesWithinLimits) {
  struct Case {
    int16_t before;
    std::string key;
    int16_t after;
  };
  // Both keys move the minutes by 5, and F1 stops at 999: 994 + 5 is exactly 999, while 998 + 5 =
  // 1003 and 995 + 5 = 1000 are cut back to it. F2 takes 8 to 3; what happens at 1 and below has a
  // test of its own further down.
  const Case cases[] = {
      {60, kF1, 65},   {998, kF1, 999}, {994, kF1, 999}, {993, kF1, 998},
      {995, kF1, 999}, {60, kF2, 55},   {8, kF2, 3},
  };
  for (const Case& c : cases) {
    Harness h;
    auto door = local_door(h);
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      door->settings.minutes_left = c.before;
      h.console.script.key(c.key);
      // F1 and F2 do not end the read, so it needs an ordinary key after them to return.
      h.console.script.key("x");
      EXPECT_EQ("x", hotkey_read(*door));
      EXPECT_EQ(c.after, door->settings.minutes_left) << c.before;
      door->exit(igm::Save::kYes);
    }));
  }
}

// The keyboard time-out counts the caller's idle minutes, not the sysop's
// gifts: F1 does not lengthen it, F2 does not trip it.
TEST(SysopKeys, F1AndF2LeaveTheKeyboardTimeOutAlone) {
  for (const std::string& key : {kF1, kF2}) {
    Harness h;
    auto door = local_door(h);
    h.console.script.key(key);
    EXPECT_EQ(kExitFatal, h.run(*door, [&] {
      door->start_up();
      // One second before a minute turn, so the turns at 10:01, 10:02 and 10:03 follow quickly and
      // the time-out falls on the third. The log must show 10:03:00 for both keys, which would
      // differ if either key moved the limit.
      h.clock.set(2026, 12, 21, 10, 0, 59);
      hotkey_read(*door);
    }));
    EXPECT_EQ("12-21-2026-10:03:00KeyBoard TimeOut! Terminating ...\r\n",
              h.install.read("VMOTH/ZOZORI.ERR"))
        << testing::PrintToString(key);
    EXPECT_EQ(key == kF1 ? "62" : "52", node_file_line(h, 5));
  }
}

TEST(SysopKeys, F2DownToOneMinuteExpiresTheTime) {
  // 6 - 5 leaves 1 and 5 - 5 would leave 0. Both expire the time, and both must be saved as 1.
  for (int16_t before : {int16_t{6}, int16_t{5}}) {
    Harness h;
    auto door = local_door(h);
    h.console.script.key(kF2);
    h.console.script.key("x");
    EXPECT_EQ(kExitFatal, h.run(*door, [&] {
      door->start_up();
      door->settings.minutes_left = before;
      hotkey_read(*door);
    }));
    EXPECT_NE(std::string::npos, h.console.all_frames().find("Time expired! Terminating ..."));
    EXPECT_EQ("1", node_file_line(h, 5)) << before;
  }
}

TEST(SysopKeys, F3ReturnsToLordWithTheRecordSaved) {
  Harness h;
  auto door = local_door(h);
  // F1 first takes the minutes from 60 to 65. Finding 65 on disk afterwards shows that F3 saved
  // the changed record and did not just leave the old file in place.
  h.console.script.key(kF1);
  h.console.script.key(kF3);
  const int status = h.run(*door, [&] {
    door->start_up();
    hotkey_read(*door);
  });
  EXPECT_EQ(kExitNormal, status);
  EXPECT_NE(std::string::npos, h.console.all_frames().find("The SysOp is Returning you to LORD!!"));
  // The last sleep before the door ends is the two seconds that follow the message, which give the
  // caller time to read it.
  EXPECT_EQ(2000, h.clock.sleeps.back());
  EXPECT_EQ("65", node_file_line(h, 5));
}

TEST(SysopKeys, F4LowersDtrAndSaves) {
  Harness h;
  auto door = h.make_remote_door();
  h.console.script.key(kF1);
  h.console.script.key(kF4);
  const int status = h.run(*door, [&] {
    door->start_up();
    hotkey_read(*door);
  });
  EXPECT_EQ(kExitNormal, status);
  // One call, with 0: the line is lowered once and not raised again.
  EXPECT_EQ(std::vector<int>{0}, h.link.dtr_calls);
  // A BBS that keeps the connection after the door's DTR finds the
  // terminal as it was, and the resets go once.
  EXPECT_NE(std::string::npos, h.link.sent_before_dtr.find("\x1b[0m\x1b[r\x1b[?6l"));
  // Equal strings mean that nothing was sent after DTR dropped, so the terminal resets went out
  // ahead of it and were not repeated.
  EXPECT_EQ(h.link.sent_before_dtr, h.link.sent);
  EXPECT_EQ(1, h.link.closes);
  EXPECT_EQ("65", node_file_line(h, 5));
}

TEST(HotkeyRead, LostCarrierEndsTheWait) {
  Harness h;
  auto door = h.make_remote_door();
  const int status = h.run(*door, [&] {
    door->start_up();
    // Set after start_up, so that it is the read that finds the carrier gone. The read does not
    // return; it ends the door with the fatal status and a line in the error log.
    h.link.lost = true;
    hotkey_read(*door);
  });
  EXPECT_EQ(kExitFatal, status);
  EXPECT_NE(std::string::npos,
            h.install.read("VMOTH/ZOZORI.ERR").find("Carrier Lost!!, Terminating..."));
}

// What the caller sends, packet by packet: each arrives `after_ms` after
// the one before (0: before the read began, typed ahead).
struct Packet {
  int after_ms;
  std::string bytes;
};

void send_packets(Harness& h, const std::vector<Packet>& packets) {
  for (const Packet& p : packets) {
    // The pause must be queued before its bytes, as it delays what follows it. A pause of 0 leaves
    // the bytes ready at once, which makes them type-ahead.
    h.link.incoming.pause(p.after_ms);
    h.link.incoming.key(p.bytes);
  }
}

struct CallerCase {
  const char* name;
  std::vector<Packet> packets;
  std::string result;
};

std::string csi_with_100_parameters() {
  std::string s = "\x1b[";
  // The semicolons go between the numbers, not after the last. The whole sequence is 294 bytes:
  // 192 digits, 99 semicolons, and three for the ESC, the bracket and the m.
  for (int i = 1; i <= 100; ++i) s += std::to_string(i) + (i < 100 ? ";" : "");
  return s + "m";
}

// Each case on a door of its own, once per character set: the decoder's
// state must not leak from one case into the next.
template <typename Read>
void for_each_caller_case(const std::vector<CallerCase>& cases, Read read) {
  for (const char* charset : {"cp437", "utf-8"}) {
    for (const CallerCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + charset);
      Harness h;
      h.env["ZOZORI_CHARSET"] = charset;
      auto door = h.make_remote_door();
      EXPECT_EQ(kExitNormal, h.run(*door, [&] {
        door->start_up();
        // Queued after start_up, so that the delays run from just before the read and start_up
        // cannot use them up.
        send_packets(h, c.packets);
        read(h, *door, c);
        door->exit(igm::Save::kYes);
      }));
    }
  }
}

TEST(HotkeyRead, CallerKeysAsTodaysTerminalsSendThem) {
  using namespace std::string_literals;
  // Where a case should yield nothing, a closing z gives the read its answer. In
  // arrow_half_typed_ahead the waiting half of the arrow has to outlive the type-ahead drop, or
  // the B would come out as a key. Octal \033 is used before B and 1 because a hex escape would
  // take in those characters as further digits, and the s suffix keeps what follows a NUL.
  const std::vector<CallerCase> cases = {
      {"del_is_backspace", {{1, "\x7f"}}, "\b"},
      {"lone_lf_is_enter", {{1, "\n"}}, ""},
      {"cr_lf_is_enter", {{1, "\r\n"}}, ""},
      {"arrows_change_nothing", {{1, "\x1b[A\x1b[B\x1bOC\x1b[[D\x1b[1;5Dz"}}, "z"},
      {"arrow_split_across_packets", {{1, "\x1b["}, {5, "B"}, {1, "z"}}, "z"},
      {"arrow_half_typed_ahead", {{0, "\x1b["}, {1, "B"}, {1, "z"}}, "z"},
      {"csi_with_100_parameters", {{1, csi_with_100_parameters() + "z"}}, "z"},
      // Alt and a letter, a digit or a sign: at the main menu Alt+B was a
      // brawl.
      {"alt_keys_do_nothing", {{1, "\033B\0331\x1b*z"}}, "z"},
      {"alt_key_split_across_packets", {{1, "\x1b"}, {1, "S"}, {1, "z"}}, "z"},
      {"escape_at_the_end_of_input", {{1, "\x1b"}, {5000, "S"}}, "S"},
      {"half_sequence_whose_rest_never_comes", {{1, "\x1b[1"}, {5000, "S"}}, "S"},
      {"utf8_character_and_stray_continuation_bytes", {{1, "\xc3\xa9\x80\xbfz"}}, "z"},
      {"nul", {{1, "\0z"s}}, "z"},
      {"telnet_negotiation", {{1, "\xff\xfb\x01\xff\xfd\x22\xff\xfa\x18\x00XTERM\xff\xf0z"s}}, "z"},
  };
  for_each_caller_case(cases, [](Harness&, Door& door, const CallerCase& c) {
    EXPECT_EQ(c.result, hotkey_read(door));
    EXPECT_EQ(60, door.settings.minutes_left);
  });
}

TEST(HotkeyRead, TheLateLfOfAnEnterIsNoSecondEnter) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    send_packets(h, {{1, "\r"}});
    EXPECT_EQ("", hotkey_read(*door));
    // The LF comes 1 ms after the CR that the first read already returned. The decoder's memory of
    // that CR must last from one read to the next, or the LF would answer this prompt with an
    // empty string.
    send_packets(h, {{1, "\n"}, {1, "z"}});
    EXPECT_EQ("z", hotkey_read(*door));
    door->exit(igm::Save::kYes);
  }));
}

TEST(LineInput, CallerLinesAsTodaysTerminalsSendThem) {
  using namespace std::string_literals;
  // A DEL on an empty line does nothing: in del_edits_in_one_packet two of them clear 12, the
  // third has no effect, and 3 is the result. A CR that cuts off a half sequence still ends the
  // line. Literals are split after some hex escapes so that the next character is not read as
  // another digit.
  const std::vector<CallerCase> cases = {
      {"keys_one_by_one", {{1, "1"}, {1, "2"}, {1, "\r"}}, "12"},
      {"line_in_one_packet", {{1, "1235\r"}}, "1235"},
      {"type_ahead_before_the_line_dropped", {{0, "99"}, {1, "12"}, {1, "34\r"}}, "1234"},
      {"del_edits", {{1, "12\x7f"}, {1, "3\r"}}, "13"},
      {"del_edits_in_one_packet",
       {{1,
         "12\x7f\x7f\x7f"
         "3\r"}},
       "3"},
      {"lone_lf_ends_it", {{1, "12\n"}}, "12"},
      {"cr_lf_ends_it", {{1, "12\r\n"}}, "12"},
      {"arrows_inside", {{1, "1\x1b[D\x1b[C\x1bOA2\r"}}, "12"},
      {"half_sequence_at_the_end", {{1, "12\x1b[\r"}}, "12"},
      {"escape_at_the_end", {{1, "12\x1b"}, {1, "\r"}}, "12"},
      {"alt_keys_inside", {{1, "1\x1bs\0339"}, {1, "\x1b"}, {1, "Q2\r"}}, "12"},
      {"csi_with_100_parameters", {{1, "a" + csi_with_100_parameters() + "b\r"}}, "ab"},
      {"utf8_character",
       {{1,
         "a\xc3\xa9\xe2\x96\x84"
         "b\r"}},
       "ab"},
      {"stray_continuation_bytes",
       {{1,
         "a\x80\xbf"
         "b\r"}},
       "ab"},
      {"nul", {{1, "a\0b\r"s}}, "ab"},
      {"telnet_bytes",
       {{1,
         "a\xff\xfd\x22\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
         "b\r"s}},
       "ab"},
  };
  for_each_caller_case(cases, [](Harness& h, Door& door, const CallerCase& c) {
    // Clearing the screen puts the prompt on row 1, where the check below looks for it.
    clear_screen(door);
    h.forget_sent(door);
    EXPECT_EQ(c.result, line_input(door, "Amount: "));
    // The echo shows the line as it came out, edits included.
    EXPECT_EQ(trim_right("Amount: " + c.result), door.screen.row_text(1));
  });
}

TEST(LineInput, EchoesAndEditsWithBackspace) {
  struct Case {
    std::vector<std::string> keys;
    std::string line, echoed;
  };
  // Backspace is echoed as back, blank, back, which wipes the character on the caller's screen. On
  // an empty line it echoes nothing, and an ignored key such as the brace reaches neither the line
  // nor the echo.
  const Case cases[] = {
      {{"1", "2", "\b", "3", "\r"}, "13", "12\b \b3\r\n"},
      {{"\b", "\r"}, "", "\r\n"},
      {{"a", "\b", "\b", "b", "\r"}, "b", "a\b \bb\r\n"},
      {{" ", "x", "{", "\r"}, " x", " x\r\n"},
  };
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    for (const Case& c : cases) {
      clear_screen(*door);
      h.forget_sent(*door);
      for (const std::string& k : c.keys) h.console.script.key(k);
      EXPECT_EQ(c.line, line_input(*door, "Amount: "));
      // Each read sets the colour again; leave those sequences out.
      std::string echoed = h.sent_now(*door);
      // The sequence is 7 bytes long, the ESC included. Erasing shifts the rest down, so the
      // search starts over until none is found.
      for (size_t at; (at = echoed.find("\x1b[0;36m")) != std::string::npos;) echoed.erase(at, 7);
      EXPECT_EQ("Amount: " + c.echoed, echoed);
      // An empty line leaves the prompt's own blank at the end, and trim_right takes it off to
      // match the row text.
      EXPECT_EQ(trim_right("Amount: " + c.line), door->screen.row_text(1));
      EXPECT_FALSE(door->screen.cursor_visible());
    }
    door->exit(igm::Save::kYes);
  }));
}

TEST(LineInput, TakesKeysFromBothSidesAndDropsTypeAhead) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.link.incoming.key("junk");
    h.link.incoming.pause(1);
    h.link.incoming.key("b");
    h.link.incoming.pause(1);
    h.link.incoming.key("\r");
    h.console.script.key("a");
    // The sysop's a was waiting too, yet it stays, while the caller's junk is dropped; b and the
    // CR then arrive 1 ms apart and complete the line.
    EXPECT_EQ("ab", line_input(*door, ""));
    door->exit(igm::Save::kYes);
  }));
}

TEST(Prompts, MoreAndKeyPromptKeepTheColour) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.forget_sent(*door);
    h.console.script.key("x");
    more_prompt(*door);
    EXPECT_EQ("\x1b[1;37m<More>\x1b[0;36m\x1b[0;36m", h.sent_now(*door));

    h.forget_sent(*door);
    h.console.script.key("y");
    key_prompt(*door);
    EXPECT_EQ(" \r\n\x1b[1;37mPress a key ...\r\n\x1b[0;36m\x1b[0;36m", h.sent_now(*door));
    // Colour 3 is the 36 of the sequences above less their base of 30: the bright white of the
    // prompts must not stay behind as the door's current colour.
    EXPECT_EQ(3, door->colour.foreground);
    EXPECT_TRUE(h.console.script.empty());  // both keys were taken
    door->exit(igm::Save::kYes);
  }));
}

TEST(DrainSerialInput, TakesEverythingThatWaits) {
  Harness h;
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.link.incoming.key("abc");
    h.link.incoming.key("\x01\xff");
    h.link.incoming.pause(1);
    h.link.incoming.key("late");
    std::string text = "x";
    drain_serial_input(*door, text);
    // The waiting bytes are added to what `text` already holds, unfiltered, control and high bytes
    // included. The bytes due 1 ms later are missing because draining does not wait.
    EXPECT_EQ("xabc\x01\xff", text);
    door->exit(igm::Save::kYes);
  }));
}

}  // namespace
}  // namespace igm

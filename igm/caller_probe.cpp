#include "igm/caller_probe.h"

#include "igm/door.h"
#include "igm/door_kit.h"
#include "igm/output.h"

namespace igm {
namespace {

// As long as the ANSI probe gives its answer. A terminal answers in
// milliseconds, so the door looks often and goes on as soon as it has all.
constexpr int kAnswerWaitMs = 2000;
constexpr int kLookEveryMs = 50;
constexpr int kNoticeReadMs = 4000;

}  // namespace

void ask_caller_terminal(Door& door) {
  DoorKit kit(door);
  CallerTerminal& terminal = kit.caller_terminal();
  const size_t awaited = answers_awaited(terminal.ask_charset);
  kit.send(terminal_questions(terminal.ask_charset));
  std::string answers;
  size_t reports = 0;
  for (int waited = 0; reports < awaited && waited < kAnswerWaitMs; waited += kLookEveryMs) {
    door.sleep_ms(kLookEveryMs);
    // Not past the last answer: what the caller types after it is the
    // game's.
    while (reports < awaited && kit.link().byte_waiting()) {
      const uint8_t byte = kit.link().read_byte();
      answers += static_cast<char>(byte);
      kit.caller_keys().feed(byte);
      if (byte == 'R') reports = cursor_reports(answers).size();
    }
    kit.caller_keys().drop_keys();
    kit.check_carrier();
  }
  take_answers(terminal, cursor_reports(answers));
  kit.caller_keys().set_charset(terminal.charset);
  if (terminal.ask_charset) kit.send(erase_charset_test(terminal.charset));
}

void tell_small_window(Door& door) {
  const std::string notice = small_window_notice(kit(door).caller_terminal());
  if (notice.empty()) return;
  const ColourState before = door.colour;
  print_colour(door, 15, 0, 0, notice, true);
  set_colour(door, before.foreground, before.background, before.blink);
  door.sleep_ms(kNoticeReadMs);
}

}  // namespace igm

/*
 * Counts the caller's minutes down against marks kept in the door's TimerState, and paints row 25
 * of the local screen. minutes_left_update stores its result in the door's settings, where
 * status_line picks it up. The same TimerState remembers what was last painted, so that an
 * unchanged line is not drawn again.
 */
#include "igm/timer.h"

#include "igm/door_kit.h"
#include "igm/output.h"
#include "igm/text.h"

namespace igm {
namespace {

constexpr uint8_t kWhiteOnGreen = 0x2F;

// A number and the blanks after it fill `width` characters; a minus sign
// takes one more.
std::string padded_number(int64_t v, size_t width) {
  // The width counts digits only: 15 at width 6 gets four blanks, and so does -15, which then
  // takes seven characters.
  const std::string digits = decimal(v < 0 ? -v : v);
  const size_t blanks = digits.size() < width ? width - digits.size() : 0;
  return decimal(v) + std::string(blanks, ' ');
}

}  // namespace

void minutes_left_update(Door& door) {
  TimerState& t = kit(door).timer();
  const LocalTime now_time = door.clock().now();
  // A value other than the one stored by the last call was set elsewhere, so the count starts
  // afresh from this minute.
  if (!t.have_mark || door.settings.minutes_left != t.value_after_update) {
    t.mark_minute = clock_minute(now_time);
    t.end_minute = t.mark_minute + door.settings.minutes_left;
    t.have_mark = true;
  }
  int now = clock_minute(now_time);
  // With the mark at 1430 and 20 minutes to go, the end is 1450; at minute 5 now becomes 1445, and
  // 5 minutes are left.
  if (now < t.mark_minute) now += 1440;  // midnight has passed
  const int left = t.end_minute - now;
  // Without the lower bound, narrowing could turn a far overdrawn count into a positive one.
  door.settings.minutes_left = static_cast<int16_t>(left < -32768 ? -32768 : left);
  t.value_after_update = door.settings.minutes_left;
}

std::string debug_status_text(Door& door) {
  const PlayerRecord& p = door.player;
  return "Hp" + padded_number(p.hit_points, 6) + "Mh" + padded_number(p.max_hit_points, 6) + "Xp" +
         padded_number(p.experience, 9) + "Go" + padded_number(p.gold, 9) + "St" +
         padded_number(p.attack, 6) + "De" + padded_number(p.defense, 6) + "Ch" +
         padded_number(p.charm, 6) + "Ge" + padded_number(p.gems, 6) + "Hs" +
         (p.horse == 1 ? "T" : "F") + "  ";
}

void status_line(Door& door) {
  TimerState& t = kit(door).timer();
  Screen& s = door.screen;
  if (door.settings.debug_status) {
    const std::string text = debug_status_text(door);
    if (t.shown_once && text == t.last_status_text) return;
    s.fill_row(25, kWhiteOnGreen);
    s.put_text(25, 1, text, kWhiteOnGreen);
    t.last_status_text = text;
    t.shown_once = true;
    return;
  }
  const int16_t minutes = door.settings.minutes_left;
  if (t.shown_once && minutes == t.last_shown) return;
  s.fill_row(25, kWhiteOnGreen);
  s.put_text(25, 1, " " + trim_right(door.settings.status_name), kWhiteOnGreen);
  const std::string name = trim_right(door.settings.game_name);
  const std::string version = trim_right(door.settings.game_version);
  const int n = static_cast<int>(name.size() + version.size());
  // Centres the pair near column 41: a name of 6 and a version of 3 characters start at 41 - 4 =
  // 37.
  s.put_text(25, 41 - n / 2, name + " " + version, kWhiteOnGreen);
  // A blank where a minus sign would be, so that the number keeps its column.
  const std::string shown = minutes < 0 ? decimal(minutes) : " " + decimal(minutes);
  s.put_text(25, 67, "TimeLeft:" + shown, kWhiteOnGreen);
  t.last_shown = minutes;
  t.shown_once = true;
}

void time_out_stop(Door& door, TimeOut kind) {
  const char* text = kind == TimeOut::kTimeExpired ? "Time expired! Terminating ..."
                                                   : "KeyBoard TimeOut! Terminating ...";
  clear_screen(door);
  print_colour(door, 2, 0, 0, text, true);
  fatal_stop(door, text, Save::kYes);
}

}  // namespace igm

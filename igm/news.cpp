#include "igm/news.h"

#include "igm/door_kit.h"
#include "igm/input.h"
#include "igm/output.h"
#include "igm/text.h"

namespace igm {

std::string news_separator() {
  std::string s = "`." + std::string(32, ' ');
  for (int group = 0; group < 7; ++group) s += group % 2 == 0 ? "`2-" : "`0=";
  return s;
}

void news_entry(Door& door, std::string_view line1, std::string_view line2, std::string_view line3,
                std::string_view line4) {
  std::string entry;
  for (std::string_view line : {line1, line2, line3, line4}) {
    if (line.empty()) continue;
    entry += line;
    entry += kCrLf;
  }
  entry += news_separator();
  entry += kCrLf;
  const std::string path = door.settings.lord_dir() + "LOGNOW.TXT";
  // One write of the whole entry: entries of other nodes never mix with it.
  with_retry(door, [&] { append_whole(door.fs(), door.paths().resolve(path), entry); });
}

namespace {

// A screen's line with a colour change at every cell, and room to spare: a
// longer one is no screen line, and showing all of it would only scroll.
constexpr size_t kDisplayLineLimit = 8192;

}  // namespace

bool show_display_file(Door& door, std::string_view name, bool clear_first, bool paging) {
  std::string chosen(name);
  bool found = false;
  if (name.find('.') == std::string_view::npos) {
    const std::string base(name);
    // A form just found to exist is not looked for a second time.
    if (door.settings.rip && file_exists(door, base + ".RIP")) {
      chosen = base + ".RIP";
      found = true;
    } else if (door.settings.ansi && file_exists(door, base + ".CLR")) {
      chosen = base + ".CLR";
      found = true;
    } else {
      chosen = base + ".BBS";
    }
  }
  if (!found) found = file_exists(door, chosen);
  if (found) {
    if (clear_first) clear_screen(door);
    // A line at a time: a display file may be far larger than the door's
    // own memory. A read that fails is waited out and the file read again
    // from the line it stopped at, so that no line shows twice.
    size_t lines_shown = 0;
    with_retry(door, [&] {
      DosFile f = open_once(door, chosen, OpenMode::kInput);
      for (size_t skipped = 0; skipped < lines_shown && !f.at_end(); ++skipped) {
        f.read_line(kDisplayLineLimit);
      }
      while (!f.at_end()) {
        std::string line = f.read_line(kDisplayLineLimit);
        ++lines_shown;
        if (line.find('`') != std::string::npos) line = backtick_translation(door, line);
        print_colour(door, 0, 0, 0, line, true);
        if (paging && !door.settings.rip && lines_shown % 23 == 0) {
          more_prompt(door);
          kit(door).emit("\r      \r");  // wipes the prompt
        }
      }
    });
  }
  set_colour(door, door.colour.foreground, door.colour.background, door.colour.blink);
  return found;
}

}  // namespace igm

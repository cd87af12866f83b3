// Display files as any bytes: the sysop's MAINSCR in its three forms
// (.RIP, .CLR, .BBS), shown as the title screens show them, and with the
// paging the kit offers.
//
// The input: a byte of flags (bit 0: ANSI, bit 1: RIP, bit 2: clear
// first, bit 3: paging, bits 4-6: which of .RIP, .CLR and .BBS exist),
// then three parts (see split_parts): the .BBS, .CLR and .RIP files.
//
// Checked: a file shown reports found, a missing one not found; only the
// keyboard time-out of a paging prompt ends the visit; and the local
// screen's cursor stays inside its window.
#include <cstdint>
#include <string>

#include "fuzz/support/check.h"
#include "fuzz/support/fuzz_door.h"
#include "igm/news.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const auto parts = fuzzing::split_parts(data + 1, size - 1, 3);
  fuzzing::FuzzDoor fd;
  FUZZ_CHECK(fd.start());
  igm::Door& door = fd.door();
  door.settings.ansi = flags & 1;
  door.settings.rip = flags & 2;
  const bool bbs = flags & 0x10, clr = flags & 0x20, rip = flags & 0x40;
  if (bbs) fd.put_game_file("MAINSCR.BBS", std::string(parts[0]));
  if (clr) fd.put_game_file("mainscr.clr", std::string(parts[1]));
  if (rip) fd.put_game_file("MainScr.Rip", std::string(parts[2]));
  // Keys for the paging prompts.
  for (int i = 0; i < 4; ++i) fd.console.script.key(" ");

  bool found = false;
  const int status =
      fd.run([&] { found = igm::show_display_file(door, "MAINSCR", flags & 4, flags & 8); });
  // Paging waits for keys; once they run out the keyboard time-out ends
  // the visit.
  FUZZ_CHECK(status == -1 || status == igm::kExitFatal);
  const bool expected = bbs || (door.settings.ansi && clr) || (door.settings.rip && rip);
  if (status == -1) FUZZ_CHECK(found == expected);
  const igm::Screen& s = door.screen;
  FUZZ_CHECK(s.top() <= s.row() && s.row() <= s.bottom());
  FUZZ_CHECK(s.left() <= s.column() && s.column() <= s.right());
  return 0;
}

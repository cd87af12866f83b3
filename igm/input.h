// Keys from the caller and the local keyboard.
#pragma once

#include <string>
#include <string_view>

namespace igm {

class Door;

// Waits for one key: a printable character (blank to "z"), "" for Enter,
// or BS. Keeps the status line and the time budget up to date and obeys
// the sysop keys F1-F4. Drops what was typed before it was called.
std::string hotkey_read(Door& door);

// Prints the lead text and reads a line with echo and backspace editing.
std::string line_input(Door& door, std::string_view lead);

// "<More>", then any key.
void more_prompt(Door& door);

// "Press a key ..." on a new line, then any key.
void key_prompt(Door& door);

// Appends every byte that waits from the caller.
void drain_serial_input(Door& door, std::string& text);

}  // namespace igm

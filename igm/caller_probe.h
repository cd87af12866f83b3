// What the door finds out by asking the caller's terminal, once it has
// answered the ANSI probe, and what it tells the caller about it.
#pragma once

namespace igm {

class Door;

// Asks the window's size and, unless the sysop settled it, the character
// set, and waits for the answers at most as long as the ANSI probe waits.
// What the terminal says goes into the door's caller terminal; the keys
// the caller pressed meanwhile are dropped, as the probe drops them.
void ask_caller_terminal(Door& door);

// Tells the caller, once, that the window is smaller than the game's
// screens, and gives the words time to be read; the visit then goes on.
void tell_small_window(Door& door);

}  // namespace igm

// The program's entry and its hub: the title screens, the main bar menu,
// and the return to town.
#pragma once

#include <string>

#include "igm/door.h"
#include "vmoth/visit.h"

namespace vmoth {

// A whole visit on a door not yet started: start-up, the daily record,
// the title screens, the main menu, until the door ends. Returns the exit
// status.
int play(igm::Door& door);

// The main bar menu; returns only when the visit ends elsewhere.
void main_menu(Visit& visit);

// Draws the main menu screen.
void draw_main_menu(Visit& visit);

// Hands the player back to LORD; the door's exit saves the daily record
// first, then the player record. Never returns.
[[noreturn]] void return_to_town(Visit& visit);

// The title screens after start-up (MAINSCR, CABIN and their texts).
void title_screens(Visit& visit);

}  // namespace vmoth

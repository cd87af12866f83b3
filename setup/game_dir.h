// The game's directory over the years: laid out from the installed files
// without touching what it holds already, started afresh after a LORD
// game reset, and its daily file looked at and pruned. Each takes the lock
// the door takes for the file, so that it is safe while nodes play.
#pragma once

#include <string>
#include <string_view>

#include "igm/environment.h"

namespace setup {

// The game's directory on this machine, from a DOS path (through the
// drive mapping of `env`) or a Linux path. Throws SetupError when it is
// no directory, with `hint` after the reason.
std::string game_directory(std::string_view game_dir, const igm::Environment& env,
                           std::string_view hint = "");

// Each of these returns what to tell the sysop, one line each, and throws
// SetupError for what it refuses, having changed nothing.

// Copies every file of `from` (the installed share/vmoth) that
// `game_dir` does not have by any case of its name; keeps the others.
std::string init_game_dir(const std::string& game_dir, const std::string& from);

// The daily file starts empty and the wall as `from` has it, the old ones
// kept beside them as NAME.<yyyy-mm-dd> (with .2, .3... when taken).
// `today` is that date.
std::string reset_game(const std::string& game_dir, const std::string& from,
                       const std::string& today);

// Who has a daily record, the day it was last saved, and their bank.
std::string list_players(const std::string& game_dir);

// Removes the daily records of the user `user`.
std::string forget_player(const std::string& game_dir, std::string_view user);

}  // namespace setup

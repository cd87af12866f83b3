// What vmoth-setup learns of one installation of the game: where its
// directory and LORD's are on this machine, the drive mappings the door
// needs for them, and the command line that starts the door for LORD.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "igm/environment.h"
#include "setup/setup_error.h"

namespace setup {

// The name LORD's menu shows for the bar, with a backtick colour code.
inline constexpr char kMenuName[] = "`#The Velvet Moth";

struct Installation {
  std::string game_dir;     // the host directory of the game
  std::string cp_argument;  // the game directory as the door's /CP names it
  std::string lord_dir;     // the host directory that holds 3RDPARTY.DAT
  // Where the door will look for LORD's files and for its log marker:
  // ZOZORI.DAT's lines 1 and 2 on this machine ("" when line 1 is
  // relative to LORD's starting directory, or when not installing).
  std::string door_lord_dir;
  std::string log_dir;
  // ZOZORI_DRIVE_<X> settings the door needs, with absolute directories.
  std::vector<std::pair<std::string, std::string>> drive_settings;
  // Settings the sysop asked the line to carry (--env NAME=VALUE).
  std::vector<std::pair<std::string, std::string>> env_settings;
  // Things worth telling the sysop that do not stop the command.
  std::vector<std::string> warnings;
};

enum class Purpose { kInstall, kUninstall };

// Looks at GAME_DIR (a DOS path through the drive mapping of `env`, or a
// Linux path), its ZOZORI.DAT and the LORD directory (`lord_option`, else
// ZOZORI.DAT's line 1). To install, everything the door will need must be
// there; to uninstall, only LORD's directory. Throws SetupError.
Installation inspect(std::string_view game_dir, const std::optional<std::string>& lord_option,
                     const igm::Environment& env, Purpose purpose);

// Adds a --env NAME=VALUE setting to the installation. Throws SetupError
// for what is no shell setting, for a drive mapping (those come from the
// environment vmoth-setup runs in) and for what a line cannot carry.
void add_env_setting(Installation& inst, std::string_view setting);

// The module command line for LORD: the drive and --env settings,
// `program`, the game directory and the node, each word quoted for the
// shell. Throws SetupError when a path holds what the line cannot carry.
std::string door_command(const std::string& program, const Installation& inst);

// `existing`, a command line of ours, brought up to date: the drive and
// --env settings take their values (each where it stands, a new one after
// the others), the door program and the game directory are ours, and
// whatever else the sysop added stays as written: other settings, an
// `env` or a wrapper before the program, a program of the sysop's own in
// place of the door, switches after the directory.
std::string updated_command(std::string_view existing, const std::string& program,
                            const Installation& inst);

// True when a module command line starts a door with a /CP switch for this
// installation's game directory, by any spelling or drive mapping of it.
bool runs_this_game(std::string_view command, const Installation& inst,
                    const igm::Environment& env);

}  // namespace setup

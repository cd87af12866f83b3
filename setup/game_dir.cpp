#include "setup/game_dir.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "igm/dosfs.h"
#include "igm/text.h"
#include "setup/files.h"
#include "setup/installation.h"
#include "setup/setup_error.h"
#include "vmoth/bathroom/wall.h"
#include "vmoth/daily.h"

namespace setup {
namespace {

// The name the game's file `name` has in `dir`, by any case of it.
std::string in(const std::string& dir, std::string_view name) {
  const igm::Environment none;
  return igm::DosPaths(files(), none).resolve(dir + "/" + std::string(name));
}

// The maintenance commands work on a game's files only: a directory
// without the door's configuration is most likely a slip of the hand.
void require_game(const std::string& game_dir) {
  if (!is_regular_file(in(game_dir, "ZOZORI.DAT"))) {
    throw SetupError(game_dir + " holds no ZOZORI.DAT: is it the game's directory?");
  }
}

// A name beside `path` that nothing has yet, for its backup.
std::string backup_name(const std::string& path, const std::string& today) {
  const std::string base = path + "." + today;
  std::string name = base;
  for (int n = 2; status_of(name); ++n) name = base + "." + std::to_string(n);
  return name;
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Under the file's lock: the old bytes to a backup, then `fresh` in place.
std::string start_afresh(const std::string& path, std::string_view temp_name,
                         const std::string& fresh, const std::string& today) {
  // The lock would make a missing file, and as the user running this
  // rather than the BBS's: a missing daily file is fresh already, and the
  // door waits for a missing wall rather than making one.
  if (!status_of(path)) {
    if (fresh.empty()) return base_name(path) + ": there is none yet, nothing to reset";
    write_file(path, temp_name, fresh);
    return base_name(path) + " was missing; it is the game's wall as it came now";
  }
  const auto lock = wait_for_lock(path);
  const std::string old = read_file(path).value_or("");
  std::string kept;
  if (!old.empty() && old != fresh) {
    kept = backup_name(path, today);
    write_file(kept, temp_name, old);
  }
  if (old != fresh) write_file(path, temp_name, fresh);
  return kept.empty() ? base_name(path) + " starts fresh (there was nothing to keep)"
                      : base_name(path) + " starts fresh; the old one is " + kept;
}

std::string number_column(int16_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%8d", v);
  return buf;
}

}  // namespace

std::string game_directory(std::string_view game_dir, const igm::Environment& env,
                           std::string_view hint) {
  if (game_dir.empty()) throw SetupError("GAME_DIR is empty");
  const igm::DosPaths paths(files(), env);
  std::string host;
  if (igm::has_drive_letter(game_dir)) {
    const std::string setting = paths.missing_drive_setting(game_dir);
    if (!setting.empty()) {
      throw SetupError("GAME_DIR (" + std::string(game_dir) + ") uses drive " +
                       igm::upper(game_dir.substr(0, 2)) + ", but " + setting + " is not set");
    }
    host = absolute(paths.resolve(game_dir));
  } else {
    std::string p(game_dir);
    std::replace(p.begin(), p.end(), '\\', '/');
    host = absolute(paths.resolve(absolute(p)));
  }
  if (!is_directory(host)) {
    throw SetupError("GAME_DIR " + std::string(game_dir) +
                     (host != game_dir ? " (" + host + ")" : "") + " is not a directory" +
                     std::string(hint));
  }
  return host;
}

std::string init_game_dir(const std::string& game_dir, const std::string& from) {
  igm::Result<std::vector<std::string>> listed = files().list(from);
  if (!listed) {
    throw SetupError("cannot read the game's files in " + from + ": " + reason(listed.status()) +
                     "; name them with --from");
  }
  std::vector<std::string>& names = *listed;
  std::sort(names.begin(), names.end());
  std::string said = "In " + game_dir + ":\n";
  bool configuration_copied = false;
  for (const std::string& name : names) {
    const std::string source = from + "/" + name;
    if (!is_regular_file(source)) continue;
    // What the directory holds is the sysop's or the game's own state: the
    // wall, the configuration, display files made over.
    if (status_of(in(game_dir, name))) {
      said += "  kept   " + name + " (it is there)\n";
      continue;
    }
    write_file(game_dir + "/" + name, name + ".new", read_file(source).value_or(""));
    said += "  copied " + name + "\n";
    configuration_copied = configuration_copied || igm::upper(name) == "ZOZORI.DAT";
  }
  if (configuration_copied)
    said += "Fill in ZOZORI.DAT's first three lines (see the notes in it).\n";
  return said;
}

std::string reset_game(const std::string& game_dir, const std::string& from,
                       const std::string& today) {
  require_game(game_dir);
  const std::string wall_source = in(from, vmoth::kWallFile);
  const auto fresh_wall = read_file(wall_source);
  if (!fresh_wall) {
    throw SetupError("there is no " + std::string(vmoth::kWallFile) + " in " + from +
                     " to start the wall from; name the game's files with --from");
  }
  // The daily file first: it is what a new game must not inherit.
  std::string said = start_afresh(in(game_dir, vmoth::kDailyFile), vmoth::kDailyTemp, "", today);
  said += "\n" + start_afresh(in(game_dir, vmoth::kWallFile), "VMOTHBT.reset", *fresh_wall, today);
  return said + "\n";
}

std::string list_players(const std::string& game_dir) {
  require_game(game_dir);
  const std::string path = in(game_dir, vmoth::kDailyFile);
  // Read as a visit reads it, without the lock: the file is only ever
  // replaced whole.
  const auto bytes = read_file(path);
  const std::vector<vmoth::StoredDaily> records =
      bytes ? vmoth::stored_daily_records(*bytes) : std::vector<vmoth::StoredDaily>{};
  if (records.empty()) return "No one has a daily record in " + path + " yet.\n";
  size_t width = 6;
  for (const auto& r : records) width = std::max(width, r.name.size());
  std::string said = igm::fixed("Player", width) +
                     "  Last day    Fights    Gems  PFights   Charm  Children  Horses\n";
  for (const auto& r : records) {
    said += igm::fixed(r.name, width) + "  " + igm::fixed(r.date, 10);
    for (int16_t v : r.record.bank) said += number_column(v);
    said += "\n";
  }
  return said;
}

std::string forget_player(const std::string& game_dir, std::string_view user) {
  require_game(game_dir);
  const std::string name = igm::trim(std::string(user));
  if (name.empty()) throw SetupError("USER is empty: name the player as the daily file has it");
  const std::string path = in(game_dir, vmoth::kDailyFile);
  if (!status_of(path)) throw SetupError("there is no daily file " + path + "; nothing changed");
  const auto lock = wait_for_lock(path);
  const std::string bytes = read_file(path).value_or("");
  int removed = 0;
  const std::string kept = vmoth::without_daily_records(bytes, name, removed);
  if (removed == 0) {
    std::string like;
    for (const auto& r : vmoth::stored_daily_records(bytes)) {
      if (igm::upper(r.name) == igm::upper(name)) like = r.name;
    }
    throw SetupError("there is no daily record of \"" + name + "\" in " + path +
                     (like.empty() ? "" : " (there is one of \"" + like + "\")") +
                     "; nothing changed");
  }
  write_file(path, vmoth::kDailyTemp, kept);
  return "Forgot " + name + ": " + std::to_string(removed) +
         (removed == 1 ? " record" : " records") + " removed from " + path + ".\n";
}

}  // namespace setup

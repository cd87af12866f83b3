#include "setup/installation.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "igm/dosfs.h"
#include "igm/errors.h"
#include "igm/fs.h"
#include "igm/settings.h"
#include "igm/text.h"
#include "setup/shell.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// A host path without "." and ".." parts and without a trailing "/".
std::string normal(std::string path) {
  path = fs::path(path).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string absolute(std::string_view path) {
  return normal(fs::absolute(fs::path(path)).string());
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The same directory or file, by whatever name.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A path in DOS form for the door: "\" between names, none at the end, so
// that no "/N", "/DB", "/HS" or "/M" can appear in it and be taken for a
// switch of the command line.
std::string dos_form(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  const size_t keep = igm::has_drive_letter(path) ? 3 : 1;
  while (path.size() > keep && path.back() == '\\') path.pop_back();
  return path;
}

bool is_relative_dos(std::string_view path) {
  return !igm::has_drive_letter(path) && (path.empty() || (path[0] != '\\' && path[0] != '/'));
}

// Where `path` is on this machine: a DOS path through the drive mapping,
// a Linux path from the current directory; names matched as the door
// matches them.
std::string host_path(const igm::DosPaths& paths, std::string_view path) {
  if (igm::has_drive_letter(path)) return normal(paths.resolve(path));
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return normal(paths.resolve(absolute(p)));
}

// LORD puts the node number where the line has "*", and a line end would
// split the line in two.
void require_fit_for_line(const std::string& what, const std::string& value) {
  if (value.find('*') != std::string::npos) {
    throw SetupError(what + " " + value +
                     " holds a \"*\", which LORD would replace by the node number");
  }
  for (char c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      throw SetupError(what + " holds a control character, which a line of 3RDPARTY.DAT cannot");
    }
  }
}

void require_mapping(const igm::DosPaths& paths, const std::string& what, std::string_view path) {
  const std::string setting = paths.missing_drive_setting(path);
  if (setting.empty()) return;
  throw SetupError(what + " (" + std::string(path) + ") uses drive " +
                   igm::upper(path.substr(0, 2)) + ", but " + setting + " is not set");
}

// ZOZORI.DAT's lines as the door reads them; nullopt when there is none.
std::optional<std::vector<std::string>> read_configuration(const std::string& game_dir) {
  igm::FileSystem& files = igm::posix_file_system();
  const igm::DosPaths paths(files, igm::Environment());
  const std::string path = paths.resolve(game_dir + "/ZOZORI.DAT");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::vector<std::string> lines;
  try {
    igm::DosFile f = igm::DosFile::open(files, path, igm::OpenMode::kInput);
    while (lines.size() < 6 && !f.at_end()) lines.push_back(f.read_line());
  } catch (const igm::RuntimeError& e) {
    throw SetupError("cannot read " + path + " (DOS error " + std::to_string(e.number()) + ")");
  }
  return lines;
}

// A directory line of ZOZORI.DAT as the door keeps it, which must be what
// the sysop meant: a line that ends in "\" keeps the blanks before it.
std::string directory_line(const std::vector<std::string>& config, size_t index) {
  const std::string field = igm::trim_right(igm::directory_field(config[index]));
  const std::string line = igm::trim(config[index]);
  const std::string meant = line.empty() || line.back() != '\\' ? line + '\\' : line;
  if (igm::upper(meant) != igm::upper(field)) {
    throw SetupError("the door reads ZOZORI.DAT line " + std::to_string(index + 1) + " as \"" +
                     field + "\", not \"" + line +
                     "\": it keeps the blanks before a path that ends in \"\\\"");
  }
  return field;
}

// The drive settings the door needs for the paths, taken from `env`.
std::vector<std::pair<std::string, std::string>> drive_settings(
    const igm::DosPaths& paths, const igm::Environment& env,
    const std::vector<std::pair<std::string, std::string>>& labelled_paths) {
  std::map<std::string, std::string> settings;
  for (const auto& [what, path] : labelled_paths) {
    if (!igm::has_drive_letter(path)) continue;
    require_mapping(paths, what, path);
    const std::string name = "ZOZORI_DRIVE_" + igm::upper(path.substr(0, 1));
    // LORD starts the door in its own directory: a relative mapping would
    // mean another place there.
    const std::string value = absolute(*env.get(name));
    require_fit_for_line(name, value);
    settings[name] = value;
  }
  return {settings.begin(), settings.end()};
}

// The text of a /CP directory compared as the door reads it.
std::string comparable(std::string_view dir) { return igm::upper(dos_form(std::string(dir))); }

}  // namespace

Installation inspect(std::string_view game_dir_arg, const std::optional<std::string>& lord_option,
                     const igm::Environment& env, Purpose purpose) {
  const bool install = purpose == Purpose::kInstall;
  const igm::DosPaths paths(igm::posix_file_system(), env);
  const std::string game_arg(game_dir_arg);
  if (game_arg.empty()) throw SetupError("GAME_DIR is empty");
  const bool dos = igm::has_drive_letter(game_arg);

  Installation inst;
  if (dos) require_mapping(paths, "GAME_DIR", game_arg);
  inst.game_dir = host_path(paths, game_arg);
  inst.cp_argument = dos_form(dos ? game_arg : inst.game_dir);
  const bool game_there = is_directory(inst.game_dir);
  const std::string game_shown = dos ? game_arg + " (" + inst.game_dir + ")" : inst.game_dir;
  if (install) {
    if (!game_there) throw SetupError("GAME_DIR " + game_shown + " is not a directory");
    require_fit_for_line("GAME_DIR", game_arg);
  }

  const auto config = game_there ? read_configuration(inst.game_dir) : std::nullopt;
  if (install && !config) {
    throw SetupError("there is no ZOZORI.DAT in " + inst.game_dir +
                     ": copy the commented template from the game's share/vmoth directory and "
                     "fill in its first three lines");
  }
  if (install && config->size() < 6) {
    throw SetupError("ZOZORI.DAT in " + inst.game_dir + " has " + std::to_string(config->size()) +
                     " lines; the door reads six (see the template in share/vmoth)");
  }
  const bool have_line1 = config && !config->empty();
  if (!lord_option && !have_line1) {
    throw SetupError("there is no ZOZORI.DAT in " + inst.game_dir +
                     " to take LORD's directory from; name it with --lord");
  }
  const std::string lord_field = have_line1 ? directory_line(*config, 0) : "";

  std::string door_lord;  // where the door will find LORD's files
  if (install) {
    inst.drive_settings = drive_settings(paths, env,
                                         {{"GAME_DIR", dos ? game_arg : ""},
                                          {"ZOZORI.DAT line 1", lord_field},
                                          {"ZOZORI.DAT line 2", directory_line(*config, 1)}});
    const igm::Environment door_env(
        std::map<std::string, std::string>(inst.drive_settings.begin(), inst.drive_settings.end()));
    const igm::DosPaths door_paths(igm::posix_file_system(), door_env);
    // The door upper-cases its command line; names that differ only in
    // case could lead it elsewhere.
    const std::string door_game = normal(door_paths.resolve(igm::upper(inst.cp_argument)));
    if (!same_file(door_game, inst.game_dir)) {
      throw SetupError("the door upper-cases its command line, so /CP" + inst.cp_argument +
                       " would lead it to " + door_game + ", not " + inst.game_dir);
    }
    if (!is_relative_dos(lord_field)) door_lord = normal(door_paths.resolve(lord_field));
  } else if (!lord_option) {
    require_mapping(paths, "ZOZORI.DAT line 1", lord_field);
  }

  if (lord_option) {
    if (igm::has_drive_letter(*lord_option)) require_mapping(paths, "--lord", *lord_option);
    inst.lord_dir = host_path(paths, *lord_option);
  } else {
    if (is_relative_dos(lord_field)) {
      throw SetupError("ZOZORI.DAT line 1 (" + lord_field +
                       ") is relative to the directory LORD starts the door in; name LORD's "
                       "directory with --lord");
    }
    inst.lord_dir = install ? door_lord : normal(paths.resolve(lord_field));
  }
  if (!is_directory(inst.lord_dir)) {
    throw SetupError("LORD's directory " + inst.lord_dir +
                     (lord_option ? "" : " (ZOZORI.DAT line 1: " + lord_field + ")") +
                     " is not a directory");
  }

  if (install && !door_lord.empty()) {
    if (lord_option && !same_file(door_lord, inst.lord_dir)) {
      inst.warnings.push_back("ZOZORI.DAT line 1 names " + lord_field + " (" + door_lord +
                              "): the door reads LORD's files there, not in " + inst.lord_dir);
    }
    if (!paths.file_exists(door_lord + "/PLAYER.DAT")) {
      inst.warnings.push_back("there is no PLAYER.DAT in " + door_lord +
                              " yet; the door needs LORD's player file there");
    }
  }
  return inst;
}

std::string door_command(const std::string& program, const Installation& inst) {
  require_fit_for_line("the door program", program);
  std::string line;
  for (const auto& [name, value] : inst.drive_settings)
    line += name + "=" + shell_quote(value) + " ";
  // "*" stays bare: LORD replaces it by the node before the shell runs.
  return line + shell_quote(program) + " " + shell_quote("/CP" + inst.cp_argument) + " /N*";
}

bool runs_this_game(std::string_view command, const Installation& inst,
                    const igm::Environment& env) {
  const auto words = shell_words(command);
  if (!words) return false;
  igm::Environment line_env = env;
  size_t k = 0;
  for (; k < words->size(); ++k) {
    const std::string& w = (*words)[k];
    if (k == 0 && w == "env") continue;
    if (!is_assignment(w)) break;
    const size_t eq = w.find('=');
    line_env.set(w.substr(0, eq), w.substr(eq + 1));
  }
  // The program may be any: a sysop may start the door through a script.
  // A game directory holds one ZOZORI.DAT, so one game of this kind.
  for (++k; k < words->size(); ++k) {
    const std::string& w = (*words)[k];
    if (igm::upper(w.substr(0, 3)) != "/CP") continue;
    const std::string dir = w.substr(3);
    if (comparable(dir) == comparable(inst.cp_argument)) return true;
    const igm::DosPaths paths(igm::posix_file_system(), line_env);
    return same_file(normal(paths.resolve(igm::upper(dir))), inst.game_dir);
  }
  return false;
}

}  // namespace setup

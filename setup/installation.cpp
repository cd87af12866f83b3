#include "setup/installation.h"

#include <algorithm>
#include <map>

#include "igm/dosfs.h"
#include "igm/errors.h"
#include "igm/settings.h"
#include "igm/text.h"
#include "setup/files.h"
#include "setup/shell.h"

namespace setup {
namespace {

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
  if (igm::has_drive_letter(path)) return absolute(paths.resolve(path));
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return absolute(paths.resolve(absolute(p)));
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
  const igm::DosPaths paths(files(), igm::Environment());
  const std::string path = paths.resolve(game_dir + "/ZOZORI.DAT");
  if (!is_regular_file(path)) return std::nullopt;
  std::vector<std::string> lines;
  try {
    igm::DosFile f = igm::DosFile::open(files(), path, igm::OpenMode::kInput);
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
  const igm::DosPaths paths(files(), env);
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
    const std::string log_field = directory_line(*config, 1);
    inst.drive_settings = drive_settings(paths, env,
                                         {{"GAME_DIR", dos ? game_arg : ""},
                                          {"ZOZORI.DAT line 1", lord_field},
                                          {"ZOZORI.DAT line 2", log_field}});
    const igm::Environment door_env(
        std::map<std::string, std::string>(inst.drive_settings.begin(), inst.drive_settings.end()));
    const igm::DosPaths door_paths(files(), door_env);
    // The door upper-cases its command line; names that differ only in
    // case could lead it elsewhere.
    const std::string door_game = absolute(door_paths.resolve(igm::upper(inst.cp_argument)));
    if (!same_file(door_game, inst.game_dir)) {
      throw SetupError("the door upper-cases its command line, so /CP" + inst.cp_argument +
                       " would lead it to " + door_game + ", not " + inst.game_dir);
    }
    if (!is_relative_dos(lord_field)) door_lord = absolute(door_paths.resolve(lord_field));
    if (!is_relative_dos(log_field)) inst.log_dir = absolute(door_paths.resolve(log_field));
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
    inst.lord_dir = install ? door_lord : absolute(paths.resolve(lord_field));
  }
  if (!is_directory(inst.lord_dir)) {
    throw SetupError("LORD's directory " + inst.lord_dir +
                     (lord_option ? "" : " (ZOZORI.DAT line 1: " + lord_field + ")") +
                     " is not a directory");
  }

  inst.door_lord_dir = door_lord;
  if (install && !door_lord.empty()) {
    if (lord_option && !same_file(door_lord, inst.lord_dir)) {
      inst.warnings.push_back("ZOZORI.DAT line 1 names " + lord_field + " (" + door_lord +
                              "): the door reads LORD's files there, not in " + inst.lord_dir);
    }
  }
  return inst;
}

void add_env_setting(Installation& inst, std::string_view setting) {
  const std::string word(setting);
  if (!is_assignment(word)) {
    throw SetupError("--env " + word +
                     " is no setting: write NAME=VALUE, e.g. ZOZORI_CHARSET=utf-8");
  }
  const std::string name = word.substr(0, word.find('='));
  const std::string value = word.substr(name.size() + 1);
  if (name.starts_with("ZOZORI_DRIVE_")) {
    throw SetupError("--env " + name +
                     ": the line takes its drive mappings from the "
                     "environment vmoth-setup runs in; set " +
                     name + " there");
  }
  require_fit_for_line("--env " + name, value);
  for (auto& [have, old] : inst.env_settings) {
    if (have == name) {
      old = value;
      return;
    }
  }
  inst.env_settings.emplace_back(name, value);
}

namespace {

// The settings a line of ours carries, drives first.
std::vector<std::pair<std::string, std::string>> line_settings(const Installation& inst) {
  auto all = inst.drive_settings;
  all.insert(all.end(), inst.env_settings.begin(), inst.env_settings.end());
  return all;
}

std::string setting_word(const std::string& name, const std::string& value) {
  return name + "=" + shell_quote(value);
}

bool is_cp_switch(const std::string& word) { return igm::upper(word.substr(0, 3)) == "/CP"; }

// The door itself, rather than a program of the sysop's that starts it:
// one called vmoth, or one that is no longer there (the door moved).
bool is_door_program(const std::string& word) {
  const std::string name = word.substr(word.rfind('/') + 1);
  return name == "vmoth" || !is_regular_file(word);
}

}  // namespace

std::string door_command(const std::string& program, const Installation& inst) {
  require_fit_for_line("the door program", program);
  std::string line;
  for (const auto& [name, value] : line_settings(inst)) line += setting_word(name, value) + " ";
  // "*" stays bare: LORD replaces it by the node before the shell runs.
  return line + shell_quote(program) + " " + shell_quote("/CP" + inst.cp_argument) + " /N*";
}

std::string updated_command(std::string_view existing, const std::string& program,
                            const Installation& inst) {
  const auto words = shell_words_as_written(existing);
  size_t cp = 0;
  while (words && cp < words->size() && !is_cp_switch((*words)[cp].value)) ++cp;
  if (!words || cp == words->size()) return door_command(program, inst);
  require_fit_for_line("the door program", program);

  auto settings = line_settings(inst);
  std::vector<bool> placed(settings.size(), false);
  std::vector<std::string> out;
  size_t k = 0;
  if (k < cp && (*words)[k].value == "env") out.push_back((*words)[k++].text);
  for (; k < cp && is_assignment((*words)[k].value); ++k) {
    const std::string& value = (*words)[k].value;
    const std::string name = value.substr(0, value.find('='));
    std::string text = (*words)[k].text;
    for (size_t s = 0; s < settings.size(); ++s) {
      if (settings[s].first != name) continue;
      text = setting_word(name, settings[s].second);
      placed[s] = true;
    }
    out.push_back(text);
  }
  for (size_t s = 0; s < settings.size(); ++s) {
    if (!placed[s]) out.push_back(setting_word(settings[s].first, settings[s].second));
  }
  // A wrapper before the program ("nice -n 5") is the sysop's.
  for (; k + 1 < cp; ++k) out.push_back((*words)[k].text);
  if (k < cp) {
    out.push_back(is_door_program((*words)[k].value) ? shell_quote(program) : (*words)[k].text);
  } else {
    out.push_back(shell_quote(program));
  }
  out.push_back(shell_quote("/CP" + inst.cp_argument));
  bool has_node = false;
  for (k = cp + 1; k < words->size(); ++k) {
    has_node = has_node || igm::upper((*words)[k].value).starts_with("/N");
    out.push_back((*words)[k].text);
  }
  if (!has_node) out.push_back("/N*");
  std::string line;
  for (const std::string& w : out) line += (line.empty() ? "" : " ") + w;
  return line;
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
    const igm::DosPaths paths(files(), line_env);
    return same_file(absolute(paths.resolve(igm::upper(dir))), inst.game_dir);
  }
  return false;
}

}  // namespace setup

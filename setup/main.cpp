// vmoth-setup: adds The Velvet Moth to LORD's list of in-game modules, or
// takes it out again.
//   vmoth-setup install GAME_DIR [--lord LORD_DIR] [--vmoth PROGRAM]
//   vmoth-setup uninstall GAME_DIR [--lord LORD_DIR]
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "igm/text.h"
#include "setup/installation.h"
#include "setup/module_file.h"
#include "vmoth/version.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "Usage: vmoth-setup install GAME_DIR [--lord LORD_DIR] [--vmoth PROGRAM]\n"
    "       vmoth-setup uninstall GAME_DIR [--lord LORD_DIR]\n"
    "       vmoth-setup --help | --version\n";

constexpr std::string_view kHelpText =
    "\n"
    "install    adds the bar's two lines to 3RDPARTY.DAT in LORD's directory,\n"
    "           or says that they are there already\n"
    "uninstall  removes them again; every other line stays as it was\n"
    "\n"
    "GAME_DIR   the game's directory: a DOS path such as 'C:\\DOORS\\VMOTH'\n"
    "           (drive C: is the directory in ZOZORI_DRIVE_C) or a Linux path;\n"
    "           its ZOZORI.DAT names LORD's directory on line 1\n"
    "--lord     LORD's directory, when it is not ZOZORI.DAT's line 1\n"
    "--vmoth    the door program for the line (default: the vmoth beside\n"
    "           vmoth-setup)\n"
    "\n"
    "Exit status: 0 when done or nothing was to be done, 1 on a failure,\n"
    "2 on a wrong command line. See vmoth-setup(1).\n";

struct Arguments {
  std::string command;
  std::string game_dir;
  std::optional<std::string> lord;
  std::optional<std::string> program;
};

int usage(const std::string& problem) {
  std::fprintf(stderr, "vmoth-setup: %s\n%.*s", problem.c_str(),
               static_cast<int>(kUsageText.size()), kUsageText.data());
  return kUsage;
}

void say(const std::string& text) { std::printf("%s\n", text.c_str()); }

// Options take their value as the next word or after "=".
bool parse(int argc, char** argv, Arguments& args, std::string& problem) {
  std::vector<std::string> words(argv + 1, argv + argc);
  for (size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    std::optional<std::string>* option = nullptr;
    std::string name = word.substr(0, word.find('='));
    if (name == "--lord") option = &args.lord;
    if (name == "--vmoth") option = &args.program;
    if (option != nullptr) {
      if (word.size() > name.size()) {
        *option = word.substr(name.size() + 1);
      } else if (i + 1 < words.size()) {
        *option = words[++i];
      } else {
        problem = name + " needs a value";
        return false;
      }
      continue;
    }
    if (word.starts_with("--")) {
      problem = "unknown option " + word;
      return false;
    }
    if (args.command.empty()) {
      args.command = word;
    } else if (args.game_dir.empty()) {
      args.game_dir = word;
    } else {
      problem = "one GAME_DIR only (" + word + " is one too many)";
      return false;
    }
  }
  if (args.command != "install" && args.command != "uninstall") {
    problem = args.command.empty() ? "install or uninstall?" : "unknown command " + args.command;
    return false;
  }
  if (args.game_dir.empty()) {
    problem = "GAME_DIR is missing";
    return false;
  }
  if (args.program && args.command != "install") {
    problem = "--vmoth belongs to install";
    return false;
  }
  return true;
}

// The door program that came with this vmoth-setup.
std::string installed_door() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw setup::SetupError("cannot find the directory vmoth-setup runs from; use --vmoth");
  return (self.parent_path() / "vmoth").string();
}

std::string door_program(const std::optional<std::string>& option) {
  const std::string program =
      option ? std::filesystem::absolute(*option).lexically_normal().string() : installed_door();
  if (::access(program.c_str(), X_OK) != 0 || std::filesystem::is_directory(program)) {
    throw setup::SetupError("there is no door program at " + program +
                            (option ? "" : "; name it with --vmoth"));
  }
  return program;
}

std::string game() { return std::string(vmoth::kGameName); }

void warn(const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings)
    std::fprintf(stderr, "vmoth-setup: warning: %s\n", w.c_str());
}

setup::IsOurs is_ours(const setup::Installation& inst, const igm::Environment& env) {
  return
      [&inst, &env](std::string_view command) { return setup::runs_this_game(command, inst, env); };
}

int install(const Arguments& args, const igm::Environment& env) {
  const setup::Installation inst =
      setup::inspect(args.game_dir, args.lord, env, setup::Purpose::kInstall);
  warn(inst.warnings);
  const setup::ModuleLines ours{setup::door_command(door_program(args.program), inst),
                                setup::kMenuName};
  const setup::FileEdit done = setup::edit_module_file(inst.lord_dir, [&](std::string_view file) {
    return setup::add_module(file, ours, is_ours(inst, env));
  });
  warn(done.warnings);
  switch (done.change) {
    case setup::Change::kUnchanged:
      say(game() + " is in " + done.path + " already; nothing changed.");
      return kOk;
    case setup::Change::kUpdated:
      // The name line after it stays as it was.
      say("Updated " + game() + "'s command line in " + done.path + ":");
      say("  " + ours.command);
      return kOk;
    default:
      say((done.created ? "Created " + done.path + " with " + game() + ":"
                        : "Added " + game() + " to " + done.path + ":"));
      say("  " + ours.command);
      say("  " + ours.name);
      return kOk;
  }
}

int uninstall(const Arguments& args, const igm::Environment& env) {
  const setup::Installation inst =
      setup::inspect(args.game_dir, args.lord, env, setup::Purpose::kUninstall);
  const setup::FileEdit done = setup::edit_module_file(
      inst.lord_dir,
      [&](std::string_view file) { return setup::remove_module(file, is_ours(inst, env)); },
      /*create=*/false);
  warn(done.warnings);
  if (done.missing) {
    say("There is no 3RDPARTY.DAT in " + inst.lord_dir + "; nothing changed.");
  } else if (done.change == setup::Change::kAbsent) {
    say(game() + " is not in " + done.path + "; nothing changed.");
  } else {
    say("Removed " + game() + " from " + done.path + ".");
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::printf("%.*s%.*s", static_cast<int>(kUsageText.size()), kUsageText.data(),
                static_cast<int>(kHelpText.size()), kHelpText.data());
    return kOk;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    say("vmoth-setup, for " + game() + " " + igm::trim(vmoth::kGameVersion));
    return kOk;
  }
  Arguments args;
  std::string problem;
  if (!parse(argc, argv, args, problem)) return usage(problem);
  const igm::Environment env = igm::Environment::from_process();
  try {
    return args.command == "install" ? install(args, env) : uninstall(args, env);
  } catch (const setup::SetupError& e) {
    std::fprintf(stderr, "vmoth-setup: %s\n", e.what());
    return kFailed;
  }
}

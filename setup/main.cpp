// vmoth-setup: adds The Velvet Moth to LORD's list of in-game modules or
// takes it out again, checks an installation, and keeps the game's
// directory through upgrades and LORD's game resets.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "igm/text.h"
#include "setup/checks.h"
#include "setup/files.h"
#include "setup/game_dir.h"
#include "setup/installation.h"
#include "setup/module_file.h"
#include "vmoth/version.h"

namespace {

// Turns a command line into one call of a setup command, and the outcome into an exit status. main
// answers a lone --help or --version itself, has parse fill an Arguments, and passes that with the
// process environment to run, which picks install, uninstall, check or maintain. The commands
// index args.words unchecked, so parse must have accepted the line first. A refusal deeper down
// arrives as a SetupError, which main prints and turns into kFailed; a wrong command line ends in
// usage and kUsage instead.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "Usage: vmoth-setup install GAME_DIR [--lord LORD_DIR] [--vmoth PROGRAM]\n"
    "                           [--user NAME] [--env NAME=VALUE]...\n"
    "       vmoth-setup uninstall GAME_DIR [--lord LORD_DIR]\n"
    "       vmoth-setup check GAME_DIR [--lord LORD_DIR] [--user NAME]\n"
    "       vmoth-setup init GAME_DIR [--from DIR]\n"
    "       vmoth-setup reset GAME_DIR [--from DIR]\n"
    "       vmoth-setup players GAME_DIR\n"
    "       vmoth-setup forget GAME_DIR USER\n"
    "       vmoth-setup --help | --version\n";

constexpr std::string_view kHelpText =
    "\n"
    "install    checks the installation, then adds the bar's two lines to\n"
    "           3RDPARTY.DAT in LORD's directory, or brings its command line\n"
    "           up to date (keeping what you added to it)\n"
    "uninstall  removes them again; every other line stays as it was\n"
    "check      everything the door will need, each line ok or the problem\n"
    "           and its fix\n"
    "init       copies the game's files into GAME_DIR, each one only when it\n"
    "           is missing: run it again at an upgrade, your files stay\n"
    "reset      after a LORD game reset: the daily file and the bathroom wall\n"
    "           start fresh, the old ones kept as dated backups\n"
    "players    who has a daily record, with their bank\n"
    "forget     removes the daily record of the user USER\n"
    "\n"
    "GAME_DIR   the game's directory: a DOS path such as 'C:\\DOORS\\VMOTH'\n"
    "           (drive C: is the directory in ZOZORI_DRIVE_C) or a Linux path;\n"
    "           its ZOZORI.DAT names LORD's directory on line 1\n"
    "--lord     LORD's directory, when it is not ZOZORI.DAT's line 1\n"
    "--vmoth    the door program for the line (default: the vmoth beside\n"
    "           vmoth-setup)\n"
    "--user     the user the BBS runs the door as (default: you)\n"
    "--env      a setting for the door's line, e.g. ZOZORI_CHARSET=utf-8\n"
    "--from     the game's installed files (default: share/vmoth beside\n"
    "           vmoth-setup's bin)\n"
    "\n"
    "Exit status: 0 when done or nothing was to be done, 1 on a failure or a\n"
    "problem found, 2 on a wrong command line. See vmoth-setup(1).\n";

// An option that was not given stays nullopt, which differs from one given empty: "--lord=" stores
// an empty string. A repeated --lord, --vmoth, --user or --from keeps the last value, while each
// --env adds one more.
struct Arguments {
  std::string command;
  std::vector<std::string> words;  // GAME_DIR, and USER for forget
  std::optional<std::string> lord, program, user, from;
  std::vector<std::string> env;
};

struct Command {
  std::string_view name;
  size_t words;              // GAME_DIR, and USER for forget
  std::string_view options;  // the options it takes, each between blanks
};

// parse looks an option up with a blank on both sides, so the blanks at both ends of each list are
// needed for its first and last names to match. A new command also needs its branch in run or
// maintain; without one it would reach maintain, print nothing and return kOk.
constexpr Command kCommands[] = {
    {"install", 1, " --lord --vmoth --user --env "},
    {"uninstall", 1, " --lord "},
    {"check", 1, " --lord --user "},
    {"init", 1, " --from "},
    {"reset", 1, " --from "},
    {"players", 1, " "},
    {"forget", 2, " "},
};

// The text is a string_view, so it is printed by length through "%.*s", whose precision argument
// must be an int.
int usage(const std::string& problem) {
  std::fprintf(stderr, "vmoth-setup: %s\n%.*s", problem.c_str(),
               static_cast<int>(kUsageText.size()), kUsageText.data());
  return kUsage;
}

void say(const std::string& text) { std::printf("%s\n", text.c_str()); }

const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Options take their value as the next word or after "=".
bool parse(int argc, char** argv, Arguments& args, std::string& problem) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // Checked against the command only after the loop, because options may come before it, as in
  // "--lord DIR install GAME_DIR".
  std::vector<std::string> used;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Only the first "=" splits the word: "--env=A=B" gives the name "--env" and the value "A=B".
    // Without a "=", find returns npos and substr takes the whole word.
    const std::string name = word.substr(0, word.find('='));
    // Points at the member of args that takes the value; it stays null for --env, which collects
    // its values in a vector.
    std::optional<std::string>* option = nullptr;
    if (name == "--lord") option = &args.lord;
    if (name == "--vmoth") option = &args.program;
    if (name == "--user") option = &args.user;
    if (name == "--from") option = &args.from;
    if (option != nullptr || name == "--env") {
      std::string value;
      // A word longer than its name has a "=" in it. "--lord=" is 7 characters against 6, so its
      // value is empty and the next word is left alone.
      if (word.size() > name.size()) {
        value = word.substr(name.size() + 1);
      } else if (i + 1 < words.size()) {
        // The next word is the value whatever it looks like, even one that begins with "--"; the
        // increment keeps the loop from reading it again.
        value = words[++i];
      } else {
        problem = name + " needs a value";
        return false;
      }
      if (option != nullptr) {
        *option = value;
      } else {
        args.env.push_back(value);
      }
      used.push_back(name);
      continue;
    }
    // Words with a single dash are not caught here: they count as the command or as one of its
    // words.
    if (word.starts_with("--")) {
      problem = "unknown option " + word;
      return false;
    }
    if (args.command.empty()) {
      args.command = word;
    } else {
      args.words.push_back(word);
    }
  }
  const Command* command = find_command(args.command);
  if (command == nullptr) {
    problem = args.command.empty() ? "which command?" : "unknown command " + args.command;
    return false;
  }
  if (args.words.empty()) {
    problem = "GAME_DIR is missing";
    return false;
  }
  // args.words is not empty here, so only a command that takes two words, forget, can fail this
  // test.
  if (args.words.size() < command->words) {
    problem = "USER is missing";
    return false;
  }
  // The index names the first surplus word: for "init A B" the command takes 1 word, so words[1],
  // "B", is reported.
  if (args.words.size() > command->words) {
    problem = "one GAME_DIR only (" + args.words[command->words] + " is one too many)";
    return false;
  }
  for (const std::string& name : used) {
    if (command->options.find(" " + name + " ") == std::string_view::npos) {
      problem = name + " does not belong to " + args.command;
      return false;
    }
  }
  return true;
}

// The directory vmoth-setup runs from, where the door was installed too.
std::string own_directory(std::string_view option_to_name) {
  // On Linux this link leads to the running executable itself, so neither PATH nor the name it was
  // started by matters.
  const igm::Result<std::string> self = setup::files().readlink("/proc/self/exe");
  if (!self) {
    throw setup::SetupError("cannot find the directory vmoth-setup runs from; use " +
                            std::string(option_to_name));
  }
  // "/opt/bin/vmoth-setup" gives "/opt/bin". A program directly under "/" gives "", which still
  // works because the callers append a path that starts with "/".
  return self->substr(0, self->rfind('/'));
}

std::string door_program(const std::optional<std::string>& option) {
  const std::string program =
      option ? setup::absolute(*option) : own_directory("--vmoth") + "/vmoth";
  const auto st = setup::status_of(program);
  // 0111 asks for an execute bit of owner, group or others, whoever runs this. status_of follows
  // symbolic links, so a link to a program passes.
  if (!st || !S_ISREG(st->st_mode) || (st->st_mode & 0111) == 0) {
    throw setup::SetupError("there is no door program at " + program +
                            (option ? "" : "; name it with --vmoth"));
  }
  return program;
}

// The game's files as `cmake --install` put them: share/vmoth beside bin.
std::string installed_files(const std::optional<std::string>& option) {
  if (option) return setup::absolute(*option);
  // absolute takes the ".." out: from "/opt/bin" this becomes "/opt/share/vmoth".
  return setup::absolute(own_directory("--from") + "/../share/vmoth");
}

std::string game() { return std::string(vmoth::kGameName); }

void warn(const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings)
    std::fprintf(stderr, "vmoth-setup: warning: %s\n", w.c_str());
}

// The returned function holds references to inst and env, so it must not outlive either; install
// and uninstall use it only while their own inst is alive.
setup::IsOurs is_ours(const setup::Installation& inst, const igm::Environment& env) {
  return
      [&inst, &env](std::string_view command) { return setup::runs_this_game(command, inst, env); };
}

// Labels are padded to nine columns so that the texts line up, and `lead` is repeated before the
// fix line too. A kind that is neither kOk nor kWarning is shown as a problem.
void show(const std::vector<setup::Finding>& findings, std::FILE* to, std::string_view lead) {
  for (const setup::Finding& f : findings) {
    if (f.kind == setup::Finding::kOk) {
      std::fprintf(to, "%.*sok       %s\n", static_cast<int>(lead.size()), lead.data(),
                   f.what.c_str());
    } else if (f.kind == setup::Finding::kWarning) {
      std::fprintf(to, "%.*swarning  %s\n", static_cast<int>(lead.size()), lead.data(),
                   f.what.c_str());
    } else {
      std::fprintf(to, "%.*sPROBLEM  %s\n%.*s         fix: %s\n", static_cast<int>(lead.size()),
                   lead.data(), f.what.c_str(), static_cast<int>(lead.size()), lead.data(),
                   f.fix.c_str());
    }
  }
}

size_t problems(const std::vector<setup::Finding>& findings) {
  size_t n = 0;
  for (const setup::Finding& f : findings) n += f.kind == setup::Finding::kProblem ? 1 : 0;
  return n;
}

int check(const Arguments& args, const igm::Environment& env) {
  const std::vector<setup::Finding> found =
      setup::check_installation(args.words[0], args.lord, env, setup::account(args.user));
  show(found, stdout, "");
  // Warnings are shown but not counted, so an installation with warnings alone still returns kOk.
  const size_t n = problems(found);
  if (n == 0) {
    say("Everything the door needs is there.");
    return kOk;
  }
  say(std::to_string(n) + (n == 1 ? " problem" : " problems") + " found.");
  return kFailed;
}

int install(const Arguments& args, const igm::Environment& env) {
  setup::Installation inst =
      setup::inspect(args.words[0], args.lord, env, setup::Purpose::kInstall);
  // These must be in inst before door_command and updated_command run, since both build the line
  // from its settings.
  for (const std::string& setting : args.env) setup::add_env_setting(inst, setting);
  std::vector<setup::Finding> found = setup::check_files(inst, setup::account(args.user));
  // Only problems stop an installation; the ok findings and the warnings are dropped here and not
  // shown.
  std::erase_if(found, [](const setup::Finding& f) { return f.kind != setup::Finding::kProblem; });
  if (!found.empty()) {
    show(found, stderr, "vmoth-setup: ");
    std::fprintf(stderr, "vmoth-setup: %zu %s; nothing changed (vmoth-setup check shows all)\n",
                 found.size(), found.size() == 1 ? "problem" : "problems");
    return kFailed;
  }
  warn(inst.warnings);
  // This and door_command can throw, so both come before the module file is edited.
  const std::string program = door_program(args.program);
  const setup::ModuleLines ours{setup::door_command(program, inst), setup::kMenuName};
  // Holds the command line to report. The inner callback both stores and returns the updated line,
  // so after an update this is the merged line with the sysop's additions, not ours.command.
  std::string written = ours.command;
  const setup::FileEdit done = setup::edit_module_file(inst.lord_dir, [&](std::string_view file) {
    return setup::add_module(file, ours, is_ours(inst, env), [&](std::string_view existing) {
      return written = setup::updated_command(existing, program, inst);
    });
  });
  warn(done.warnings);
  switch (done.change) {
    case setup::Change::kUnchanged:
      say(game() + " is in " + done.path + " already; nothing changed.");
      return kOk;
    case setup::Change::kUpdated:
      // The name line after it stays as it was.
      say("Updated " + game() + "'s command line in " + done.path + ":");
      say("  " + written);
      return kOk;
    // Any other change is reported as an addition, with the two lines as built above, because no
    // existing line was merged.
    default:
      say((done.created ? "Created " + done.path + " with " + game() + ":"
                        : "Added " + game() + " to " + done.path + ":"));
      say("  " + ours.command);
      say("  " + ours.name);
      return kOk;
  }
}

// Finding no module file, or no entry of ours in it, is a success too: the wanted state is already
// there, so every path that returns gives kOk.
int uninstall(const Arguments& args, const igm::Environment& env) {
  const setup::Installation inst =
      setup::inspect(args.words[0], args.lord, env, setup::Purpose::kUninstall);
  const setup::FileEdit done = setup::edit_module_file(
      inst.lord_dir,
      [&](std::string_view file) { return setup::remove_module(file, is_ours(inst, env)); },
      /*create=*/false);
  warn(done.warnings);
  if (done.missing) {
    say("There is no 3RDPARTY.DAT in " + inst.lord_dir + "; nothing changed.");
  } else if (done.change == setup::Change::kAbsent) {
    say(game() + " is not in " + done.path + "; nothing changed.");
  } else if (done.removed) {
    say("Removed " + game() + " from " + done.path + ", which held nothing else: it is gone.");
  } else {
    say("Removed " + game() + " from " + done.path + ".");
  }
  return kOk;
}

// The local date, which reset_game puts into the names of its backups. "YYYY-MM-DD" takes 10
// characters and a terminator, well within the buffer.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

int maintain(const Arguments& args, const igm::Environment& env) {
  // Resolved first for all four commands, so even init needs an existing directory; only init adds
  // the hint to make one.
  const std::string dir = setup::game_directory(
      args.words[0], env, args.command == "init" ? "; make it first (mkdir -p)" : "");
  std::string said;
  // installed_files is called only for init and reset, so players and forget never need to find
  // the program's own directory.
  if (args.command == "init") said = setup::init_game_dir(dir, installed_files(args.from));
  if (args.command == "reset") said = setup::reset_game(dir, installed_files(args.from), today());
  if (args.command == "players") said = setup::list_players(dir);
  // words[1] exists because parse demands two words for forget.
  if (args.command == "forget") said = setup::forget_player(dir, args.words[1]);
  // These texts end in their own line break, so say, which adds one, would leave a blank line.
  std::fputs(said.c_str(), stdout);
  return kOk;
}

int run(const Arguments& args, const igm::Environment& env) {
  if (args.command == "install") return install(args, env);
  if (args.command == "uninstall") return uninstall(args, env);
  if (args.command == "check") return check(args, env);
  // parse has refused unknown names, so what is left is init, reset, players or forget.
  return maintain(args, env);
}

}  // namespace

int main(int argc, char** argv) {
  // Only as the sole argument: "--help install" goes to parse and is refused as an unknown option.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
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
    return run(args, env);
  } catch (const setup::SetupError& e) {
    std::fprintf(stderr, "vmoth-setup: %s\n", e.what());
    return kFailed;
  }
}

// `cmake --install --strip` into a temporary prefix, then what a sysop does with
// it: the layout, the man pages through man(1), `vmoth --help` and
// `--version`, and the README's walk from the installed files to a bar that
// LORD starts through the line vmoth-setup wrote.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "igm/text.h"
#include "tests/e2e/e2e_util.h"
#include "tests/setup/run_program.h"
#include "vmoth/visit.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Ran;
using testing_support::run_program;

// An empty temporary directory, removed with everything in it.
struct TempDir {
  explicit TempDir(const char* prefix) {
    std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(templ.data()) != nullptr) path = templ;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string find_in_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) names.insert(fs::relative(entry.path(), root).string());
  }
  return names;
}

void check_layout(const std::string& prefix) {
  std::set<std::string> expected = {"bin/vmoth",
                                    "bin/vmoth-setup",
                                    "share/man/man1/vmoth.1",
                                    "share/man/man1/vmoth-setup.1",
                                    "share/vmoth/ZOZORI.DAT",
                                    "share/vmoth/FILE_ID.DIZ"};
  const fs::path game = fs::path(VMOTH_SOURCE_DIR) / "data/game";
  for (const auto& entry : fs::directory_iterator(game)) {
    const std::string name = "share/vmoth/" + entry.path().filename().string();
    expected.insert(name);
    EXPECT_EQ(read_file(prefix + "/" + name), read_file(entry.path())) << name;
  }
  EXPECT_EQ(files_under(prefix), expected);
  for (const char* program : {"bin/vmoth", "bin/vmoth-setup"}) {
    EXPECT_EQ(::access((prefix + "/" + program).c_str(), X_OK), 0) << program;
    // Installed as the README says, with --strip: no symbol table, no
    // debug information (their section names would be in the file).
    const std::string bytes = read_file(prefix + "/" + program);
    EXPECT_EQ(bytes.find(".symtab"), std::string::npos) << program;
    EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << program;
  }
  EXPECT_EQ(read_file(prefix + "/share/vmoth/ZOZORI.DAT"),
            read_file(fs::path(VMOTH_SOURCE_DIR) / "data/dist/ZOZORI.DAT"));
}

// `--help` and `--version` answer on stdout, exit 0 and leave the
// directory they ran in as it was.
std::string check_help_and_version(const std::string& prefix) {
  TempDir cwd("vmoth-help");
  const Ran help = run_program({prefix + "/bin/vmoth", "--help"},
                               testing_support::plain_environment(), cwd.path);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: vmoth /CP<game directory> /N<node>")) << help.out;
  for (const char* setting : {"ZOZORI_DRIVE_<X>", "ZOZORI_CHARSET", "ZOZORI_PROBE"}) {
    EXPECT_NE(help.out.find(setting), std::string::npos) << setting;
  }
  EXPECT_EQ(help.err, "");
  for (const char* program : {"vmoth", "vmoth-setup"}) {
    const auto env = testing_support::plain_environment();
    EXPECT_EQ(run_program({prefix + "/bin/" + program, "-h"}, env, cwd.path).out,
              run_program({prefix + "/bin/" + program, "--help"}, env, cwd.path).out)
        << program;
  }
  const Ran version = run_program({prefix + "/bin/vmoth", "--version"},
                                  testing_support::plain_environment(), cwd.path);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(vmoth::kGameName) + " " +
                             igm::trim(std::string(vmoth::kGameVersion)) + "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(fs::is_empty(cwd.path));
  return version.out.substr(0, version.out.size() - 1);
}

// The package description: the name and version, then "LORD IGM"; the
// usual ten lines of 45 characters at most, CR LF.
void check_file_id(const std::string& prefix, const std::string& name_and_version) {
  const std::string diz = read_file(prefix + "/share/vmoth/FILE_ID.DIZ");
  EXPECT_TRUE(diz.starts_with(name_and_version + " LORD IGM\r\n")) << diz;
  const auto lines = e2e::lines_of(diz);
  EXPECT_LE(lines.size(), 10u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 45u) << line;
  EXPECT_TRUE(diz.ends_with("\r\n"));
  EXPECT_EQ(std::count(diz.begin(), diz.end(), '\n'), std::count(diz.begin(), diz.end(), '\r'));
}

// man(1) on its own: no pager, 80 columns, and a locale that always
// exists, so that it has nothing to complain about but the pages.
std::vector<std::string> man_environment() {
  std::vector<std::string> env;
  for (const std::string& e : testing_support::plain_environment()) {
    if (!e.starts_with("LC_ALL=") && !e.starts_with("LANG=") && !e.starts_with("MAN")) {
      env.push_back(e);
    }
  }
  env.insert(env.end(), {"LC_ALL=C", "MANPAGER=cat", "PAGER=cat", "MANWIDTH=80"});
  return env;
}

void check_man_pages(const std::string& prefix) {
  const std::string man = find_in_path("man");
  if (man.empty()) {
    GTEST_SKIP() << "man(1) is not installed, so the man pages were not formatted; "
                    "scripts/deps.sh installs it (man-db)";
  }
  for (const char* page : {"vmoth.1", "vmoth-setup.1"}) {
    SCOPED_TRACE(page);
    const Ran shown = run_program({man, "--warnings", "-l", prefix + "/share/man/man1/" + page},
                                  man_environment(), prefix);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "") << "groff's warnings";
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES",
                                "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
      EXPECT_NE(shown.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
    }
  }
  const Ran door =
      run_program({man, "-l", prefix + "/share/man/man1/vmoth.1"}, man_environment(), prefix);
  for (const char* topic : {"THE ERROR LOG", "TIME LIMITS", "Keyboard time-out", "Time expired",
                            "ANSI probe", "ZOZORI_LOCAL", "ZOZORI_CHARSET", "ZOZORI_PROBE"}) {
    EXPECT_NE(door.out.find(topic), std::string::npos) << topic;
  }
}

// From the installed files to a visit that LORD starts: the game's files
// laid out in C:\DOORS\VMOTH by vmoth-setup init, the bar added to
// 3RDPARTY.DAT, and its line run by the shell as LORD runs it, in an
// environment without any ZOZORI_ setting of its own.
void walk_through(const std::string& prefix) {
  e2e::Installation install{VMOTH_SOURCE_DIR};
  install.use_line("FOSSIL");
  install.quiet_day();
  install.age("LORD/INFO.1");
  fs::create_directory(install.root + "/DOORS");
  fs::rename(install.game_dir, install.root + "/DOORS/VMOTH");
  install.remove("DOORS/VMOTH/BOOK.BBS");
  const Ran init = run_program(
      {prefix + "/bin/vmoth-setup", "init", "C:\\DOORS\\VMOTH"},
      testing_support::plain_environment({"ZOZORI_DRIVE_C=" + install.root}), install.root);
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_NE(init.out.find("  copied BOOK.BBS\n"), std::string::npos) << init.out;
  EXPECT_NE(init.out.find("  copied FILE_ID.DIZ\n"), std::string::npos) << init.out;
  EXPECT_NE(init.out.find("  kept   ZOZORI.DAT (it is there)\n"), std::string::npos) << init.out;

  const Ran setup = run_program(
      {prefix + "/bin/vmoth-setup", "install", "C:\\DOORS\\VMOTH"},
      testing_support::plain_environment({"ZOZORI_DRIVE_C=" + install.root}), install.root);
  ASSERT_EQ(setup.status, 0) << setup.err;
  EXPECT_EQ(setup.err, "");
  const auto list = e2e::lines_of(install.read("LORD/3RDPARTY.DAT"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], "ZOZORI_DRIVE_C=" + install.root + " " + prefix +
                         "/bin/vmoth '/CPC:\\DOORS\\VMOTH' /N*");
  EXPECT_EQ(list[1], "`#The Velvet Moth");

  std::string line = list[0];
  line.replace(line.find('*'), 1, "1");
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  e2e::Far caller(pair[0]);
  e2e::Door door;
  door.pid = fork();
  ASSERT_GE(door.pid, 0);
  if (door.pid == 0) {
    setsid();
    for (int fd = 0; fd < 3; ++fd) dup2(pair[1], fd);
    e2e::detail::exec_door("/bin/sh", {"-c", line}, testing_support::plain_environment(),
                           install.lord_dir);
  }
  ::close(pair[1]);
  ASSERT_TRUE(caller.wait_for("\x1b[6n")) << caller.seen;
  caller.send("\x1b[1;1R");
  for (int screen = 0; screen < 2; ++screen) {
    ASSERT_TRUE(caller.wait_for("Press enter to continue....")) << caller.seen;
    caller.press("\r");
  }
  ASSERT_TRUE(caller.wait_for("So, where are ya headed to?"));
  caller.press("r");
  ASSERT_TRUE(caller.wait_for("Press enter to continue...."));
  caller.press("\r");
  ASSERT_TRUE(door.wait(5000));
  EXPECT_EQ(door.status, 0);
  EXPECT_TRUE(install.written_since_aged("LORD/INFO.1"));
  EXPECT_FALSE(install.exists("LORD/ZOZORI.ERR"));
  EXPECT_FALSE(install.exists("DOORS/VMOTH/ZOZORI.ERR"));
}

TEST(Installed, LayoutDocumentationAndAVisitFromLordsList) {
  const auto old_pipe = signal(SIGPIPE, SIG_IGN);
  TempDir prefix("vmoth-prefix");
  ASSERT_FALSE(prefix.path.empty());
  const Ran installed =
      run_program({VMOTH_CMAKE, "--install", VMOTH_BUILD_DIR, "--prefix", prefix.path, "--strip"},
                  testing_support::plain_environment(), prefix.path);
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  check_layout(prefix.path);
  check_file_id(prefix.path, check_help_and_version(prefix.path));
  walk_through(prefix.path);
  check_man_pages(prefix.path);  // last: it may skip
  signal(SIGPIPE, old_pipe);
}

}  // namespace

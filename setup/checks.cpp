/*
 * Works out from owner, group and mode bits whether an account could use what the door needs, and
 * gathers the answers as findings. check_installation lets inspect() find the directories first,
 * then check_files runs one Checker over them. The Checker goes through the game's directory,
 * LORD's directory and the error log, appending to a single list. A failed check adds its problem
 * and the later checks still run, so one pass can report several things to mend.
 */
#include "setup/checks.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "igm/dosfs.h"
#include "igm/errors.h"
#include "igm/player.h"
#include "igm/text.h"
#include "setup/files.h"
#include "vmoth/bathroom/wall.h"
#include "vmoth/brawl/brawl_parts.h"
#include "vmoth/daily.h"

namespace setup {
namespace {

// The display files the game shows, each read as .BBS when the caller's
// terminal takes no other form.
constexpr const char* kDisplayFiles[] = {"MAINSCR", "CABIN", "DRAG", "THEIF", "BOOK"};
// The fewest lines an INFO.<node> file may have; counting stops here, so a longer file passes as
// well.
constexpr int kNodeFileLines = 14;

// These are the bits of one rwx triple in a file mode, so they can be combined and compared with
// any three bits shifted down from st_mode.
constexpr int kRead = 4, kWrite = 2, kSearch = 1;

bool may(const Account& who, const struct stat& st, int bits) {
  // The superuser may read and write anything, and enter any directory.
  if (who.uid == 0) return true;
  // Just one triple counts, as in the system's own rule: the owner's first, then the group's, then
  // everyone else's. An owner whose triple is empty is refused even when the group or others may
  // read.
  int granted = st.st_mode & 7;
  if (st.st_uid == who.uid) {
    granted = (st.st_mode >> 6) & 7;
  } else if (std::find(who.groups.begin(), who.groups.end(), st.st_gid) != who.groups.end()) {
    granted = (st.st_mode >> 3) & 7;
  }
  // All the wanted bits must be there: a group member asking for read and write (6) on mode 0640
  // is granted 4, and 4 & 6 is not 6.
  return (granted & bits) == bits;
}

std::string mode_text(const struct stat& st) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return buf;
}

// Serves for one run. It keeps references to the installation and the account, so both must
// outlive it.
class Checker {
 public:
  Checker(const Installation& inst, const Account& who)
      : inst_(inst), who_(who), paths_(files(), env_) {}

  std::vector<Finding> run() {
    // The directory named for the door wins over lord_dir; check_installation makes the same
    // choice for the line it reports, so keep the two alike.
    const std::string lord = inst_.door_lord_dir.empty() ? inst_.lord_dir : inst_.door_lord_dir;
    directory(inst_.game_dir, "the game's directory",
              "the door writes its daily file and the wall there");
    game_files();
    directory(lord, "LORD's directory",
              "the door replaces INFO.<node> and adds to LOGNOW.TXT there");
    player_file(lord);
    optional_file(lord, "LOGNOW.TXT", "LORD's daily news");
    node_files(lord);
    error_log();
    // The list is moved out, which leaves the Checker without its findings.
    return std::move(found_);
  }

 private:
  void ok(std::string what) { found_.push_back({Finding::kOk, std::move(what), ""}); }
  void problem(std::string what, std::string fix) {
    found_.push_back({Finding::kProblem, std::move(what), std::move(fix)});
  }

  std::string in(const std::string& dir, std::string_view name) const {
    return paths_.resolve(dir + "/" + std::string(name));
  }

  std::string chown_fix(const std::string& path, bool recursive = false) const {
    return "give it to " + who_.name + ": sudo chown " + (recursive ? "-R " : "") + who_.name +
           ": " + path;
  }

  // The first directory on the way to `path` that the user may not enter.
  std::string closed_on_the_way(const std::string& path) const {
    // For "/srv/bbs/game" this tries "/srv", "/srv/bbs" and then the whole path. The search starts
    // at 1 to step over the leading slash. Parts that cannot be looked up, or are no directories,
    // are passed over.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
      const std::string dir = slash == std::string::npos ? path : path.substr(0, slash);
      const auto st = status_of(dir);
      if (st && S_ISDIR(st->st_mode) && !may(who_, *st, kSearch)) return dir;
      if (slash == std::string::npos) return "";
    }
  }

  // A directory the door makes files in.
  void directory(const std::string& dir, const std::string& what, const std::string& why) {
    const auto st = status_of(dir);
    if (!st || !S_ISDIR(st->st_mode)) {
      problem(what + " " + dir + " is not a directory", "make it, or mend ZOZORI.DAT");
      return;
    }
    // This comes before the directory's own mode is judged, because a closed parent bars the way
    // whatever that mode says, and a chown of the directory itself would not help.
    if (const std::string closed = closed_on_the_way(dir); !closed.empty()) {
      const auto cst = status_of(closed);
      problem(who_.name + " may not enter " + closed + " (mode " + mode_text(*cst) +
                  ") on the way to " + what + " " + dir,
              "open it: sudo chmod o+x " + closed + ", or give " + who_.name + " its group");
      return;
    }
    // Making a file takes write and search permission together; read is needed to list the
    // directory.
    if (!may(who_, *st, kRead | kWrite | kSearch)) {
      // The fix is recursive only when `what` is word for word the text run() passes for the
      // game's directory. Change the wording in both places or the -R is lost.
      problem(who_.name + " may not write in " + what + " " + dir + " (mode " + mode_text(*st) +
                  "): " + why,
              chown_fix(dir, what == "the game's directory"));
      return;
    }
    ok(what + " " + dir + ": " + who_.name + " may write there");
  }

  // A file that must be there; `write` when the door changes it.
  bool needed_file(const std::string& dir, std::string_view name, bool write,
                   const std::string& fix) {
    const std::string path = in(dir, name);
    const auto st = status_of(path);
    if (!st || !S_ISREG(st->st_mode)) {
      problem(std::string(name) + " is missing from " + dir, fix);
      return false;
    }
    // access() reports a refusal itself, so on false the problem is already in the list and the
    // caller has only success left to report.
    return access(path, *st, write);
  }

  // Adds a problem on refusal and nothing on success, since each caller words its own good news.
  // Within the class the name hides access() of unistd.h, which would answer for the running
  // process and not for who_.
  bool access(const std::string& path, const struct stat& st, bool write) {
    const int bits = write ? kRead | kWrite : kRead;
    if (!may(who_, st, bits)) {
      problem(who_.name + " may not " + (write ? "write " : "read ") + path + " (mode " +
                  mode_text(st) + ")",
              chown_fix(path));
      return false;
    }
    return true;
  }

  void optional_file(const std::string& dir, std::string_view name, const std::string& what) {
    const std::string path = in(dir, name);
    const auto st = status_of(path);
    // A missing file is no problem: the directory it would be made in gets its own check from
    // directory().
    if (!st) return ok(what + " " + path + " is made when it is first needed");
    if (access(path, *st, true)) ok(what + " " + path + ": " + who_.name + " may write it");
  }

  void game_files() {
    const std::string fix = "copy it from share/vmoth: vmoth-setup init " + inst_.game_dir;
    if (needed_file(inst_.game_dir, vmoth::brawl_parts::kOpponentFile, false, fix) &&
        needed_file(inst_.game_dir, vmoth::brawl_parts::kItemFile, false, fix)) {
      ok("the brawl's " + std::string(vmoth::brawl_parts::kOpponentFile) + " and " +
         std::string(vmoth::brawl_parts::kItemFile) + " are there");
    }
    if (needed_file(inst_.game_dir, vmoth::kWallFile, true, fix)) {
      ok("the bathroom wall " + in(inst_.game_dir, vmoth::kWallFile) + " may be written");
    }
    optional_file(inst_.game_dir, vmoth::kDailyFile, "the daily file");
    bool all = true;
    for (const char* base : kDisplayFiles) {
      // The call stands to the left of && so that it runs for each name. The other way round, the
      // first missing file would keep the rest from being looked at.
      all = needed_file(inst_.game_dir, std::string(base) + ".BBS", false, fix) && all;
    }
    if (all) ok("the display files are there");
  }

  void player_file(const std::string& lord) {
    const std::string path = in(lord, "PLAYER.DAT");
    const auto st = status_of(path);
    if (!st || !S_ISREG(st->st_mode)) {
      problem("there is no PLAYER.DAT in " + lord + ": the door stops without LORD's players",
              "name LORD's directory on ZOZORI.DAT's line 1, or let LORD make its player file");
      return;
    }
    if (!access(path, *st, true)) return;
    // Zero needs its own test because it divides evenly by any record size.
    if (st->st_size == 0 || st->st_size % static_cast<off_t>(igm::kPlayerRecordSize) != 0) {
      problem(path + " holds " + std::to_string(st->st_size) + " bytes, not whole records of " +
                  std::to_string(igm::kPlayerRecordSize) + ": is it LORD's player file?",
              "name LORD's directory on ZOZORI.DAT's line 1");
      return;
    }
    ok("LORD's players " + path + ": " +
       std::to_string(st->st_size / static_cast<off_t>(igm::kPlayerRecordSize)) + " records");
  }

  // The node number of an INFO.<node> name, 0 for any other name.
  static int node_of(const std::string& name) {
    // A length of 6 or 7 leaves one or two digits after "INFO.", so nodes run from 1 to 99, and
    // substr(5) below has something to read. "INFO.12" goes through 1 to 12; "INFO.0" yields 0 and
    // so counts as no node.
    if (igm::upper(name.substr(0, 5)) != "INFO." || name.size() < 6 || name.size() > 7) return 0;
    int node = 0;
    for (char c : name.substr(5)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
      node = node * 10 + (c - '0');
    }
    return node;
  }

  void node_files(const std::string& lord) {
    igm::Result<std::vector<std::string>> listed = files().list(lord);
    if (!listed) return;
    std::vector<std::string>& names = *listed;
    // Sorting keeps the report in the same order from run to run. It goes by text, so INFO.10
    // comes before INFO.2.
    std::sort(names.begin(), names.end());
    bool any = false;
    for (const std::string& name : names) {
      const int node = node_of(name);
      if (node == 0) continue;
      any = true;
      node_file(lord, name, node);
    }
    if (!any) ok("no node files in " + lord + " yet: LORD writes INFO.<node> for each visit");
  }

  void node_file(const std::string& lord, const std::string& name, int node) {
    // The name came from the directory listing, so it is already spelled as on disk and does not
    // go through in().
    const std::string path = lord + "/" + name;
    const auto st = status_of(path);
    // A file that went away after the listing is passed over without a finding; a refused one has
    // had its problem added by access().
    if (!st || !access(path, *st, true)) return;
    int lines = 0;
    try {
      // may() judged the account's rights, but this opening is done by the running process, so it
      // can still fail.
      igm::DosFile f = igm::DosFile::open(files(), path, igm::OpenMode::kInput);
      while (lines < kNodeFileLines && !f.at_end()) {
        f.read_line();
        ++lines;
      }
    } catch (const igm::RuntimeError&) {
      return problem("cannot read " + path, chown_fix(path));
    }
    if (lines < kNodeFileLines) {
      return problem(path + " has " + std::to_string(lines) + " lines; the door reads " +
                         std::to_string(kNodeFileLines),
                     "let LORD write it again: enter LORD on node " + std::to_string(node));
    }
    // Built from the number, not from the file's ending: INFO.3 and INFO.03 both ask for
    // NODE3.DAT.
    const std::string port = "NODE" + std::to_string(node) + ".DAT";
    if (!is_regular_file(in(lord, port))) {
      return problem(
          port + " is missing from " + lord + ": the door stops on node " + std::to_string(node),
          "copy LORD's " + port + " there (data/sample/LORD has one to start from)");
    }
    ok("node " + std::to_string(node) + ": " + name + " and " + port);
  }

  void error_log() {
    // An empty log_dir must not reach in(), which would put a slash before the name and look in
    // the root directory.
    const std::string marker = inst_.log_dir.empty() ? "" : in(inst_.log_dir, "ZOZORI1.DAT");
    if (marker.empty() || !is_regular_file(marker)) {
      ok("the error log ZOZORI.ERR goes to LORD's directory at start-up, then to the game's "
         "(no ZOZORI1.DAT in ZOZORI.DAT's line 2)");
      optional_file(inst_.game_dir, "ZOZORI.ERR", "the error log");
      return;
    }
    directory(inst_.log_dir, "the error log's directory", "the door adds to ZOZORI.ERR there");
    optional_file(inst_.log_dir, "ZOZORI.ERR", "the error log");
  }

  const Installation& inst_;
  const Account& who_;
  // Must stay declared before paths_, whose constructor takes it: members are built in the order
  // of their declaration.
  const igm::Environment env_;
  const igm::DosPaths paths_;
  std::vector<Finding> found_;
};

}  // namespace

// Warnings do not count, and an empty list has no problem.
bool any_problem(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.kind == Finding::kProblem; });
}

Account account(const std::optional<std::string>& name) {
  // The strings in pw point into this buffer, so it has to live until pw_name has been copied into
  // who.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (name) {
    getpwnam_r(name->c_str(), &pw, buf.data(), buf.size(), &found);
    if (found == nullptr) throw SetupError("--user " + *name + ": there is no such user here");
  } else {
    getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found);
  }
  Account who;
  // A process whose user has no passwd entry is still checked: its effective ids are used, and the
  // number, such as "1001", stands in for the name.
  who.uid = found != nullptr ? found->pw_uid : geteuid();
  who.name = found != nullptr ? found->pw_name : std::to_string(who.uid);
  const gid_t primary = found != nullptr ? found->pw_gid : getegid();
  int count = 64;
  who.groups.resize(static_cast<size_t>(count));
  // When 64 places are too few the call returns a negative value and leaves the needed number in
  // count, so the second call gets a list of that size.
  if (getgrouplist(who.name.c_str(), primary, who.groups.data(), &count) < 0) {
    who.groups.resize(static_cast<size_t>(count));
    getgrouplist(who.name.c_str(), primary, who.groups.data(), &count);
  }
  // Cuts the list to the groups really filled in: with 3 groups, 64 entries become 3. The leftover
  // zeros would otherwise pass for membership of group 0.
  who.groups.resize(static_cast<size_t>(std::max(count, 0)));
  if (who.groups.empty()) who.groups.push_back(primary);
  return who;
}

std::vector<Finding> check_files(const Installation& inst, const Account& who) {
  return Checker(inst, who).run();
}

std::vector<Finding> check_installation(std::string_view game_dir,
                                        const std::optional<std::string>& lord_option,
                                        const igm::Environment& env, const Account& who) {
  Installation inst;
  try {
    inst = inspect(game_dir, lord_option, env, Purpose::kInstall);
  } catch (const SetupError& e) {
    return {{Finding::kProblem, e.what(), "mend that first, then check again"}};
  }
  std::vector<Finding> found = {
      {Finding::kOk, "GAME_DIR " + std::string(game_dir) + " is " + inst.game_dir, ""},
      {Finding::kOk,
       "ZOZORI.DAT names LORD's directory " +
           (inst.door_lord_dir.empty() ? inst.lord_dir : inst.door_lord_dir),
       ""}};
  for (const std::string& w : inst.warnings) found.push_back({Finding::kWarning, w, ""});
  // The returned vector lives until the loop ends, so its findings can be moved out one by one.
  for (Finding& f : check_files(inst, who)) found.push_back(std::move(f));
  return found;
}

}  // namespace setup

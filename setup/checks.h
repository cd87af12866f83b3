// Everything the door will need of an installation, looked at the way the
// door will look: each thing found sound, or what is wrong and how to
// mend it. `vmoth-setup check` shows them all; `install` refuses while any
// is wrong, so that LORD never lists a bar its door cannot open.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "igm/environment.h"
#include "setup/installation.h"

namespace setup {

struct Finding {
  enum Kind { kOk, kWarning, kProblem };
  Kind kind = kOk;
  std::string what;  // what was found, or the problem
  std::string fix;   // for a problem: what the sysop can do about it
};

bool any_problem(const std::vector<Finding>& findings);

// The user the BBS runs the door as, and the groups that give it access.
struct Account {
  std::string name;
  uid_t uid = 0;
  std::vector<gid_t> groups;  // the primary group first
};

// The account of `name`, or the one vmoth-setup runs as. Throws SetupError
// for a name this machine does not know.
Account account(const std::optional<std::string>& name);

// The checks after inspect() has found the installation's directories:
// the game's files, PLAYER.DAT, the node files that exist, the error log's
// directory, and that `who` may read and write what the door writes.
std::vector<Finding> check_files(const Installation& inst, const Account& who);

// The whole check: inspect()'s findings (a stop there is the one problem
// reported, since nothing after it can be looked at), then check_files.
std::vector<Finding> check_installation(std::string_view game_dir,
                                        const std::optional<std::string>& lord_option,
                                        const igm::Environment& env, const Account& who);

}  // namespace setup

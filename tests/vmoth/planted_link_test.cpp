// A link at one of the game's file names. The sysop's own (the door's
// user's) and root's are followed; one that another local user planted is
// not: the visit stops on that file, naming it, and the file the link points
// at stays as it was. Such a link once had a caller's user name appended to
// a file of the door's user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/install.h"
#include "vmoth/game.h"

namespace {

enum class Owner { kDoorsUser, kRoot, kAnotherUser };

struct LinkCase {
  const char* name;
  Owner owner;
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkAtTheDailyFile : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkAtTheDailyFile, IsFollowedOnlyWhenTheDoorsUsersOrRoots) {
  const LinkCase& c = GetParam();
  testing_support::Harness h;
  const std::string link = h.install.path("VMOTH/VMOTH_PD.DAT");
  const std::string aim = h.install.path("VMOTH/precious.txt");
  h.install.write("VMOTH/precious.txt", "nothing of the game's\r\n");
  std::filesystem::remove(link);
  std::filesystem::create_symlink(aim, link);

  // Who owns the link and who the door is, as far as this process may make
  // them: root may give a link away; anyone else makes links of their own
  // and tells the door it is someone else.
  constexpr uid_t kSomeone = 4321;
  const uid_t me = geteuid();
  if (me == 0) {
    const uid_t link_owner = c.owner == Owner::kRoot ? 0 : kSomeone;
    ASSERT_EQ(lchown(link.c_str(), link_owner, static_cast<gid_t>(-1)), 0);
    h.fs.euid = c.owner == Owner::kAnotherUser ? 0 : kSomeone;
  } else if (c.owner == Owner::kRoot) {
    GTEST_SKIP() << "only root makes a link of root's";
  } else {
    h.fs.euid = c.owner == Owner::kDoorsUser ? me : me + 1;
  }

  for (char k : std::string("\r\rR\r")) {
    h.console.script.pause(1);
    h.console.script.key(std::string(1, k));
  }
  auto door = h.make_door();
  const int status = vmoth::play(*door);
  const std::string aimed = h.install.read("VMOTH/precious.txt");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  if (c.followed) {
    EXPECT_EQ(status, igm::kExitNormal);
    EXPECT_TRUE(aimed.starts_with("nothing of the game's\r\n+NEW USER+\r\nJOHN SMITH")) << aimed;
  } else {
    EXPECT_EQ(status, igm::kExitFatal);
    EXPECT_EQ(aimed, "nothing of the game's\r\n");
    EXPECT_NE(h.install.read("VMOTH/ZOZORI.ERR").find("(VMOTH_PD.DAT)"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Owners, LinkAtTheDailyFile,
                         ::testing::Values(LinkCase{"the_doors_users", Owner::kDoorsUser, true},
                                           LinkCase{"roots", Owner::kRoot, true},
                                           LinkCase{"another_users", Owner::kAnotherUser, false}),
                         [](const ::testing::TestParamInfo<LinkCase>& p) { return p.param.name; });

}  // namespace

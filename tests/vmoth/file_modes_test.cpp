// The files the door makes are its user's and its group's alone: another
// local user who could read one could hold a lock on it and stop every
// visit. A file that is there keeps the mode it has.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/support/install.h"
#include "vmoth/game.h"

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// With no umask, the modes are the door's own choice.
class NoUmask : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = umask(0); }
  void TearDown() override { umask(saved_); }

  void play(testing_support::Harness& h, const std::string& keys, int status) {
    for (char k : keys) {
      h.console.script.pause(1);
      h.console.script.key(std::string(1, k));
    }
    auto door = h.make_door();
    EXPECT_EQ(vmoth::play(*door), status);
  }

 private:
  mode_t saved_ = 0;
};

TEST_F(NoUmask, NewFilesHaveNoAccessForOthersAndOldOnesKeepTheirMode) {
  testing_support::Harness h;
  h.install.remove("VMOTH/VMOTH_PD.DAT");
  h.install.remove("LORD/LOGNOW.TXT");
  ASSERT_EQ(chmod(h.install.path("VMOTH/VMOTHB.DAT").c_str(), 0604), 0);
  // A look around (the news), a line on the wall, back to town.
  play(h, "\r\rL\rWRAhello\rLR\r", igm::kExitNormal);
  EXPECT_EQ(mode_of(h.install.path("VMOTH/VMOTH_PD.DAT")), 0660u);
  EXPECT_EQ(mode_of(h.install.path("LORD/LOGNOW.TXT")), 0660u);
  EXPECT_NE(h.install.read("VMOTH/VMOTHB.DAT").find("hello"), std::string::npos);
  EXPECT_EQ(mode_of(h.install.path("VMOTH/VMOTHB.DAT")), 0604u);
}

TEST_F(NoUmask, AnErrorLogTheDoorMakesHasNoAccessForOthers) {
  testing_support::Harness h;
  h.fs.rule = [](const std::string& call, const std::string& path) {
    return call == "open" && path.ends_with("/LOGNOW.TXT") ? -EACCES : 0;
  };
  play(h, "\r\rL\r", igm::kExitFatal);
  ASSERT_TRUE(h.install.exists("VMOTH/ZOZORI.ERR"));
  EXPECT_EQ(mode_of(h.install.path("VMOTH/ZOZORI.ERR")), 0660u);
}

}  // namespace

// The file layer's tests share one tree: a temporary directory mapped as
// drive C, the file calls that fail where a test says, and the names
// resolved on them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "igm/dosfs.h"
#include "igm/errors.h"
#include "tests/support/fakes.h"

namespace testing_support {

// A directory tree for drive C: LORD's directory with a player file and a
// subdirectory, on the real file calls behind FaultFs.
class DosTree : public ::testing::Test {
 protected:
  DosTree() : paths(files, env) {
    char templ[] = "/tmp/vmoth-dosfs-XXXXXX";
    root = mkdtemp(templ);
    env.set("ZOZORI_DRIVE_C", root);
    std::filesystem::create_directories(root + "/Lord");
    write("Lord/player.dat", "players");
    std::filesystem::create_directories(root + "/Lord/SubDir");
  }
  ~DosTree() override { std::filesystem::remove_all(root); }

  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(root + "/" + rel, std::ios::binary) << text;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(root + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(root + "/" + rel); }

  // The DOS number of what `f` throws, 0 when it throws nothing.
  template <class F>
  static int error_of(F&& f) {
    try {
      f();
    } catch (const igm::RuntimeError& e) {
      return e.number();
    }
    return 0;
  }

  std::string root;
  igm::Environment env;
  FaultFs files;
  igm::DosPaths paths;
};

}  // namespace testing_support

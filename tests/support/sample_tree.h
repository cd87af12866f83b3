// A fresh copy of the sample installation in a temporary directory:
// <root>/VMOTH holds the game's files and ZOZORI.DAT, <root>/LORD the LORD
// side with the sample players' PLAYER.DAT. Removed again when it goes.
// Header-only, so that the benchmarks can lay one out too.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/sample_players.h"

namespace testing_support {

class SampleTree {
 public:
  SampleTree(const std::string& source_dir, const std::string& prefix) {
    std::string templ = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = templ;
    game_dir = root + "/VMOTH";
    lord_dir = root + "/LORD";
    namespace fs = std::filesystem;
    const fs::path source = source_dir;
    fs::copy(source / "data/game", game_dir, fs::copy_options::recursive);
    fs::copy(source / "data/sample/LORD", lord_dir, fs::copy_options::recursive);
    fs::copy_file(source / "data/sample/ZOZORI.DAT", game_dir + "/ZOZORI.DAT");
    write("LORD/PLAYER.DAT", sample::player_file());
  }
  ~SampleTree() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  SampleTree(const SampleTree&) = delete;
  SampleTree& operator=(const SampleTree&) = delete;

  std::string root, game_dir, lord_dir;

  std::string path(const std::string& relative) const { return root + "/" + relative; }
  bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }
  void remove(const std::string& relative) const { std::filesystem::remove(path(relative)); }

  // The names in the directory `relative` that begin with `prefix`, such
  // as temporary files a save left behind.
  std::vector<std::string> names_starting(const std::string& relative,
                                          const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path(relative))) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) names.push_back(name);
    }
    return names;
  }

  std::string read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void write(const std::string& relative, const std::string& contents) const {
    std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
    out << contents;
  }
};

}  // namespace testing_support

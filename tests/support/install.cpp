#include "tests/support/install.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/sample_players.h"

namespace fs = std::filesystem;

namespace testing_support {

SampleInstall::SampleInstall() {
  saved_cwd_ = fs::current_path().string();
  char templ[] = "/tmp/vmoth-test-XXXXXX";
  if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = templ;
  game_dir = root + "/VMOTH";
  lord_dir = root + "/LORD";
  const fs::path source = VMOTH_SOURCE_DIR;
  fs::copy(source / "data/game", game_dir, fs::copy_options::recursive);
  fs::copy(source / "data/sample/LORD", lord_dir, fs::copy_options::recursive);
  fs::copy_file(source / "data/sample/ZOZORI.DAT", game_dir + "/ZOZORI.DAT");
  write("LORD/PLAYER.DAT", sample::player_file());
}

SampleInstall::~SampleInstall() {
  std::error_code ec;
  fs::current_path(saved_cwd_, ec);
  fs::remove_all(root, ec);
}

std::string SampleInstall::read(const std::string& relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void SampleInstall::write(const std::string& relative, const std::string& contents) const {
  std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
  out << contents;
}

bool SampleInstall::exists(const std::string& relative) const { return fs::exists(path(relative)); }

void SampleInstall::remove(const std::string& relative) const { fs::remove(path(relative)); }

igm::Environment SampleInstall::env() const {
  igm::Environment e;
  e.set("ZOZORI_DRIVE_C", root);
  return e;
}

std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

Harness::Harness(std::string tail)
    : console(*new ScriptedConsole(clock)),
      link(*new FakeLink(clock)),
      command_tail(std::move(tail)),
      console_owner_(&console),
      link_owner_(&link) {}

std::unique_ptr<igm::Door> Harness::make_door() {
  igm::Platform p;
  p.clock = &clock;
  p.fs = &fs;
  p.env = install.env();
  p.make_console = [this](const igm::ConsoleRequest&) -> std::unique_ptr<igm::Console> {
    return std::move(console_owner_);
  };
  p.make_link = [this]() -> std::unique_ptr<igm::Link> { return std::move(link_owner_); };
  // Runs start from the LORD side, as LORD starts its doors.
  fs::current_path(install.lord_dir);
  return std::make_unique<igm::Door>(std::move(p), command_tail);
}

int Harness::run(igm::Door&, const std::function<void()>& body) {
  try {
    body();
  } catch (const igm::DoorExitRequest& e) {
    return e.status;
  }
  return -1;
}

}  // namespace testing_support

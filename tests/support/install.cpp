#include "tests/support/install.h"

#include <unistd.h>

#include <filesystem>

#include "igm/text.h"

namespace fs = std::filesystem;

namespace testing_support {

SampleInstall::SampleInstall()
    : SampleTree(VMOTH_SOURCE_DIR, "vmoth-test"), saved_cwd_(fs::current_path().string()) {}

SampleInstall::~SampleInstall() {
  std::error_code ec;
  fs::current_path(saved_cwd_, ec);
}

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
  for (const auto& [name, value] : env) p.env.set(name, value);
  p.make_console = [this](igm::ConsoleRequest& r) -> std::unique_ptr<igm::Console> {
    if (!console_refusal.empty()) {
      r.refusal = console_refusal;
      return nullptr;
    }
    return std::move(console_owner_);
  };
  p.early_notice = [this](std::string_view message) { notices.emplace_back(message); };
  p.system_log = [this](std::string_view message) { system_log.emplace_back(message); };
  p.make_link = [this]() -> std::unique_ptr<igm::Link> { return std::move(link_owner_); };
  // Runs start from the LORD side, as LORD starts its doors.
  fs::current_path(install.lord_dir);
  return std::make_unique<igm::Door>(std::move(p), command_tail);
}

void Harness::remote_caller(const RemoteCaller& caller) {
  install.write("LORD/INFO.1", crlf_lines({"0", caller.graphics, "NO", "FAIRY NO", caller.minutes,
                                           "Grimwald", "John Smith", "Millbrook", "1", "38400", "0",
                                           "UART", "LOCAL", "CLEAN MODE OFF"}));
  if (!caller.answers_probe) return;
  link.incoming.key("\x1b[1;1R");
  // What the door asks next: the window's far corner, and unless the
  // character set is settled, the cursor after a two-byte character. An
  // ANSI-BBS terminal of 80 by 25 shows each byte.
  const auto setting = [&](const char* name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : igm::upper(igm::trim(it->second));
  };
  if (setting("ZOZORI_PROBE") == "OFF") return;
  const std::string charset = setting("ZOZORI_CHARSET");
  link.incoming.pause(1);
  link.incoming.key(charset.empty() || charset == "AUTO" ? "\x1b[25;80R\x1b[1;3R" : "\x1b[25;80R");
}

std::unique_ptr<igm::Door> Harness::make_remote_door(const RemoteCaller& caller) {
  remote_caller(caller);
  auto door = make_door();
  door->set_game("The Velvet Moth", " v1.5");
  return door;
}

int Harness::run(igm::Door& door, const std::function<void()>& body) {
  try {
    body();
    // What the body printed would reach the caller at the door's next
    // wait; the test looks at it now.
    door.flush_output();
  } catch (const igm::DoorExitRequest& e) {
    return e.status;
  }
  return -1;
}

}  // namespace testing_support

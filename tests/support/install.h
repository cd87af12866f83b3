// A fresh copy of the sample installation in a temporary directory, drive
// C mapped onto it, and a harness that runs the door on it in-process with
// the fakes: a scripted console, a fake caller's line, a fake clock.
#pragma once

#include <memory>
#include <string>

#include "igm/door.h"
#include "tests/support/fakes.h"

namespace testing_support {

// <root>/VMOTH holds the game's files and ZOZORI.DAT, <root>/LORD the LORD
// side with PLAYER.DAT. Removed again, and the working directory restored,
// when it goes.
class SampleInstall {
 public:
  SampleInstall();
  ~SampleInstall();
  SampleInstall(const SampleInstall&) = delete;
  SampleInstall& operator=(const SampleInstall&) = delete;

  std::string root, game_dir, lord_dir;

  std::string path(const std::string& relative) const { return root + "/" + relative; }
  std::string read(const std::string& relative) const;
  void write(const std::string& relative, const std::string& contents) const;
  bool exists(const std::string& relative) const;
  void remove(const std::string& relative) const;

  // ZOZORI_DRIVE_C pointing at the root.
  igm::Environment env() const;

 private:
  std::string saved_cwd_;
};

// Writes lines, each ended by CR LF.
std::string crlf_lines(std::initializer_list<std::string> lines);

class Harness {
 public:
  explicit Harness(std::string command_tail = "/CPC:\\VMOTH /N1");

  SampleInstall install;
  FakeClock clock;
  FaultFs fs;
  ScriptedConsole& console;
  FakeLink& link;
  std::string command_tail;

  // The door on the fakes; make it once per run.
  std::unique_ptr<igm::Door> make_door();

  // Runs the function to the door's end; returns the exit status, or -1
  // when the function returned without the door ending.
  int run(igm::Door& door, const std::function<void()>& body);

 private:
  std::unique_ptr<ScriptedConsole> console_owner_;
  std::unique_ptr<FakeLink> link_owner_;
};

}  // namespace testing_support

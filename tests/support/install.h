// A fresh copy of the sample installation in a temporary directory, drive
// C mapped onto it, and a harness that runs the door on it in-process with
// the fakes: a scripted console, a fake caller's line, a fake clock.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "igm/door.h"
#include "tests/support/fakes.h"
#include "tests/support/sample_tree.h"

namespace testing_support {

// The sample installation for in-process runs, with drive C mapped onto
// it; the working directory is restored when it goes (the door changes it).
class SampleInstall : public SampleTree {
 public:
  SampleInstall();
  ~SampleInstall();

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
  // Settings added to the door's environment (ZOZORI_CHARSET, ...).
  std::map<std::string, std::string> env;
  // What the console answers when the door asks for it: "" takes the
  // scripted console, anything else refuses the terminal with that text.
  std::string console_refusal;
  // What the door told the sysop past the console (its early notices).
  std::vector<std::string> notices;
  // What the door sent to the system log.
  std::vector<std::string> system_log;

  // The door on the fakes; make it once per run.
  std::unique_ptr<igm::Door> make_door();

  // A caller on comm port 1, a UART, in node 1's node file as LORD writes
  // it: `graphics` is its graphics line ("3" ANSI, "0" none), `minutes`
  // the time left. With `answers_probe`, the caller's terminal answers the
  // ANSI probe and the questions after it, as an ANSI-BBS terminal of 80 by
  // 25 answers them (the settings in `env` decide which are asked).
  struct RemoteCaller {
    std::string graphics = "3";
    std::string minutes = "60";
    bool answers_probe = true;
  };
  void remote_caller(const RemoteCaller& caller);
  void remote_caller() { remote_caller(RemoteCaller{}); }
  // The door for such a caller, with the game's name set.
  std::unique_ptr<igm::Door> make_remote_door(const RemoteCaller& caller);
  std::unique_ptr<igm::Door> make_remote_door() { return make_remote_door(RemoteCaller{}); }

  // What has reached the caller, the door's queued output included: the
  // caller has it by the door's next wait. forget_sent starts afresh.
  const std::string& sent_now(igm::Door& door) {
    door.flush_output();
    return link.sent;
  }
  void forget_sent(igm::Door& door) {
    door.flush_output();
    link.sent.clear();
  }

  // Runs the function to the door's end; returns the exit status, or -1
  // when the function returned without the door ending.
  int run(igm::Door& door, const std::function<void()>& body);

 private:
  std::unique_ptr<ScriptedConsole> console_owner_;
  std::unique_ptr<FakeLink> link_owner_;
};

}  // namespace testing_support

// The caller's terminal: the sysop's settings for it, the character set on
// the line, the ANSI probe and what door exit gives back.
#include "igm/caller.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "igm/cp437.h"
#include "igm/door.h"
#include "igm/input.h"
#include "igm/output.h"
#include "tests/support/install.h"

namespace igm {
namespace {

using namespace igm::literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using testing_support::Harness;

constexpr char kProbe[] = "\x1b[6n";
constexpr char kModes[] = "\x1b[1;24r\x1b[?6h";
constexpr char kModesBack[] = "\x1b[r\x1b[?6l";

TEST(CallerTerminal, SettingsFromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool ok;
    Charset charset;
    bool probe;
    std::string error;
  };
  const Case cases[] = {
      {"defaults", {}, true, Charset::kCodePage437, true, ""},
      {"utf8", {{"ZOZORI_CHARSET", "utf-8"}}, true, Charset::kUtf8, true, ""},
      {"utf8_any_case_no_dash", {{"ZOZORI_CHARSET", "UTF8"}}, true, Charset::kUtf8, true, ""},
      {"cp437_with_blanks", {{"ZOZORI_CHARSET", " CP437 "}}, true, Charset::kCodePage437, true, ""},
      {"empty_is_the_default",
       {{"ZOZORI_CHARSET", ""}, {"ZOZORI_PROBE", ""}},
       true,
       Charset::kCodePage437,
       true,
       ""},
      {"probe_off", {{"ZOZORI_PROBE", "Off"}}, true, Charset::kCodePage437, false, ""},
      {"probe_on", {{"ZOZORI_PROBE", "on"}}, true, Charset::kCodePage437, true, ""},
      {"unknown_charset",
       {{"ZOZORI_CHARSET", "latin1"}},
       false,
       Charset::kCodePage437,
       true,
       "ZOZORI_CHARSET=latin1 is not cp437 or utf-8"},
      {"unknown_probe",
       {{"ZOZORI_PROBE", "no"}},
       false,
       Charset::kCodePage437,
       true,
       "ZOZORI_PROBE=no is not on or off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CallerTerminal> read = read_caller_terminal(Environment(c.env));
    const CallerTerminal t = read.is_ok() ? *read : CallerTerminal{};
    const std::string error = read.status().message();
    EXPECT_EQ(c.ok, read.is_ok());
    EXPECT_EQ(c.error, error);
    if (c.ok) {
      EXPECT_EQ(c.charset, t.charset);
      EXPECT_EQ(c.probe, t.probe);
    }
  }
}

TEST(CallerBytes, Utf8TurnsWhatACp437TerminalShowsIntoItsGlyph) {
  const std::string text = "\x1b[1;35m" + std::string("▄█▀░ ♥♠►↑"_cp) + "\r\n\f\b\a\t\0x"s;
  EXPECT_EQ(text, caller_bytes(Charset::kCodePage437, text));
  EXPECT_EQ("\x1b[1;35m▄█▀░ ♥♠►↑\r\n\f\b\a\t\0x"s, caller_bytes(Charset::kUtf8, text));
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    const bool kept = (b >= 0x20 && b < 0x7F) ||
                      std::string_view("\0\a\b\t\n\f\r\x1b"sv).find(static_cast<char>(b)) !=
                          std::string_view::npos;
    std::string glyph;
    append_utf8(glyph, cp437_to_unicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(kept ? one : glyph, caller_bytes(Charset::kUtf8, one));
  }
}

bool has(const std::string& sent, const std::string& part) {
  return sent.find(part) != std::string::npos;
}

TEST(AnsiProbe, AsTheSysopSetItAndTheTerminalAnswers) {
  struct Case {
    const char* name;
    std::string node_ansi;
    const char* probe_setting;  // nullptr: not set
    bool answers;
    bool probed, ansi, modes;
  };
  const Case cases[] = {
      {"answered", "3", nullptr, true, true, true, true},
      {"silent", "3", nullptr, false, true, false, false},
      {"answer_cannot_turn_ansi_on", "1", nullptr, true, true, false, true},
      {"off_trusts_the_node_files_ansi", "3", "off", false, false, true, false},
      {"off_without_ansi_in_the_node_file_still_probes", "1", "off", true, true, false, true},
      {"on", "3", "on", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    if (c.probe_setting) h.env["ZOZORI_PROBE"] = c.probe_setting;
    if (c.answers) h.link.incoming.key("\x1b[1;1R");
    auto door = h.make_remote_door({.graphics = c.node_ansi, .answers_probe = false});
    EXPECT_EQ(kExitNormal, h.run(*door, [&] {
      door->start_up();
      EXPECT_EQ(c.ansi, door->settings.ansi);
      door->exit(igm::Save::kYes);
    }));
    const std::string& sent = h.link.sent;
    EXPECT_EQ(c.probed, sent.starts_with(kProbe)) << sent.substr(0, 20);
    EXPECT_EQ(c.probed, h.clock.slept_ms > 1000) << "only the probe waits after the credits";
    EXPECT_EQ(c.modes, has(sent, kModes));
    // Door exit gives back what the probe set, and only that, before the
    // line closes; the cursor goes back where the door left it.
    const std::string back = kModesBack + std::string("\x1b[") +
                             std::to_string(door->screen.row()) + ";" +
                             std::to_string(door->screen.column()) + "H";
    EXPECT_EQ(c.modes, sent.ends_with(back))
        << sent.substr(sent.size() - std::min<size_t>(30, sent.size()));
    EXPECT_EQ(c.modes, has(sent, kModesBack));
    EXPECT_EQ(1, h.link.closes);
    // Without an answer the sysop hears the beep; without a probe there is
    // nothing to beep for.
    EXPECT_EQ(c.probed && !c.answers, !h.console.tones.empty());
  }
}

// A slow line may cut the answer in two, the rest arriving when the game
// already reads keys: the rest is still no key.
TEST(AnsiProbe, AnAnswerCutInTwoLeavesNoKeysBehind) {
  Harness h;
  h.link.incoming.key("\x1b[24;8");
  h.link.incoming.pause(5);
  h.link.incoming.key("0R");
  h.link.incoming.pause(1);
  h.link.incoming.key("z");
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    EXPECT_TRUE(door->settings.ansi);
    EXPECT_EQ("z", hotkey_read(*door));
    door->exit(igm::Save::kYes);
  }));
}

TEST(CallerCharset, Utf8CallerGetsGlyphsTheLocalScreenKeepsCp437) {
  Harness h;
  h.env["ZOZORI_CHARSET"] = "utf-8";
  h.link.incoming.key("\x1b[1;1R");
  auto door = h.make_remote_door();
  EXPECT_EQ(kExitNormal, h.run(*door, [&] {
    door->start_up();
    h.forget_sent(*door);
    print_codes(*door, "|5|" + std::string("▄█ ♥"_cp), false);
    EXPECT_EQ("\x1b[0;35m▄█ ♥\x1b[0;36m", h.sent_now(*door));
    EXPECT_EQ("\xDC\xDB \x03", door->screen.row_text(1));
    door->exit(igm::Save::kYes);
  }));
}

TEST(CallerTerminal, UnknownSettingStopsTheStartUpWithItsReason) {
  for (const auto& [name, value, message] :
       {std::tuple{"ZOZORI_CHARSET", "latin-1", "ZOZORI_CHARSET=latin-1 is not cp437 or utf-8"},
        std::tuple{"ZOZORI_PROBE", "maybe", "ZOZORI_PROBE=maybe is not on or off"}}) {
    SCOPED_TRACE(name);
    Harness h;
    h.env[name] = value;
    h.link.incoming.key("\x1b[1;1R");
    const std::string player = h.install.read("LORD/PLAYER.DAT");
    auto door = h.make_remote_door();
    const std::string node = h.install.read("LORD/INFO.1");
    EXPECT_EQ(kExitFatal, h.run(*door, [&] { door->start_up(); }));
    const std::string full = std::string(message) + "!!!, Terminating...";
    EXPECT_NE(std::string::npos, h.install.read("LORD/ZOZORI.ERR").find(full + "\r\n"));
    EXPECT_NE(std::string::npos, h.console.all_frames().find(full));
    EXPECT_EQ(0, h.link.opens);
    EXPECT_EQ(player, h.install.read("LORD/PLAYER.DAT"));
    EXPECT_EQ(node, h.install.read("LORD/INFO.1"));
  }
}

}  // namespace
}  // namespace igm

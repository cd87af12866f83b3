#include "igm/caller.h"

#include <optional>

#include "igm/cp437.h"
#include "igm/text.h"

namespace igm {
namespace {

// The setting's value in upper case, or nothing when it is absent or empty.
std::optional<std::string> setting(const Environment& env, const std::string& name) {
  std::optional<std::string> value = env.get(name);
  if (!value || trim(*value).empty()) return std::nullopt;
  return upper(trim(*value));
}

Status refusal(const std::string& name, const Environment& env, std::string_view allowed) {
  return Status::failure(name + "=" + env.get(name).value_or("") + " is not " +
                         std::string(allowed));
}

// The bytes that a CP437 terminal shows as glyphs (the suits, arrows and
// notes below 32 among them) rather than acts on. What the kit sends for
// its own meaning stays: NUL, BEL, BS, TAB, LF, FF, CR and ESC, and with
// ESC the printable ASCII of every sequence.
bool shown_as_glyph(uint8_t byte) {
  switch (byte) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x1B:
      return false;
    default:
      return byte < 0x20 || byte >= 0x7F;
  }
}

}  // namespace

Result<CallerTerminal> read_caller_terminal(const Environment& env) {
  CallerTerminal out;
  if (const auto charset = setting(env, "ZOZORI_CHARSET")) {
    if (*charset == "UTF-8" || *charset == "UTF8") {
      out.charset = Charset::kUtf8;
      out.ask_charset = false;
    } else if (*charset == "CP437") {
      out.ask_charset = false;
    } else if (*charset != "AUTO") {
      return refusal("ZOZORI_CHARSET", env, "auto, cp437 or utf-8");
    }
  }
  if (const auto probe = setting(env, "ZOZORI_PROBE")) {
    if (*probe == "OFF") {
      out.probe = false;
    } else if (*probe != "ON") {
      return refusal("ZOZORI_PROBE", env, "on or off");
    }
  }
  return out;
}

std::vector<CursorReport> cursor_reports(std::string_view bytes) {
  std::vector<CursorReport> reports;
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    // ESC [ digits ; digits R, nothing else between: a key such as
    // ESC [ 1 ; 5 P is no report.
    size_t i = at + 2;
    int numbers[2] = {0, 0};
    bool whole = true;
    for (int n = 0; n < 2 && whole; ++n) {
      const size_t first = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - first < 4) {
        numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
        ++i;
      }
      const char end = n == 0 ? ';' : 'R';
      whole = i > first && i < bytes.size() && bytes[i] == end;
      ++i;
    }
    if (whole) reports.push_back({numbers[0], numbers[1]});
  }
  return reports;
}

// U+00E4: two bytes in UTF-8, 0xC3 0xA4, both printable in CP437 and in
// every ISO 8859 set; one column wide everywhere, East Asian terminals
// included.
constexpr std::string_view kCharsetTest = "\xC3\xA4";

std::string terminal_questions(bool ask_charset) {
  // Before the scrolling region is set, so that the far corner is the
  // window's own.
  std::string questions = "\x1b[999;999H\x1b[6n";
  if (ask_charset) questions += "\x1b[1;1H" + std::string(kCharsetTest) + "\x1b[6n";
  return questions;
}

void take_answers(CallerTerminal& terminal, const std::vector<CursorReport>& answers) {
  if (!answers.empty() && answers[0].row > 0 && answers[0].column > 0) {
    terminal.rows = answers[0].row;
    terminal.columns = answers[0].column;
  }
  if (terminal.ask_charset && answers.size() >= 2) {
    const CursorReport after = answers[1];
    // One column for the character: UTF-8. Two (a glyph per byte), or
    // anything else, is a terminal that counts bytes.
    terminal.charset = after == CursorReport{1, 2} ? Charset::kUtf8 : Charset::kCodePage437;
  }
}

std::string erase_charset_test(Charset charset) {
  return charset == Charset::kUtf8 ? "\x1b[1;1H " : "\x1b[1;1H  ";
}

std::string small_window_notice(const CallerTerminal& terminal) {
  constexpr int kRowsNeeded = 24, kColumnsNeeded = 80;
  if (terminal.rows == 0 || terminal.columns == 0) return {};
  if (terminal.rows >= kRowsNeeded && terminal.columns >= kColumnsNeeded) return {};
  return "Your window shows " + std::to_string(terminal.columns) + " columns and " +
         std::to_string(terminal.rows) +
         " rows; this game draws its screens on 80 columns and 24 rows, so make the window "
         "at least that big to see them whole.";
}

namespace {

// The length of the select-graphic-rendition sequence that `s` begins
// with (ESC [, digits and semicolons, m), or 0 when it begins with none.
size_t sgr_length(std::string_view s) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[') return 0;
  for (size_t i = 2; i < s.size(); ++i) {
    if (s[i] == 'm') return i + 1;
    if ((s[i] < '0' || s[i] > '9') && s[i] != ';') return 0;
  }
  return 0;
}

// True when the parameters end with the terminal's own background: a
// reset (0, or an empty parameter) or 49, and no background after it.
bool leaves_default_background(std::string_view parameters) {
  std::vector<int> values(1, 0);
  for (char c : parameters) {
    if (c == ';') {
      values.push_back(0);
    } else if (values.back() < 1000) {
      values.back() = values.back() * 10 + (c - '0');
    }
  }
  bool left = false;
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0 || v == 49) {
      left = true;
    } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
      left = false;
    } else if (v == 38 || v == 48) {
      // An indexed or direct colour: its own numbers are no attributes.
      if (v == 48) left = false;
      if (i + 1 < values.size()) i += values[i + 1] == 5 ? 2 : values[i + 1] == 2 ? 4 : 0;
    }
  }
  return left;
}

}  // namespace

std::string caller_bytes(Charset charset, std::string_view cp437) {
  if (charset == Charset::kCodePage437) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (size_t i = 0; i < cp437.size(); ++i) {
    const char c = cp437[i];
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0x1B) {
      if (const size_t n = sgr_length(cp437.substr(i)); n > 0) {
        const std::string_view parameters = cp437.substr(i + 2, n - 3);
        out += "\x1b[";
        out += parameters;
        if (leaves_default_background(parameters)) out += parameters.empty() ? "0;40" : ";40";
        out += 'm';
        i += n - 1;
        continue;
      }
    }
    if (shown_as_glyph(byte)) {
      append_utf8(out, cp437_to_unicode(byte));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace igm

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
    } else if (*charset != "CP437") {
      return refusal("ZOZORI_CHARSET", env, "cp437 or utf-8");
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

std::string caller_bytes(Charset charset, std::string_view cp437) {
  if (charset == Charset::kCodePage437) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (shown_as_glyph(byte)) {
      append_utf8(out, cp437_to_unicode(byte));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace igm

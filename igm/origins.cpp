/*
 * Remembers which setting named each host directory, so that a path can be traced back to the
 * setting behind it, and makes text from outside fit for one log line. add() strips trailing
 * slashes, and the prefix test in of() depends on that.
 */
#include "igm/origins.h"

#include <cstdio>

namespace igm {

void NameOrigins::add(std::string dir, std::string origin) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  for (auto& [known, said] : dirs_) {
    if (known == dir) {
      said = std::move(origin);
      return;
    }
  }
  dirs_.emplace_back(std::move(dir), std::move(origin));
}

std::string NameOrigins::of(std::string_view path) const {
  const std::string* best = nullptr;
  size_t best_size = 0;
  for (const auto& [dir, origin] : dirs_) {
    // A slash must follow the prefix: "/game" holds "/game/x" but not "/games". The root needs its
    // own case because its slash is already part of the prefix.
    const bool inside = path.starts_with(dir) &&
                        (path.size() == dir.size() || path[dir.size()] == '/' || dir == "/");
    if (inside && (best == nullptr || dir.size() >= best_size)) {
      best = &origin;
      best_size = dir.size();
    }
  }
  return best ? *best : std::string();
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          // Room for a backslash, an x, two digits and the closing null.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace igm

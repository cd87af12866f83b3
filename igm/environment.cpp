#include "igm/environment.h"

#include <cstring>

extern char** environ;

namespace igm {

Environment Environment::from_process() {
  Environment env;
  // The rest of the environment is looked at, never copied: a shell's
  // environment is dozens of settings, and only a few are ours.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, "ZOZORI_", 7) != 0) continue;
    const char* eq = std::strchr(*e, '=');
    if (eq == nullptr) continue;
    env.values_[std::string(*e, static_cast<size_t>(eq - *e))] = std::string(eq + 1);
  }
  return env;
}

std::optional<std::string> Environment::get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace igm

#include "igm/environment.h"

#include <cstring>

extern char** environ;

namespace igm {

Environment Environment::from_process() {
  Environment env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq == nullptr) continue;
    std::string name(*e, static_cast<size_t>(eq - *e));
    if (name.rfind("ZOZORI_", 0) == 0) env.values_[name] = std::string(eq + 1);
  }
  return env;
}

std::optional<std::string> Environment::get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace igm

// The door's environment settings (ZOZORI_*), read once so that tests can
// hand the door a settings map of their own.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace igm {

class Environment {
 public:
  Environment() = default;
  explicit Environment(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  // The process environment.
  static Environment from_process();

  std::optional<std::string> get(const std::string& name) const;
  void set(const std::string& name, std::string value) { values_[name] = std::move(value); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace igm

// The failure of a vmoth-setup step, said in one line the sysop can act on.
#pragma once

#include <stdexcept>

namespace setup {

class SetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace setup

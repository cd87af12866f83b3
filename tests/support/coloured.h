// Words and colours checked together: the bytes a caller gets for a text
// written with pipe codes, built by the door's own colour code from a
// terminal in its first state (no blink, black background). A test that
// looks for them in what was sent catches a wrong word and a wrong colour
// alike.
#pragma once

#include <string>
#include <string_view>

#include "igm/colour.h"
#include "igm/output.h"

namespace testing_support {

inline std::string as_sent(std::string_view coded) {
  igm::ColourState state;
  return igm::pipe_code_bytes(coded, true, state);
}

}  // namespace testing_support

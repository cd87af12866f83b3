#include "igm/console.h"

namespace igm {
namespace {

// For a door that owns no terminal: the grid is kept, nothing is shown.
class HeadlessConsole final : public Console {
 public:
  void present(const Screen&) override {}
  int input_fd() const override { return -1; }
  std::string read_key() override { return {}; }
  void tone(int, int) override {}
  void restore() override {}
};

}  // namespace

std::unique_ptr<Console> make_headless_console() { return std::make_unique<HeadlessConsole>(); }

}  // namespace igm

#include "igm/link.h"

namespace igm {
namespace {

// No caller: the door runs on the console alone.
class LocalLink : public Link {
 public:
  Status open(const LinkOpen&, int&) override { return Status::ok(); }
  void set_carrier_watch(int) override {}
  bool byte_waiting() override { return false; }
  uint8_t read_byte() override { return 0; }
  void send(std::string_view) override {}
  void dtr(int) override {}
  void close() override {}
  bool carrier_lost() const override { return false; }
  int input_fd() const override { return -1; }
};

}  // namespace

std::unique_ptr<Link> make_local_link() { return std::make_unique<LocalLink>(); }

}  // namespace igm

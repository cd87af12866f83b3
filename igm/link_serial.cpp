/*
 * Passes each call on the line to a backend that open() builds: one on the process's standard
 * descriptors when fossil is set, else one that finds its device through the environment. The
 * backend holds all the state of the line, while this class keeps only what it needs to build
 * another.
 */
#include <unistd.h>

#include "igm/link.h"
#include "igm/link_backends.h"

namespace igm {
namespace {

// The FOSSIL flag only arrives with open, so the backend is chosen there.
// Before open (and after a failed one) the link behaves as a line that is
// not there: nothing arrives, sends are dropped.
class SerialLink : public Link {
 public:
  SerialLink(const Environment& env, int send_timeout_ms)
      : env_(env), send_timeout_ms_(send_timeout_ms) {}

  Status open(const LinkOpen& how, int& irq) override {
    // UartLink::close() puts back the terminal settings it saved, so this comes first: the next
    // open() then saves the original settings and not raw mode.
    if (backend_) backend_->close();
    backend_ = how.fossil ? link_detail::make_fossil_link(STDIN_FILENO, STDOUT_FILENO,
                                                          STDERR_FILENO, send_timeout_ms_)
                          : link_detail::make_uart_link(env_, send_timeout_ms_);
    Status opened = backend_->open(how, irq);
    if (!opened) backend_.reset();
    return opened;
  }

  void set_carrier_watch(int mode) override {
    // A mode set before open() is dropped, not kept for the backend, so it has to be set after
    // each successful open.
    if (backend_) backend_->set_carrier_watch(mode);
  }
  bool byte_waiting() override { return backend_ && backend_->byte_waiting(); }
  uint8_t read_byte() override { return backend_ ? backend_->read_byte() : 0; }
  void send(std::string_view bytes) override {
    if (backend_) backend_->send(bytes);
  }
  size_t send_ready(std::string_view bytes) override {
    // Reporting the whole size, as LineIo does for a dead line, lets a caller that repeats until
    // all is taken come to an end.
    return backend_ ? backend_->send_ready(bytes) : bytes.size();
  }
  void dtr(int level) override {
    if (backend_) backend_->dtr(level);
  }
  void close() override {
    if (backend_) backend_->close();
  }
  bool carrier_lost() const override { return backend_ && backend_->carrier_lost(); }
  void ask_carrier() override {
    if (backend_) backend_->ask_carrier();
  }
  int input_fd() const override { return backend_ ? backend_->input_fd() : -1; }
  bool carrier_needs_asking() const override {
    return backend_ && backend_->carrier_needs_asking();
  }

 private:
  Environment env_;
  int send_timeout_ms_;
  std::unique_ptr<Link> backend_;
};

}  // namespace

std::unique_ptr<Link> make_serial_link(const Environment& env, int send_timeout_ms) {
  return std::make_unique<SerialLink>(env, send_timeout_ms);
}

}  // namespace igm

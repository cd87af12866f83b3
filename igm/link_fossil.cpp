// The FOSSIL backend: the connection that the host handed over on the
// door's stdin and stdout (a pseudo-terminal, a socket or a pair of pipes).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "igm/link_backends.h"
#include "igm/link_posix.h"
#include "igm/signals.h"

namespace igm::link_detail {
namespace {

// The answer of a present, working driver.
constexpr int kDriverPresent = 0x1954;

bool usable(int fd, bool for_reading) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return false;
  const int mode = flags & O_ACCMODE;
  return mode == O_RDWR || mode == (for_reading ? O_RDONLY : O_WRONLY);
}

bool is_socket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Lets go of a descriptor without freeing its number: a file the door
// opens later must not land on fd 0 or 1, where a stray write to stdout
// would go into it.
void let_go(int fd) {
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) {
    ::close(fd);
    return;
  }
  if (null_fd != fd) {
    dup2(null_fd, fd);
    ::close(null_fd);
  }
}

class FossilLink : public Link {
 public:
  FossilLink(int in_fd, int out_fd, int also_fd, int send_timeout_ms)
      : in_fd_(in_fd), out_fd_(out_fd), also_fd_(also_fd), io_(send_timeout_ms) {}
  ~FossilLink() override { close(); }

  Status open(const LinkOpen& how, int& irq) override {
    install_hangup_handlers();
    if (!usable(in_fd_, true) || !usable(out_fd_, false)) {
      // Not an error of open: the door reports it as a missing driver.
      irq = 0;
      io_.mark_dead();
      return Status::ok();
    }
    irq = kDriverPresent;
    if (isatty(in_fd_) && tcgetattr(in_fd_, &saved_termios_) == 0) {
      raw_terminal_ = true;
      termios raw = saved_termios_;
      cfmakeraw(&raw);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      const std::optional<speed_t> speed = how.baud != 0 ? speed_for_baud(how.baud) : std::nullopt;
      if (speed) {
        termios fast = raw;
        cfsetispeed(&fast, *speed);
        cfsetospeed(&fast, *speed);
        // The speed is a wish: the host's line may not take it.
        if (tcsetattr(in_fd_, TCSANOW, &fast) != 0) tcsetattr(in_fd_, TCSANOW, &raw);
      } else {
        tcsetattr(in_fd_, TCSANOW, &raw);
      }
    }
    io_.attach(in_fd_, out_fd_);
    attached_ = true;
    return Status::ok();
  }

  void set_carrier_watch(int mode) override { watched_ = mode == 2; }
  bool byte_waiting() override { return attached_ && io_.byte_waiting(); }
  uint8_t read_byte() override { return attached_ ? io_.read_byte() : 0; }

  void send(std::string_view bytes) override {
    if (attached_) io_.send(bytes);
  }
  size_t send_ready(std::string_view bytes) override {
    return attached_ ? io_.send_ready(bytes) : bytes.size();
  }

  void dtr(int level) override {
    if (level != 0 || !attached_) return;
    io_.mark_dead();
    if (is_socket(in_fd_) || is_socket(out_fd_)) {
      if (is_socket(in_fd_)) shutdown(in_fd_, SHUT_RDWR);
      if (out_fd_ != in_fd_ && is_socket(out_fd_)) shutdown(out_fd_, SHUT_RDWR);
      return;
    }
    // Pipes and terminals hang up when the last descriptor on them goes,
    // and under a BBS stderr is often one of them.
    restore();
    if (also_fd_ >= 0 && (same_file(also_fd_, in_fd_) || same_file(also_fd_, out_fd_))) {
      let_go(also_fd_);
    }
    let_go(in_fd_);
    if (out_fd_ != in_fd_) let_go(out_fd_);
  }

  void close() override { restore(); }

  bool carrier_lost() const override { return watched_ && io_.dead(); }
  void ask_carrier() override {
    if (attached_) io_.look_for_hang_up();
  }
  int input_fd() const override { return attached_ ? in_fd_ : -1; }

 private:
  void restore() {
    if (!attached_) return;
    io_.detach();
    if (raw_terminal_) tcsetattr(in_fd_, TCSANOW, &saved_termios_);
    raw_terminal_ = false;
    attached_ = false;
  }

  int in_fd_;
  int out_fd_;
  int also_fd_;
  LineIo io_;
  termios saved_termios_{};
  bool raw_terminal_ = false;
  bool attached_ = false;
  bool watched_ = false;
};

}  // namespace

std::unique_ptr<Link> make_fossil_link(int in_fd, int out_fd, int also_fd, int send_timeout_ms) {
  return std::make_unique<FossilLink>(in_fd, out_fd, also_fd, send_timeout_ms);
}

}  // namespace igm::link_detail

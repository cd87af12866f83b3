// The UART backend: a terminal device in raw mode. A real serial port
// tells carrier by DCD; a pseudo-terminal (or a port without modem lines)
// tells it by the other side's hang-up.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "igm/link_backends.h"
#include "igm/link_posix.h"
#include "igm/signals.h"

namespace igm::link_detail {
namespace {

constexpr int kDrainStepMs = 10;

// Pseudo-terminal slaves: the Unix98 majors 136-143 and the old BSD
// major 3. Their modem-line ioctls mean nothing, whatever they answer.
bool is_pseudo_terminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned int dev_major = major(st.st_rdev);
  return (dev_major >= 136 && dev_major <= 143) || dev_major == 3;
}

bool frame_flags(const LinkOpen& how, tcflag_t& cflag) {
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  if (how.data_bits < 5 || how.data_bits > 8) return false;
  tcflag_t parity = 0;
  if (how.parity == 'E' || how.parity == 'e') {
    parity = PARENB;
  } else if (how.parity == 'O' || how.parity == 'o') {
    parity = PARENB | PARODD;
  } else if (how.parity != 'N' && how.parity != 'n') {
    return false;
  }
  cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  cflag |= kSizes[how.data_bits - 5] | parity;
  return true;
}

class UartLink : public Link {
 public:
  UartLink(const Environment& env, int send_timeout_ms)
      : env_(env), send_timeout_ms_(send_timeout_ms), io_(send_timeout_ms) {}
  ~UartLink() override { close(); }

  Status open(const LinkOpen& how, int&) override {
    install_hangup_handlers();
    const std::string name = "COM" + std::to_string(how.port);
    if (how.port < 1) {
      return Status::failure(name + ": no such comm port");
    }
    const std::string path = env_.get("ZOZORI_COM" + std::to_string(how.port))
                                 .value_or("/dev/ttyS" + std::to_string(how.port - 1));
    const std::string where = name + " (" + path + ")";
    std::optional<speed_t> speed;
    if (how.baud != 0) {
      speed = speed_for_baud(how.baud);
      if (!speed) {
        return Status::failure(where + ": " + std::to_string(how.baud) +
                               " baud is not a line speed");
      }
    }
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      return Status::system(errno, where);
    }
    if (tcgetattr(fd_, &saved_termios_) != 0) {
      return fail_open(Status::failure(where + ": not a terminal device"));
    }
    modem_lines_ = !is_pseudo_terminal(fd_) && ioctl(fd_, TIOCMGET, &saved_modem_) == 0;

    termios raw = saved_termios_;
    cfmakeraw(&raw);
    // DCD is watched here, not by the driver: CLOCAL keeps reads from
    // hanging on a port whose carrier is not up yet.
    raw.c_cflag |= CREAD | CLOCAL;
    if (!frame_flags(how, raw.c_cflag)) {
      return fail_open(Status::failure(where + ": unsupported framing " +
                                       std::to_string(how.data_bits) + how.parity));
    }
    raw.c_iflag &= ~(IXON | IXOFF | IXANY);
    raw.c_cflag &= ~CRTSCTS;
    if (how.handshake & 1) raw.c_iflag |= IXON | IXOFF;
    if (how.handshake & 2) raw.c_cflag |= CRTSCTS;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (speed) {
      cfsetispeed(&raw, *speed);
      cfsetospeed(&raw, *speed);
    }
    termios now{};
    // tcsetattr succeeds when any part of the change took, so the speed is
    // read back: a port that cannot do it must not run silently at another.
    if (tcsetattr(fd_, TCSANOW, &raw) != 0 || tcgetattr(fd_, &now) != 0 ||
        (speed && cfgetospeed(&now) != *speed)) {
      tcsetattr(fd_, TCSANOW, &saved_termios_);
      return fail_open(
          Status::failure(where + ": cannot run at " + std::to_string(how.baud) + " baud"));
    }
    io_.attach(fd_, fd_);
    return Status::ok();
  }

  void set_carrier_watch(int mode) override { watched_ = mode == 2; }

  bool byte_waiting() override {
    if (fd_ < 0) return false;
    check_carrier();
    return io_.byte_waiting();
  }

  uint8_t read_byte() override { return fd_ < 0 ? 0 : io_.read_byte(); }

  void send(std::string_view bytes) override {
    if (fd_ < 0) return;
    check_carrier();
    io_.send(bytes);
  }

  size_t send_ready(std::string_view bytes) override {
    if (fd_ < 0) return bytes.size();
    check_carrier();
    return io_.send_ready(bytes);
  }

  void dtr(int level) override {
    if (fd_ < 0) return;
    if (modem_lines_) {
      int bits = TIOCM_DTR;
      ioctl(fd_, level == 0 ? TIOCMBIC : TIOCMBIS, &bits);
    } else if (level == 0) {
      // Without a DTR line the only way to hang up is to stop using it.
      io_.mark_dead();
      let_go_ = true;
    }
  }

  void close() override {
    if (fd_ < 0) return;
    drain_output();
    io_.detach();
    // HUPCL would drop DTR on the last close and hang up a modem that the
    // host means to keep.
    termios restore = saved_termios_;
    restore.c_cflag &= ~HUPCL;
    tcsetattr(fd_, TCSANOW, &restore);
    if (modem_lines_) ioctl(fd_, TIOCMSET, &saved_modem_);
    ::close(fd_);
    fd_ = -1;
  }

  bool carrier_lost() const override { return watched_ && io_.dead(); }

  void ask_carrier() override {
    if (fd_ < 0 || let_go_) return;
    check_carrier();
    io_.look_for_hang_up();
  }

  int input_fd() const override { return fd_ < 0 || let_go_ ? -1 : fd_; }

  // CLOCAL keeps the driver from hanging the line up when DCD drops, so
  // nothing but TIOCMGET tells.
  bool carrier_needs_asking() const override { return fd_ >= 0 && modem_lines_ && !io_.dead(); }

 private:
  Status fail_open(Status why) {
    ::close(fd_);
    fd_ = -1;
    return why;
  }

  void check_carrier() {
    if (!modem_lines_ || io_.dead()) return;
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) == 0) io_.mark_dead();
  }

  // The last lines (a good-bye, a "Carrier Lost") should reach the caller
  // at the speed they were sent at, but a held line must not hold the exit,
  // nor the line hold a door that was told to stop.
  void drain_output() {
    if (io_.dead() || stop_signal() != 0) return;
    for (int waited = 0; waited < send_timeout_ms_; waited += kDrainStepMs) {
      int queued = 0;
      if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) return;
      poll(nullptr, 0, kDrainStepMs);
    }
  }

  Environment env_;
  int send_timeout_ms_;
  LineIo io_;
  int fd_ = -1;
  termios saved_termios_{};
  int saved_modem_ = 0;
  bool modem_lines_ = false;
  bool watched_ = false;
  bool let_go_ = false;
};

}  // namespace

std::unique_ptr<Link> make_uart_link(const Environment& env, int send_timeout_ms) {
  return std::make_unique<UartLink>(env, send_timeout_ms);
}

}  // namespace igm::link_detail

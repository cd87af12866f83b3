// The serial library: the operations the door kit asks of the caller's
// line. Backends: local (no line), the UART (a terminal device) and the
// FOSSIL driver (the connection the host handed over on stdin/stdout).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "igm/environment.h"
#include "igm/status.h"

namespace igm {

struct LinkOpen {
  int port = 0;  // 1-4 are COM1-COM4
  int data_bits = 8;
  char parity = 'N';
  int32_t baud = 0;   // 0 keeps the current speed
  int handshake = 0;  // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
  bool fossil = false;
};

class Link {
 public:
  virtual ~Link() = default;

  // Opens the port. `irq` goes in (0 = the port's usual line) and, with
  // FOSSIL, comes back as the driver's answer: 0x1954 when it is usable.
  // Fails with a sysop-readable reason when the port cannot be opened at
  // all (no such device, a speed it cannot do).
  virtual Status open(const LinkOpen& how, int& irq) = 0;

  // Mode 2: from now on a lost carrier raises the carrier-lost event.
  virtual void set_carrier_watch(int mode) = 0;

  // True while a received byte waits; false once the carrier is lost.
  virtual bool byte_waiting() = 0;
  // The next received byte; call only after byte_waiting() said true.
  virtual uint8_t read_byte() = 0;

  // Sends every byte in order with the chosen flow control. Stops when
  // the carrier is lost, and treats a line that stays blocked longer than
  // the send time-out as a lost carrier.
  virtual void send(std::string_view bytes) = 0;

  // Sends what the line takes at once, without waiting, and returns how
  // many bytes that was (all of them when the line is gone: they are
  // dropped, and the carrier-lost event is raised as by send).
  virtual size_t send_ready(std::string_view bytes) {
    send(bytes);
    return bytes.size();
  }

  // 0 lowers DTR (hangs up a modem).
  virtual void dtr(int level) = 0;

  // Puts the port back as it was before open; does not hang up.
  virtual void close() = 0;

  // The carrier-lost event: raised by the operations above (and by SIGHUP
  // or SIGPIPE), acted on by the door kit at its next poll or send.
  virtual bool carrier_lost() const = 0;

  // Looks for a hang-up that nothing read or sent has met yet (a closed
  // connection, a dropped DCD) and raises the carrier-lost event for it.
  // Never reads, sends or waits: it serves the door's waits for other
  // things, during which nothing moves on the line.
  virtual void ask_carrier() {}

  // Descriptor to wait on for received bytes, or -1.
  virtual int input_fd() const = 0;

  // True when a lost carrier shows only when asked (a DCD line, which
  // wakes no wait): a wait then lasts at most a second.
  virtual bool carrier_needs_asking() const { return false; }
};

// Comm port 0: sends are dropped, nothing arrives, the carrier never drops.
std::unique_ptr<Link> make_local_link();

// The real line: the UART backend for FOSSIL off, the FOSSIL backend for
// FOSSIL on, chosen at open. `send_timeout_ms` bounds a blocked send.
std::unique_ptr<Link> make_serial_link(const Environment& env, int send_timeout_ms);

}  // namespace igm

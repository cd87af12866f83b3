// Keys out of a terminal's byte stream. A terminal sends several bytes for
// one key press (an arrow, a function key, a UTF-8 character; a telnet
// client mixes its commands in), and none of those bytes may reach a
// prompt as a key of its own: each press comes out as one key.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "igm/caller.h"

namespace igm {

// Keys come out as texts:
// - one character: a printable one, a control character, or in CP437 a
//   byte above 127;
// - "\r" for Enter: CR, CR LF, or a LF that does not follow a CR;
// - "\b" for BS and for DEL, which most terminals send for Backspace;
// - several bytes for anything else, which no prompt takes: an escape
//   sequence (ESC [ ... final byte, ESC O and one character, the Linux
//   console's ESC [ [ and one character, ESC and a printable character
//   for Alt with a key), in UTF-8 a character above 127,
//   a telnet command (255 ...). At most kMaxKeyBytes of them are kept.
class KeyDecoder {
 public:
  static constexpr std::size_t kMaxKeyBytes = 16;

  struct Options {
    Charset charset = Charset::kCodePage437;
    // ESC and a printable character are one key (Alt with that key), as
    // terminals send them together: Alt+B is no B, at a menu or in a line.
    // An Escape whose rest does not come is ended by flush().
    bool alt_keys = true;
  };

  KeyDecoder() = default;
  explicit KeyDecoder(Options options) : options_(options) {}

  void set_charset(Charset charset) { options_.charset = charset; }

  // Takes the next byte. It may finish a key, or two: a byte that cannot go
  // on with a half received key ends that key and then counts on its own.
  void feed(uint8_t byte);

  // The same for a byte that arrived `seconds` into the day. A LF is the
  // tail of the CR before it only when it comes within kPairSeconds of it,
  // as the two bytes of one Enter do: a LF sent at a later prompt (an
  // Enter that sends LF, Ctrl-J) is an Enter of its own.
  static constexpr double kPairSeconds = 1.0;
  void feed(uint8_t byte, double seconds);

  // The rest is not coming: a half received key ends as it is, and a LF no
  // longer belongs to the CR before it.
  void flush();

  bool partial() const { return state_ != State::kIdle; }
  bool has_key() const { return !keys_.empty(); }
  // The oldest finished key, or "" when there is none.
  std::string next_key();
  // Drops the finished keys; a half received one stays.
  void drop_keys() { keys_.clear(); }

 private:
  enum class State {
    kIdle,
    kEscape,        // after ESC
    kCsi,           // after ESC [
    kFinalOnly,     // after ESC O or ESC [ [: one character ends it
    kUtf8,          // inside a multi-byte character
    kTelnet,        // after 255
    kTelnetOption,  // after 255 and WILL, WONT, DO or DONT
    kTelnetSub,     // inside 255 SB ... 255 SE
    kTelnetSubIac,  // a 255 inside it
  };

  void idle_byte(uint8_t byte);
  void start(State state, uint8_t byte);
  void keep(uint8_t byte);
  void finish(uint8_t byte);    // the byte ends the key
  void end_then(uint8_t byte);  // the key ends before the byte
  void emit(std::string key);

  Options options_;
  State state_ = State::kIdle;
  std::string partial_;
  int continuation_ = 0;    // UTF-8 bytes still to come
  bool csi_first_ = false;  // no byte after ESC [ yet
  bool after_cr_ = false;
  double cr_seconds_ = 0;  // when that CR came, for the timed feed
  std::deque<std::string> keys_;
};

}  // namespace igm

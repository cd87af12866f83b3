/*
 * Sorts a byte stream into whole keys with a state machine. In kIdle, idle_byte() either queues a
 * key at once or has start() open a sequence; later bytes are kept in partial_ until finish() or
 * end_then() queues it and returns to kIdle. The timed feed() settles whether a LF still pairs
 * with its CR, then hands the byte to the plain one. A sequence whose rest never comes stays half
 * in until flush() is called.
 */
#include "igm/keys.h"

namespace igm {
namespace {

constexpr uint8_t kEsc = 0x1B, kCr = 0x0D, kLf = 0x0A, kBs = 0x08, kDel = 0x7F;

// Telnet: "interpret as command" and the commands that take more bytes.
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251;

bool printable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      idle_byte(byte);
      return;
    case State::kEscape:
      if (byte == '[') {
        keep(byte);
        state_ = State::kCsi;
        csi_first_ = true;
      } else if (byte == 'O') {
        keep(byte);
        state_ = State::kFinalOnly;
      } else if (options_.alt_keys && printable(byte)) {
        finish(byte);
      } else {
        end_then(byte);
      }
      return;
    case State::kCsi:
      // "[" lies in the range of final bytes, so without this test ESC [ [ A would end early and
      // leave "A" as a key of its own.
      if (csi_first_ && byte == '[') {
        keep(byte);
        state_ = State::kFinalOnly;
      } else if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
        keep(byte);
        csi_first_ = false;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        finish(byte);
      } else {
        end_then(byte);
      }
      return;
    case State::kFinalOnly:
      if (printable(byte)) {
        finish(byte);
      } else {
        end_then(byte);
      }
      return;
    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        // The byte is no continuation (0x80 to 0xBF), so the character is broken off. For E2 82 AC
        // the count starts at 2: 82 takes it to 1 and is kept, AC takes it to 0 and ends the key.
        end_then(byte);
      } else if (--continuation_ == 0) {
        finish(byte);
      } else {
        keep(byte);
      }
      return;
    case State::kTelnet:
      // Tested first because 255 also passes the kWill test below, which is meant for 251 to 254.
      if (byte == kIac) {
        finish(byte);  // 255 255: the byte 255 itself
      } else if (byte >= kWill) {
        keep(byte);
        state_ = State::kTelnetOption;
      } else if (byte == kSb) {
        keep(byte);
        state_ = State::kTelnetSub;
      } else if (byte >= kSe) {
        finish(byte);
      } else {
        end_then(byte);  // no command: a lone 255 and a key of its own
      }
      return;
    case State::kTelnetOption:
      finish(byte);
      return;
    case State::kTelnetSub:
      // Any byte belongs to the block here, even CR or ESC; only 255 followed by 240 ends it
      // normally.
      keep(byte);
      if (byte == kIac) state_ = State::kTelnetSubIac;
      return;
    case State::kTelnetSubIac:
      if (byte == kSe) {
        finish(byte);
      } else if (byte == kIac) {
        keep(byte);
        state_ = State::kTelnetSub;
      } else {
        end_then(byte);
      }
      return;
  }
}

void KeyDecoder::feed(uint8_t byte, double seconds) {
  // A clock that went back (midnight) ends the pair too.
  const double since = seconds - cr_seconds_;
  // Has to happen before the plain feed(), which reads after_cr_.
  if (byte == kLf && (since < 0 || since > kPairSeconds)) after_cr_ = false;
  if (byte == kCr) cr_seconds_ = seconds;
  feed(byte);
}

void KeyDecoder::idle_byte(uint8_t byte) {
  // Saved before it is overwritten, so one CR swallows one LF at most: CR LF LF gives two Enters.
  const bool after_cr = after_cr_;
  after_cr_ = byte == kCr;
  if (byte == kCr) {
    emit("\r");
  } else if (byte == kLf) {
    if (!after_cr) emit("\r");
  } else if (byte == kBs || byte == kDel) {
    emit("\b");
  } else if (byte == kEsc) {
    start(State::kEscape, byte);
  } else if (byte == kIac) {
    start(State::kTelnet, byte);
  } else if (options_.charset == Charset::kUtf8 && byte >= 0xC2 && byte <= 0xF4) {
    continuation_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    start(State::kUtf8, byte);
  } else {
    emit(std::string(1, static_cast<char>(byte)));
  }
}

void KeyDecoder::start(State state, uint8_t byte) {
  partial_.clear();
  keep(byte);
  state_ = state;
}

void KeyDecoder::keep(uint8_t byte) {
  // Bytes past the limit are dropped but still move the state on, so a long sequence remains one
  // key.
  if (partial_.size() < kMaxKeyBytes) partial_ += static_cast<char>(byte);
}

void KeyDecoder::finish(uint8_t byte) {
  keep(byte);
  state_ = State::kIdle;
  emit(std::move(partial_));
  partial_.clear();
}

void KeyDecoder::end_then(uint8_t byte) {
  // Back to idle first, since idle_byte() may open a new sequence: after ESC ESC the first is
  // queued and the second is half in.
  state_ = State::kIdle;
  emit(std::move(partial_));
  partial_.clear();
  idle_byte(byte);
}

void KeyDecoder::flush() {
  // Ahead of the return, so that the pair is forgotten even with no key half in.
  after_cr_ = false;
  if (state_ == State::kIdle) return;
  state_ = State::kIdle;
  emit(std::move(partial_));
  partial_.clear();
}

void KeyDecoder::emit(std::string key) { keys_.push_back(std::move(key)); }

std::string KeyDecoder::next_key() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace igm

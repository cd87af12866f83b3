// The key decoder: bytes as terminals (and telnet clients) send them in,
// keys out.
#include "igm/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace igm {
namespace {

using namespace std::string_literals;

// Feeds all the bytes before taking out a key. A half key stays in `d`, so a later call with the
// same decoder can complete it; several tests below depend on that.
std::vector<std::string> decode(KeyDecoder& d, const std::string& bytes) {
  for (char c : bytes) d.feed(static_cast<uint8_t>(c));
  std::vector<std::string> keys;
  while (d.has_key()) keys.push_back(d.next_key());
  return keys;
}

std::string csi_with_parameters(int count) {
  std::string s = "\x1b[";
  for (int i = 1; i <= count; ++i) s += std::to_string(i) + (i < count ? ";" : "");
  return s + "m";
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
  // Rows that name no character set are decoded as code page 437, where each high byte is a key by
  // itself.
  Charset charset = Charset::kCodePage437;
};

TEST(KeyDecoder, CallersBytesBecomeOneKeyPerPress) {
  // Sequences come out with their bytes unchanged; it is DEL that becomes \b and LF that becomes
  // \r. A byte that cannot continue a half sequence ends it and is still a key of its own, as with
  // \x1b[1 followed by CR. The long CSI is cut to kMaxKeyBytes but read through to its final m, so
  // none of its digits turn into keys.
  const Case cases[] = {
      {"printable", "a;z ", {"a", ";", "z", " "}},
      {"cr_is_enter", "\r", {"\r"}},
      {"cr_lf_is_one_enter", "\r\n", {"\r"}},
      {"lone_lf_is_enter", "a\n\n", {"a", "\r", "\r"}},
      {"cr_nul_as_telnet_sends_it", "\r\0"s, {"\r", "\0"s}},
      {"del_and_bs_are_backspace", "\x7f\b", {"\b", "\b"}},
      {"arrows", "\x1b[A\x1b[B", {"\x1b[A", "\x1b[B"}},
      {"application_arrows", "\x1bOAx", {"\x1bOA", "x"}},
      {"function_keys", "\x1b[15~\x1b[1;5P\x1b[[A", {"\x1b[15~", "\x1b[1;5P", "\x1b[[A"}},
      {"csi_with_100_parameters",
       csi_with_parameters(100) + "q",
       {csi_with_parameters(100).substr(0, KeyDecoder::kMaxKeyBytes), "q"}},
      {"alt_and_a_letter", "\x1bS\0331x", {"\x1bS", "\0331", "x"}},
      {"escape_escape", "\x1b\x1b[A", {"\x1b", "\x1b[A"}},
      {"half_sequence_ended_by_enter", "\x1b[1\r", {"\x1b[1", "\r"}},
      {"half_ss3_ended_by_enter", "\x1bO\r", {"\x1bO", "\r"}},
      {"cp437_high_bytes_one_each", "\xc3\xa9", {"\xc3", "\xa9"}},
      {"nul", "\0x"s, {"\0"s, "x"}},
      {"telnet_option", "\xff\xfd\x22x", {"\xff\xfd\x22", "x"}},
      {"telnet_command", "\xff\xf1x", {"\xff\xf1", "x"}},
      {"telnet_subnegotiation",
       "\xff\xfa\x18\x00XTERM\xff\xf0x"s,
       {"\xff\xfa\x18\x00XTERM\xff\xf0"s, "x"}},
      {"telnet_escaped_255", "\xff\xffx", {"\xff\xff", "x"}},
      {"lone_255", "\xffx", {"\xff", "x"}},
      {"utf8_character",
       "\xc3\xa9\xe2\x96\x84\xf0\x9f\x99\x82x",
       {"\xc3\xa9", "\xe2\x96\x84", "\xf0\x9f\x99\x82", "x"},
       Charset::kUtf8},
      {"utf8_stray_continuation", "\x80\xbfx", {"\x80", "\xbf", "x"}, Charset::kUtf8},
      {"utf8_cut_short", "\xe2\x96x", {"\xe2\x96", "x"}, Charset::kUtf8},
      {"utf8_invalid_lead", "\xc0\xf8x", {"\xc0", "\xf8", "x"}, Charset::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d({.charset = c.charset});
    EXPECT_EQ(c.keys, decode(d, c.bytes));
    // Every case has to finish without a half key. In utf8_cut_short it is the x that ends the
    // incomplete character.
    EXPECT_FALSE(d.partial());
  }
}

TEST(KeyDecoder, AltKeysUnlessTurnedOff) {
  KeyDecoder d({.charset = Charset::kUtf8});
  // An ESC joins a printable character that follows it, but \x1b[ still opens a sequence, and an
  // ESC before CR stands alone so that the Enter is not lost.
  EXPECT_EQ((std::vector<std::string>{"\x1b;", "\x1bx", "\x1b[A", "\x1b", "\r"}),
            decode(d, "\x1b;\x1bx\x1b[A\x1b\r"));
  KeyDecoder without({.alt_keys = false});
  // With alt_keys off the same two bytes are two keys, and the semicolon counts as typed.
  EXPECT_EQ((std::vector<std::string>{"\x1b", ";"}), decode(without, "\x1b;"));
}

TEST(KeyDecoder, AKeySplitAcrossReadsWaitsForItsRest) {
  KeyDecoder d;
  EXPECT_TRUE(decode(d, "\x1b[1").empty());
  EXPECT_TRUE(d.partial());
  // The key comes out whole, with the bytes from the first call in front of those from the second.
  EXPECT_EQ(std::vector<std::string>{"\x1b[1;5A"}, decode(d, ";5A"));

  EXPECT_EQ(std::vector<std::string>{"\r"}, decode(d, "\r"));
  EXPECT_TRUE(decode(d, "\n").empty());  // the LF of that Enter, late

  // Finished keys can go while a half one stays: the prompt's drop.
  decode(d, "ab\x1b[");
  // The half sequence must survive this call. If it were lost, the B below would come out as a
  // plain letter and not as the end of an arrow.
  d.drop_keys();
  EXPECT_EQ(std::vector<std::string>{"\x1b[B"}, decode(d, "B"));
}

TEST(KeyDecoder, FlushEndsAHalfKeyAndTheCrBeforeALf) {
  KeyDecoder d;
  decode(d, "\x1b[2");
  // Turns the unfinished bytes into a key as they stand. Without it the A would complete the
  // sequence, and there would be one key, \x1b[2A, in place of two.
  d.flush();
  EXPECT_FALSE(d.partial());
  EXPECT_EQ((std::vector<std::string>{"\x1b[2", "A"}), decode(d, "A"));

  decode(d, "\r");
  // The CR has already been taken out, but the decoder still remembers it and would swallow a LF
  // that follows. The flush ends that link too.
  d.flush();
  EXPECT_EQ(std::vector<std::string>{"\r"}, decode(d, "\n"));  // a new Enter

  d.flush();  // nothing half in: nothing comes of it
  EXPECT_FALSE(d.has_key());
}

// A LF is the tail of its CR only when the two come together; later it is
// an Enter of its own.
TEST(KeyDecoder, ALateLfIsAnEnter) {
  struct Timed {
    const char* name;
    double cr_at, lf_at;  // seconds into the day
    size_t enters;
  };
  // A gap of 0.9 seconds still joins the LF to its CR, and 1.2 seconds makes it a second Enter.
  // Across midnight the difference is negative, 0.1 - 86399.9, so a test for "less than the short
  // wait" alone would join the two by mistake; they must stay two Enters.
  const Timed cases[] = {
      {"with_its_cr", 36000.0, 36000.0, 1},          {"within_the_short_wait", 36000.0, 36000.9, 1},
      {"after_the_short_wait", 36000.0, 36001.2, 2}, {"at_a_later_prompt", 36000.0, 36004.0, 2},
      {"across_midnight", 86399.9, 0.1, 2},
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder d;
    d.feed('\r', c.cr_at);
    d.feed('\n', c.lf_at);
    std::vector<std::string> keys;
    while (d.has_key()) keys.push_back(d.next_key());
    EXPECT_EQ(keys, std::vector<std::string>(c.enters, "\r"));
  }
}

TEST(KeyDecoder, LongKeysKeepAFewBytes) {
  KeyDecoder d;
  // 2005 bytes go in before the y. Bytes beyond the limit are dropped, but the decoder must go on
  // looking for the closing \xff\xf0, or the rest of the X's and the y would not be told apart.
  const auto keys = decode(d, "\xff\xfa\x18" + std::string(2000, 'X') + "\xff\xf0y");
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(KeyDecoder::kMaxKeyBytes, keys[0].size());
  EXPECT_EQ("y", keys[1]);
}

}  // namespace
}  // namespace igm

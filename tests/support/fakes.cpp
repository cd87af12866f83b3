/*
 * Runs the door's surroundings on one simulated time, now_ms_, which sleeping and waiting move at
 * once. A wait asks the wakers when input is due and jumps to the earliest moment; the console and
 * the link then take the item from their Script, which holds items back behind pauses on the same
 * clock. What the door shows or sends is kept for the test to compare. The file layer works on
 * real files, but puts the calls it can fail to the test's rule first, under the path remembered
 * for each descriptor.
 */
#include "tests/support/fakes.h"

#include <fcntl.h>

#include <algorithm>
#include <ctime>

namespace testing_support {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days since 2000-01-01 of a civil date.
int64_t days_from_civil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since March 1: for December 21 the months give (153 * 9 + 2) / 5 = 275, and 20 more make
  // 295.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 - 10957;
}

// The inverse of days_from_civil, with the same years from March; the last line moves January and
// February back into the next year.
void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468 + 10957;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

FakeClock::FakeClock() { set(2026, 12, 21, 10, 0, 0); }

void FakeClock::set(int year, int month, int day, int hour, int minute, int second, int ms) {
  now_ms_ = days_from_civil(year, month, day) * kMsPerDay +
            ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
}

igm::LocalTime FakeClock::now() {
  igm::LocalTime t;
  // Floor division, so that dates before 2000 come out right too.
  int64_t days = now_ms_ / kMsPerDay;
  int64_t rest = now_ms_ % kMsPerDay;
  // One millisecond before 2000 gives day 0 and rest -1, corrected here to day -1 and 86399999,
  // the last millisecond of 1999.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  t.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

void FakeClock::sleep_ms(int ms) {
  if (on_wait) on_wait();
  sleeps.push_back(ms);
  slept_ms += ms;
  now_ms_ += ms;
}

void FakeClock::sleep_until_ns(int64_t ns) {
  const int64_t left_ns = ns - steady_ns();
  // Rounded up, so that the clock never stops short of the target; a target already reached
  // records no sleep.
  if (left_ns > 0) sleep_ms(static_cast<int>((left_ns + 999'999) / 1'000'000));
}

void FakeClock::wait_readable(std::span<const int>, int timeout_ms) {
  if (on_wait) on_wait();
  ++waits;
  // At 1000 with a timeout of 500, input due at 1200 ends the wait at 1200. Input overdue ends it
  // at once, without turning the clock back.
  int64_t until = now_ms_ + timeout_ms;
  for (const auto& due : wakers) {
    const int64_t at = due();
    if (at >= 0 && at < until) until = at < now_ms_ ? now_ms_ : at;
  }
  now_ms_ = until;
}

void Script::keys(std::string_view ks) {
  for (char c : ks) items_.emplace_back(std::in_place_type<std::string>, 1, c);
}

int64_t Script::next_due() const {
  if (items_.empty()) return -1;
  if (const auto* p = std::get_if<Pause>(&items_.front())) {
    // A pause that has_due has not started yet is reckoned from now, without starting it.
    return pause_until_ >= 0 ? pause_until_ : clock_.now_ms() + p->ms;
  }
  return clock_.now_ms();
}

bool Script::has_due() {
  while (!items_.empty()) {
    if (auto* p = std::get_if<Pause>(&items_.front())) {
      // A pause begins when it is first met here, not when it was scripted, so pauses in a row add
      // up.
      if (pause_until_ < 0) pause_until_ = clock_.now_ms() + p->ms;
      if (clock_.now_ms() < pause_until_) return false;
      pause_until_ = -1;
      items_.pop_front();
      continue;
    }
    return true;
  }
  return false;
}

std::string Script::next() {
  // This also clears finished pauses off the front, so the item taken next is sure to be a string.
  if (!has_due()) return "";
  std::string k = std::get<std::string>(items_.front());
  items_.pop_front();
  return k;
}

void ScriptedConsole::present(const igm::Screen& screen) {
  if (!record_frames) return;
  if (screen.generation() == last_generation_) return;
  last_generation_ = screen.generation();
  std::string text = screen.text();
  // A new generation with the same text adds no frame.
  if (text == last_frame) return;
  last_frame = text;
  frames.push_back(std::move(text));
}

std::string ScriptedConsole::all_frames() const {
  std::string out;
  for (const std::string& f : frames) {
    out += f;
    out += "\n----\n";
  }
  return out;
}

igm::Status FakeLink::open(const igm::LinkOpen& how, int& irq) {
  ++opens;
  opened = how;
  if (open_fails) return igm::Status::failure(open_error);
  if (how.fossil) irq = fossil_answer;
  return igm::Status::ok();
}

bool FakeLink::byte_waiting() {
  if (lost) return false;
  if (pending.empty()) pending = incoming.next();
  // The carrier drops only when the last item is read and any pause after it has run out.
  if (pending.empty() && drop_carrier_when_script_ends && incoming.empty()) lost = true;
  return !pending.empty() && !lost;
}

uint8_t FakeLink::read_byte() {
  // Needs a byte_waiting that returned true just before: that call fills `pending`, and an empty
  // one has no front.
  const auto b = static_cast<uint8_t>(pending.front());
  pending.erase(0, 1);
  return b;
}

void FakeLink::send(std::string_view bytes) {
  if (!bytes.empty()) ++sends;
  if (sends_fail) lost = true;
  if (!lost) sent.append(bytes);
}

size_t FakeLink::send_ready(std::string_view bytes) {
  const std::string_view taken = bytes.substr(0, ready_room);
  send(taken);
  // A lost line claims to have taken everything, so a caller sending the remainder has none left
  // to retry.
  return lost ? bytes.size() : taken.size();
}

void FakeLink::dtr(int level) {
  dtr_calls.push_back(level);
  sent_before_dtr = sent;
}

FaultFs::FaultFs()
    : host(real().host_name()), pid(real().process_id()), euid(real().effective_uid()) {}

int FaultFs::check(const std::string& call, const std::string& path) {
  calls.push_back(call + " " + path);
  return rule ? rule(call, path) : 0;
}

igm::Result<int> FaultFs::open(const std::string& path, int flags, mode_t mode) {
  igm::Result<int> fd = through("open", path, [&]() -> igm::Result<int> {
    if (read_only && (flags & O_ACCMODE) != O_RDONLY && read_only(path)) {
      return igm::Status::system(EACCES);
    }
    return real().open(path, flags, mode);
  });
  // Only a successful open is remembered; later calls on the descriptor are shown to the rule
  // under this path.
  if (fd) paths_[*fd] = path;
  return fd;
}

// The descriptor is closed whatever the rule says, as a failed close
// still closes it.
igm::Status FaultFs::close(int fd) {
  // Copied before the entry is erased, as the rule is asked about it after the real close.
  const std::string path = paths_[fd];
  paths_.erase(fd);
  igm::Status r = real().close(fd);
  if (int e = check("close", path)) return igm::Status::system(-e);
  return r;
}

igm::Result<size_t> FaultFs::write(int fd, const void* buf, size_t n) {
  const int e = check("write", paths_[fd]);
  if (e < 0) return igm::Status::system(-e);
  // A rule answering 3 for a write of 10 bytes causes a real short write of 3; 0 lets all of them
  // through.
  return real().write(fd, buf, e > 0 ? std::min(n, static_cast<size_t>(e)) : n);
}

igm::Result<size_t> FaultFs::pwrite(int fd, const void* buf, size_t n, off_t at) {
  const int e = check("pwrite", paths_[fd]);
  if (e < 0) return igm::Status::system(-e);
  return real().pwrite(fd, buf, e > 0 ? std::min(n, static_cast<size_t>(e)) : n, at);
}

}  // namespace testing_support

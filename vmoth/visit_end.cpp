#include "vmoth/visit_end.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "igm/dosfs_errors.h"
#include "igm/errors.h"
#include "vmoth/bank/bank.h"
#include "vmoth/daily.h"
#include "vmoth/end_intent.h"

namespace vmoth {
namespace {

// The door works in the game directory, and the name is the game's own in
// one spelling: it needs no look-up, which a name that is missing would
// cost a listing of the directory at every start.
std::string intent_path(igm::Door& door) { return intent_file_name(door.settings.record_number); }

// The intent's path as a sysop's message names it.
std::string shown_path(igm::Door& door) {
  const igm::Result<std::string> here = door.fs().getcwd();
  return here ? *here + "/" + intent_path(door) : intent_path(door);
}

// Whether the record as it stands holds what the visit wrote. Only the
// bytes the visit changed can tell; LORD may have changed some of them
// since (the player went on playing before coming back), so they vote.
// A visit that changed none leaves nothing for the day to disagree with.
bool record_written(const EndIntent::Record& now, const EndIntent& intent) {
  int for_after = 0, for_before = 0;
  bool changed = false;
  for (size_t i = 0; i < now.size(); ++i) {
    if (intent.record_before[i] == intent.record_after[i]) continue;
    changed = true;
    for_after += now[i] == intent.record_after[i];
    for_before += now[i] == intent.record_before[i];
  }
  return !changed || for_after > for_before;
}

void remove_intent(igm::Door& door) {
  igm::with_retry(door, [&] {
    const std::string path = intent_path(door);
    const igm::Status removed = door.fs().unlink(path);
    if (!removed && removed.error_number() != ENOENT) igm::throw_file_error(removed, path);
  });
}

// Makes the day agree with the record, then lets the intent go. The day
// changed only if it is still the one the intent's visit saved: anything
// else means that visit's save of it never happened.
void settle(igm::Door& door, const EndIntent& intent, const EndIntent::Record& record_now) {
  const std::optional<StoredDay> day = stored_day(door, intent.key);
  if (day && *day == intent.day_after && !record_written(record_now, intent)) {
    save_day(door, intent.key, intent.day_before);
    igm::log_error(door, "The end of " + intent.key + "'s last visit was cut off before " +
                             door.paths().resolve(door.settings.player_file_path) +
                             " was written: its day and bank " + "were set back (" +
                             shown_path(door) + ")");
  }
  remove_intent(door);
}

std::string read_small_file(igm::Door& door, const std::string& name) {
  std::string text;
  igm::with_retry(door, [&] {
    text.clear();
    igm::DosFile f = igm::shared_open(door, name, igm::OpenMode::kBinary);
    char buf[1024];
    // An intent is some 1.1 KB: more is no intent of ours.
    for (size_t got; text.size() < 8192 &&
                     (got = f.read_at(static_cast<int64_t>(text.size()), buf, sizeof buf)) > 0;) {
      text.append(buf, got);
    }
  });
  return text;
}

// What the two hooks of one visit's end share.
struct EndState {
  StoredDay day_found;
  EndIntent::Record record_found{};
  std::optional<EndIntent> intent;  // once it is on disk
};

}  // namespace

void save_day_with_the_record(Visit& visit) {
  auto state = std::make_shared<EndState>();
  state->day_found = StoredDay{daily_date(visit.door), visit.daily};
  state->record_found = visit.door.record_at_start();

  visit.door.set_save_hook([&visit, state] {
    igm::Door& door = visit.door;
    const std::array<int16_t, 6>& saved = state->day_found.numbers.bank;
    if (door.stopped_on(door.paths().resolve(kDailyFile))) {
      undo_bank_moves(visit, saved);
      return;
    }
    try {
      EndIntent intent;
      intent.record_number = door.settings.record_number;
      intent.key = daily_key(visit);
      intent.day_before = state->day_found;
      intent.day_after = StoredDay{daily_date(door), visit.daily};
      intent.record_before = state->record_found;
      intent.record_after = igm::encode_player(door.player);
      igm::with_retry(door, [&] {
        igm::replace_file(door.fs(), intent_path(door), kIntentTemp, intent_text(intent));
      });
      state->intent = intent;
      save_day(door, intent.key, intent.day_after);
    } catch (...) {
      // The day is as it was: the intent has nothing left to settle, and
      // one left behind would find a day it never wrote.
      if (state->intent) (void)door.fs().unlink(intent_path(door));
      state->intent.reset();
      undo_bank_moves(visit, saved);
      throw;
    }
  });

  visit.door.set_record_saved_hook([&visit, state](bool written) {
    if (!state->intent) return;
    igm::Door& door = visit.door;
    const EndIntent intent = *std::exchange(state->intent, std::nullopt);
    if (written) {
      remove_intent(door);
      return;
    }
    // A failed save may have written the bytes all the same (a sync that
    // failed after them): the file tells.
    settle(door, intent, door.stored_record());
  });
}

void settle_last_end(Visit& visit) {
  igm::Door& door = visit.door;
  const std::string name = intent_path(door);
  struct stat st {};
  if (!door.fs().lstat(name, &st)) return;
  const std::optional<EndIntent> intent = read_intent(read_small_file(door, name));
  if (!intent || intent->record_number != door.settings.record_number ||
      intent->key != daily_key(visit)) {
    // Written whole before either file changed, so one that is not whole
    // never changed them; one of another player's is of a record reused.
    igm::log_error(door, shown_path(door) + " holds no visit's end of " + daily_key(visit) +
                             ": removed, nothing changed");
    remove_intent(door);
    return;
  }
  settle(door, *intent, door.stored_record());
}

}  // namespace vmoth

// A visit's end as one change of two files: the player's day in
// VMOTH_PD.DAT (and with it the bank) and LORD's record of the player in
// PLAYER.DAT. Goods moved through the bank live in both, so the two are
// written together or not at all: an intent of both states goes to disk
// first (end_intent.h), then the day, then the record, and the intent goes
// last. A visit cut off in between is settled by the player's next start.
#pragma once

#include "vmoth/visit.h"

namespace vmoth {

// Gives the door what it saves with the player record from here on: the
// day first, under the intent. When the day cannot be saved, the record
// gets back what the bank moved since, and nothing is doubled or lost;
// when the record cannot be written, the day is set back to how the visit
// found it. A visit stopped by the daily file itself does not wait for it
// a second time.
void save_day_with_the_record(Visit& visit);

// Settles the end of the player's last visit when an intent of it is
// left: the day is kept when the record holds what that visit wrote, and
// set back to how that visit found it when it does not. Runs before the
// day is loaded.
void settle_last_end(Visit& visit);

}  // namespace vmoth

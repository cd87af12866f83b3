// The daily record file: finding the player's record, the new day, the
// new player, the save that rewrites only the player's records, and files
// that are damaged.
#include "vmoth/daily.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "igm/text.h"
#include "tests/support/install.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kJohn = igm::fixed("JOHN SMITH", 50);  // the sample's player 1

// A record as the file holds it: marker, name, date and the 18 numbers.
Lines record(const std::string& name, const std::string& date, const Lines& numbers) {
  Lines out = {"+NEW USER+", name, date};
  out.insert(out.end(), numbers.begin(), numbers.end());
  return out;
}
Lines zeros(int n) { return Lines(static_cast<size_t>(n), "0"); }
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::string file_of(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Every field set apart from the others, in file order.
vmoth::DailyRecord distinct_values() {
  vmoth::DailyRecord d;
  d.drinks_today = 2;
  d.info_today = 1;
  d.date_today = 1;
  d.food_today = 1;
  d.flirt_today = 1;
  d.bathroom_today = 1;
  d.brawls_today = 3;
  d.event_allowance = 4;
  d.events_today = 1;
  d.divorce_today = 1;
  d.trained_today = 1;
  d.drugs_today = 1;
  d.bank = {11, 5, 13, 14, 15, 1};
  return d;
}
const Lines kDistinctSaved = {" 2 ", " 1 ", " 1 ", " 1 ",  " 1 ", " 1 ",  " 3 ",  " 4 ",  " 1 ",
                              " 1 ", " 1 ", " 1 ", " 11 ", " 5 ", " 13 ", " 14 ", " 15 ", " 1 "};
const Lines kDistinctPlain = {"2", "1", "1", "1",  "1", "1",  "3",  "4",  "1",
                              "1", "1", "1", "11", "5", "13", "14", "15", "1"};

class Daily : public ::testing::Test {
 protected:
  void SetUp() override {
    door_ = h.make_door();
    door_->set_game(vmoth::kGameName, vmoth::kGameVersion);
    door_->start_up();
    visit_ = std::make_unique<vmoth::Visit>(*door_);
  }

  void write(const Lines& lines) { h.install.write("VMOTH/VMOTH_PD.DAT", file_of(lines)); }
  void write_raw(const std::string& bytes) { h.install.write("VMOTH/VMOTH_PD.DAT", bytes); }
  std::string file() const { return h.install.read("VMOTH/VMOTH_PD.DAT"); }

  // A fresh visit of the same door, as the next visit would load.
  vmoth::DailyRecord load() {
    visit_ = std::make_unique<vmoth::Visit>(*door_);
    vmoth::load_daily_record(*visit_);
    return visit_->daily;
  }
  void save(const vmoth::DailyRecord& d) {
    visit_->daily = d;
    vmoth::save_daily_record(*visit_);
  }

  testing_support::Harness h;
  std::unique_ptr<igm::Door> door_;
  std::unique_ptr<vmoth::Visit> visit_;
};

void expect_new_day_of(const vmoth::DailyRecord& d, const std::array<int16_t, 6>& bank) {
  vmoth::DailyRecord cleared;
  cleared.bank = bank;
  cleared.event_allowance = d.event_allowance;
  EXPECT_EQ(d, cleared);
  EXPECT_GE(d.event_allowance, 3);
  EXPECT_LE(d.event_allowance, 7);
}

TEST_F(Daily, FirstVisitEverCreatesTheFileAndAppendsAFreshRecord) {
  ASSERT_FALSE(h.install.exists("VMOTH/VMOTH_PD.DAT"));
  const vmoth::DailyRecord d = load();
  EXPECT_EQ(file(), file_of(record(kJohn, "12-21-2026", zeros(18))));
  expect_new_day_of(d, {});

  // A second player joins behind the first.
  door_->player.user_name = igm::fixed("TOM BAKER", 50);
  load();
  EXPECT_EQ(file(), file_of(record(kJohn, "12-21-2026", zeros(18)) +
                            record(igm::fixed("TOM BAKER", 50), "12-21-2026", zeros(18))));
}

TEST_F(Daily, ANewRecordStartsOnALineOfItsOwn) {
  write_raw("stray line without its end");
  load();
  EXPECT_EQ(file(),
            "stray line without its end\r\n" + file_of(record(kJohn, "12-21-2026", zeros(18))));
  save(distinct_values());
  EXPECT_EQ(load(), distinct_values());  // found again, not appended anew
}

// A DOS editor leaves a Ctrl-Z at the end: a new record must still be
// found, and a Ctrl-Z inside the file must not cost the records behind it.
TEST_F(Daily, CtrlZNeverHidesARecord) {
  const Lines tom = record(igm::fixed("TOM BAKER", 50), "12-21-2026", kDistinctPlain);
  write_raw(file_of(tom) + "\x1a");
  load();
  EXPECT_EQ(file(), file_of(tom + record(kJohn, "12-21-2026", zeros(18))));
  save(distinct_values());
  EXPECT_EQ(load(), distinct_values());

  write_raw(file_of(tom) + "\x1a\r\n" + file_of(record(kJohn, "12-21-2026", kDistinctPlain)));
  EXPECT_EQ(load(), distinct_values());
  save(distinct_values());
  EXPECT_EQ(file(),
            file_of(tom) + "\x1a\r\n" + file_of(record(kJohn, "12-21-2026", kDistinctSaved)));
}

TEST_F(Daily, SameDayKeepsEveryCounterAndAnotherDayClearsAllButTheBank) {
  const Lines others = record("MARY JONES", "12-21-2026", zeros(18));
  write(Lines{"stray line"} + others + record(kJohn, "12-21-2026", kDistinctPlain));
  EXPECT_EQ(load(), distinct_values());

  write(others + record(kJohn, "12-20-2026", kDistinctPlain));
  expect_new_day_of(load(), {11, 5, 13, 14, 15, 1});

  // Any difference in the date's text is another day.
  write(record(kJohn, "12-21-26", kDistinctPlain));
  expect_new_day_of(load(), {11, 5, 13, 14, 15, 1});
  EXPECT_EQ(file(), file_of(record(kJohn, "12-21-26", kDistinctPlain)));  // nothing written
}

TEST_F(Daily, TheKeyIsTheTrimmedUserNameCaseCounting) {
  const Lines numbers = {"5", "0", "0", "0", "0", "0", "0", "3", "0",
                         "0", "0", "0", "0", "0", "0", "0", "0", "0"};
  // Blanks around the marker and the name are passed over.
  write(record("  JOHN SMITH", "12-21-2026", numbers));
  EXPECT_EQ(load().drinks_today, 5);
  write(Lines{"   +NEW USER+  ", "JOHN SMITH", "12-21-2026"} + numbers);
  EXPECT_EQ(load().drinks_today, 5);

  // Another spelling is another player: a record of its own is appended.
  const Lines lower = record("John Smith", "12-21-2026", numbers);
  write(lower);
  EXPECT_EQ(load().drinks_today, 0);
  EXPECT_EQ(file(), file_of(lower + record(kJohn, "12-21-2026", zeros(18))));
}

TEST_F(Daily, OnlyANameRightAfterAMarkerCounts) {
  const Lines numbers = {"4", "0", "0", "0", "0", "0", "0", "3", "0",
                         "0", "0", "0", "0", "0", "0", "0", "0", "0"};
  // The name as a stray line, and a marker whose name line is the marker
  // of a record cut down to nothing: neither hides the real record.
  const Lines head = Lines{"JOHN SMITH", "JOHN SMITH", "+NEW USER+"} +
                     record("MARY JONES", "12-21-2026", zeros(18)) + Lines{"+NEW USER+"};
  write(head + record(kJohn, "12-21-2026", numbers));
  EXPECT_EQ(load().drinks_today, 4);
  vmoth::DailyRecord d = visit_->daily;
  d.drinks_today = 5;
  save(d);
  Lines saved = {" 5 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 3 ", " 0 ",
                 " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 "};
  EXPECT_EQ(file(), file_of(head + record(kJohn, "12-21-2026", saved)));
  EXPECT_EQ(load().drinks_today, 5);
  door_->player.user_name = igm::fixed("MARY JONES", 50);
  EXPECT_EQ(load().event_allowance, 0);  // found, not appended anew
  EXPECT_EQ(file(), file_of(head + record(kJohn, "12-21-2026", saved)));
}

// User names that could not be found again: a new record was appended at
// every visit and the day's limits never applied. Line ends in a name are
// stored as blanks; a name that reads like the marker is still a name.
TEST_F(Daily, EveryUserNameFindsItsRecordAgain) {
  struct Case {
    const char* label;
    std::string name;
    std::string stored;  // the name line as the file holds it
  };
  const Case cases[] = {
      {"the marker", "+NEW USER+", igm::fixed("+NEW USER+", 50)},
      {"CR LF inside", "TWO\r\nLINES", igm::fixed("TWO  LINES", 50)},
      {"CR inside", "CR\rINSIDE", igm::fixed("CR INSIDE", 50)},
      {"LF at the end", "ENDS IN LF\n", igm::fixed("ENDS IN LF", 50)},
      {"leading blanks", "  LEADING BLANKS", igm::fixed("  LEADING BLANKS", 50)},
  };
  const std::string tom = igm::fixed("TOM BAKER", 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Lines mary = record("MARY JONES", "12-21-2026", kDistinctPlain);
    write(mary);
    door_->player.user_name = igm::fixed(c.name, 50);
    load();
    EXPECT_EQ(file(), file_of(mary + record(c.stored, "12-21-2026", zeros(18))));
    save(distinct_values());
    EXPECT_EQ(load(), distinct_values());
    // A player behind it, and one before it, are found as well.
    door_->player.user_name = tom;
    load();
    save(distinct_values());
    door_->player.user_name = igm::fixed("MARY JONES", 50);
    EXPECT_EQ(load(), distinct_values());
    door_->player.user_name = igm::fixed(c.name, 50);
    EXPECT_EQ(load(), distinct_values());
    EXPECT_EQ(file(), file_of(mary + record(c.stored, "12-21-2026", kDistinctSaved) +
                              record(tom, "12-21-2026", kDistinctSaved)));
  }
}

TEST_F(Daily, NumbersThatAreNotPlainDigitsReadAsMinusOne) {
  const Lines numbers = {"abc", "-5", "  7  ", "", "40000", "1 2", "0", "3", "3",
                         "0",   "0",  "0",     "", "",      "",    "",  "",  "+1"};
  write(record(kJohn, "12-21-2026", numbers));
  const vmoth::DailyRecord d = load();
  EXPECT_EQ(d.drinks_today, -1);
  EXPECT_EQ(d.info_today, -1);
  EXPECT_EQ(d.date_today, 7);
  EXPECT_EQ(d.food_today, 0);
  EXPECT_EQ(d.flirt_today, -25536);
  EXPECT_EQ(d.bathroom_today, -1);
  EXPECT_EQ(d.bank[5], -1);

  // A negative number that was saved comes back as -1.
  vmoth::DailyRecord negative = d;
  negative.bank[1] = -3;
  save(negative);
  EXPECT_NE(file().find("\r\n-3 \r\n"), std::string::npos) << file();
  EXPECT_EQ(load().bank[1], -1);
}

TEST_F(Daily, SaveRewritesEveryRecordOfThePlayerAndCopiesTheRestInPlace) {
  const Lines mary = record("MARY JONES", "12-19-2026", Lines{"1", "x", "", " 9 "} + zeros(14));
  const Lines stray = {"", "some words", " +NEW USER", "JOHN SMITH"};
  write(Lines{"header"} + record(kJohn + " ", "12-01-2026", zeros(18)) + stray + mary +
        record("JOHN SMITH", "11-30-2026", kDistinctPlain) + Lines{"trailer"});
  load();
  save(distinct_values());
  // The name lines keep their spelling; the rest of each record is new.
  EXPECT_EQ(file(),
            file_of(Lines{"header"} + record(kJohn + " ", "12-21-2026", kDistinctSaved) + stray +
                    mary + record("JOHN SMITH", "12-21-2026", kDistinctSaved) + Lines{"trailer"}));
  EXPECT_TRUE(h.install.names_starting("VMOTH", "VMOTH_PD.tmp").empty());
}

// The save looks for the name itself rather than at every line: the name
// anywhere but right after a marker line is no record of the player's.
TEST_F(Daily, TheSaveRewritesTheNameOnlyWhereItIsARecordsName) {
  const std::string john = file_of(record(kJohn, "12-01-2026", zeros(18)));
  const std::string saved = file_of(record(kJohn, "12-21-2026", kDistinctSaved));
  struct Case {
    const char* label;
    std::string before;  // ahead of John's record
    std::string after;   // what the save makes of it; "" for the same
  };
  const Case cases[] = {
      {"first in the file", "JOHN SMITH\r\n", ""},
      {"within a longer name", file_of(record("JOHN SMITHSON", "12-01-2026", zeros(18))), ""},
      {"after the marker among other words", "a +NEW USER+\r\nJOHN SMITH\r\n", ""},
      {"in another record's numbers",
       file_of(record("MARY JONES", "12-01-2026", Lines{"JOHN SMITH"} + zeros(17))), ""},
      {"after a marker ended by a lone CR",
       "+NEW USER+\rJOHN SMITH\r\n" + file_of(Lines{"12-01-2026"} + zeros(18)),
       "+NEW USER+\rJOHN SMITH\r\n" + file_of(Lines{"12-21-2026"} + kDistinctSaved)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_raw(c.before + john);
    load();
    save(distinct_values());
    EXPECT_EQ(file(), (c.after.empty() ? c.before : c.after) + saved);
  }
}

TEST_F(Daily, SaveCopiesOtherLineEndsAndAFileInLowerCase) {
  // A DOS name in another case is the same file.
  h.install.write("VMOTH/vmoth_pd.dat",
                  "other\nlines\r\n" + file_of(record(kJohn, "12-21-2026", zeros(18))) + "last");
  load();
  save(distinct_values());
  EXPECT_FALSE(h.install.exists("VMOTH/VMOTH_PD.DAT"));
  EXPECT_EQ(h.install.read("VMOTH/vmoth_pd.dat"),
            "other\nlines\r\n" + file_of(record(kJohn, "12-21-2026", kDistinctSaved)) + "last");
}

TEST_F(Daily, AVisitOverMidnightSavesTheNewDateWithTheOldDaysCounters) {
  h.clock.set(2026, 12, 21, 23, 58, 0);
  write(record(kJohn, "12-21-2026", kDistinctPlain));
  vmoth::DailyRecord d = load();
  EXPECT_EQ(d, distinct_values());
  d.drinks_today = 5;
  h.clock.set(2026, 12, 22, 0, 3, 0);
  save(d);
  Lines saved = kDistinctSaved;
  saved[0] = " 5 ";
  EXPECT_EQ(file(), file_of(record(kJohn, "12-22-2026", saved)));
  EXPECT_EQ(load(), d);  // the next visit that day starts with them
}

TEST_F(Daily, ARecordCutShortByTheEndOfTheFileReadsItsMissingLinesAsEmpty) {
  const Lines mary = record("MARY JONES", "12-21-2026", kDistinctPlain);
  for (size_t kept : {0u, 1u, 5u, 19u}) {
    SCOPED_TRACE(kept);
    Lines cut = record(kJohn, "12-21-2026", kDistinctPlain);
    cut.resize(2 + kept);
    write(mary + cut);
    const vmoth::DailyRecord d = load();
    if (kept == 19) {
      EXPECT_EQ(d, distinct_values());
    } else if (kept >= 1) {
      vmoth::DailyRecord partial;  // today's date and the numbers that are there
      const vmoth::DailyRecord all = distinct_values();
      if (kept > 1) partial.drinks_today = all.drinks_today;
      if (kept > 2) partial.info_today = all.info_today;
      if (kept > 3) partial.date_today = all.date_today;
      if (kept > 4) partial.food_today = all.food_today;
      EXPECT_EQ(d, partial);
    } else {
      expect_new_day_of(d, {});  // no date: a new day
    }
    // The save writes the record whole and leaves the other one alone.
    save(distinct_values());
    EXPECT_EQ(file(), file_of(mary + record(kJohn, "12-21-2026", kDistinctSaved)));
  }
  // The name ends the file without its line end.
  write_raw(file_of(mary) + "+NEW USER+\r\n" + kJohn);
  expect_new_day_of(load(), {});
  save(distinct_values());
  EXPECT_EQ(file(), file_of(mary + record(kJohn, "12-21-2026", kDistinctSaved)));
}

TEST_F(Daily, ARecordCutShortByTheNextMarkerNeverTakesItsLines) {
  Lines cut = record(kJohn, "12-21-2026", kDistinctPlain);
  cut.resize(9);  // the date and six numbers
  const Lines mary = record("MARY JONES", "12-21-2026", Lines{"4", "4", "4", "4"} + zeros(14));
  write(cut + mary);
  vmoth::DailyRecord expected;
  expected.drinks_today = 2;
  expected.info_today = expected.date_today = expected.food_today = expected.flirt_today =
      expected.bathroom_today = 1;
  EXPECT_EQ(load(), expected);
  save(distinct_values());
  EXPECT_EQ(file(), file_of(record(kJohn, "12-21-2026", kDistinctSaved) + mary));

  // Mary's record came through whole: her own visit finds it.
  door_->player.user_name = igm::fixed("MARY JONES", 50);
  EXPECT_EQ(load().drinks_today, 4);
}

// A line of a megabyte on either side of the record: found, and copied
// through as it was, a read of at most a chunk at a time.
TEST_F(Daily, LinesOfAnySizeAreReadAChunkAtATimeAndCopiedAsTheyWere) {
  const std::string huge(1 << 20, 'x');
  const std::string before = huge + "\r\n", after = "\r\n" + huge;
  write_raw(before + file_of(record(kJohn, "12-21-2026", kDistinctPlain)) + after);
  h.fs.largest_read = 0;
  EXPECT_EQ(load(), distinct_values());
  vmoth::DailyRecord d = distinct_values();
  d.drinks_today = 5;
  save(d);
  Lines saved = kDistinctSaved;
  saved[0] = " 5 ";
  EXPECT_EQ(file(), before + file_of(record(kJohn, "12-21-2026", saved)) + after);
  EXPECT_LE(h.fs.largest_read, size_t{64 * 1024});
}

TEST_F(Daily, AFailedSaveLeavesTheOldFileWhole) {
  const Lines before =
      record("MARY JONES", "12-21-2026", zeros(18)) + record(kJohn, "12-21-2026", kDistinctPlain);
  write(before);
  load();
  h.fs.rule = [](const std::string& call, const std::string& path) {
    return call == "write" && path.find("VMOTH_PD.tmp") != std::string::npos ? -ENOSPC : 0;
  };
  // The disk stays full: the kit waits, tries again and at last stops.
  const int status = h.run(*door_, [&] { save(vmoth::DailyRecord{}); });
  EXPECT_NE(status, -1);
  h.fs.rule = nullptr;
  EXPECT_EQ(file(), file_of(before));
  EXPECT_TRUE(h.install.names_starting("VMOTH", "VMOTH_PD.tmp").empty());
}

// A hostile user who can write to the game directory plants a link where
// the save writes its new file: LORD's player file must not be cut down
// to daily-record text, nor the daily file become a link.
TEST_F(Daily, APlantedTemporaryLinkReachesNoOtherFile) {
  write(record(kJohn, "12-21-2026", zeros(18)));
  load();
  const std::string players = h.install.read("LORD/PLAYER.DAT");
  std::filesystem::create_symlink(h.install.path("LORD/PLAYER.DAT"),
                                  h.install.path("VMOTH/VMOTH_PD.tmp"));
  save(distinct_values());
  EXPECT_EQ(h.install.read("LORD/PLAYER.DAT"), players);
  EXPECT_FALSE(std::filesystem::is_symlink(h.install.path("VMOTH/VMOTH_PD.DAT")));
  EXPECT_EQ(file(), file_of(record(kJohn, "12-21-2026", kDistinctSaved)));
  EXPECT_EQ(load(), distinct_values());
}

// A sysop who keeps the daily file elsewhere through a link keeps the link.
TEST_F(Daily, ALinkedDailyFileStaysALink) {
  std::filesystem::create_directory(h.install.path("SHARED"));
  h.install.write("SHARED/days.dat", file_of(record(kJohn, "12-21-2026", zeros(18))));
  std::filesystem::create_symlink("../SHARED/days.dat", h.install.path("VMOTH/VMOTH_PD.DAT"));
  load();
  save(distinct_values());
  EXPECT_TRUE(std::filesystem::is_symlink(h.install.path("VMOTH/VMOTH_PD.DAT")));
  EXPECT_EQ(h.install.read("SHARED/days.dat"),
            file_of(record(kJohn, "12-21-2026", kDistinctSaved)));
}

TEST_F(Daily, SaveReplacesTheFileByRenameUnderTheLock) {
  write(record(kJohn, "12-21-2026", zeros(18)));
  load();
  h.fs.calls.clear();
  save(distinct_values());
  // The game directory is the working directory.
  const std::string dat = "VMOTH_PD.DAT", tmp = "./" + igm::process_temp_name(h.fs, "VMOTH_PD.tmp");
  auto at = [&](const std::string& call) {
    for (size_t k = 0; k < h.fs.calls.size(); ++k) {
      if (h.fs.calls[k] == call) return static_cast<int>(k);
    }
    return -1;
  };
  const int lock = at("lock " + dat), rename = at("rename " + dat);
  ASSERT_GE(lock, 0) << testing::PrintToString(h.fs.calls);
  EXPECT_LT(lock, rename);
  EXPECT_EQ(h.fs.calls.back(), "close " + dat);  // the lock goes last
  EXPECT_NE(at("fsync " + tmp), -1);
  EXPECT_LT(at("fsync " + tmp), rename);
  EXPECT_EQ(at("unlink " + dat), -1);  // never a moment without the file
}

}  // namespace

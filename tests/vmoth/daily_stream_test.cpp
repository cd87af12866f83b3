// The daily file read as a stream: records found and rewritten wherever a
// chunk ends, lines past the bound passed through whole without being
// held, and a DOS end mark told from a Ctrl-Z in the text however many
// chunks it spans.
#include "vmoth/daily_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "igm/text.h"
#include "vmoth/daily.h"

namespace {

// The file's bytes in memory, and the most any read asked for.
struct MemoryFile {
  std::string bytes;
  size_t largest_read = 0;

  vmoth::ReadBytesAt reader() {
    return [this](int64_t at, char* into, size_t n) -> size_t {
      largest_read = std::max(largest_read, n);
      const size_t from = std::min(static_cast<size_t>(at), bytes.size());
      const size_t k = std::min(n, bytes.size() - from);
      std::memcpy(into, bytes.data() + from, k);
      return k;
    };
  }
};

std::string saved(MemoryFile& file, std::string_view key, const vmoth::StoredDay& day,
                  const vmoth::DailyReading& reading) {
  std::string out;
  vmoth::write_saved_days(
      file.reader(), key, day, [&](std::string_view b) { out += b; }, reading);
  return out;
}

std::string numbers(std::initializer_list<const char*> first) {
  std::string out;
  for (const char* f : first) out += std::string(f) + "\r\n";
  for (size_t n = first.size(); n < 18; ++n) out += "0\r\n";
  return out;
}

vmoth::StoredDay day_of(const std::string& date, int16_t drinks, int16_t gems) {
  vmoth::StoredDay day{date, {}};
  day.numbers.drinks_today = drinks;
  day.numbers.bank[1] = gems;
  return day;
}

// The numbers of day_of(..., 5, 9) as the save writes them.
std::string saved_numbers() {
  std::string out;
  for (int n = 0; n < 18; ++n) out += n == 0 ? " 5 \r\n" : n == 13 ? " 9 \r\n" : " 0 \r\n";
  return out;
}

TEST(DailyStream, ARecordIsFoundAndRewrittenWhereverAChunkEnds) {
  struct Key {
    const char* label;
    std::string key;
  };
  // A plain name is looked for by itself; the other two take the walk
  // over every line.
  const Key keys[] = {{"a name", "JOHN SMITH"},
                      {"a name that reads as the marker", "+NEW USER+"},
                      {"a name of blanks", ""}};
  const std::string mary = "+NEW USER+\r\nMARY JONES\r\n12-20-2026\r\n" + numbers({"4"});
  // Text with Ctrl-Z inside it, and a DOS end mark behind it that goes.
  const std::string after = std::string("a\x1a\x1a") + "b\rlast line";
  const vmoth::StoredDay day = day_of("12-21-2026", 5, 9);
  vmoth::StoredDay stored = day_of("12-01-2026", 2, 0);
  stored.numbers.date_today = 1;
  for (const Key& k : keys) {
    const std::string name = igm::fixed(k.key, 50);
    const std::string john_head = "  +NEW USER+ \n" + name + "\r\n";
    const std::string john = john_head + "12-01-2026\r\n" + numbers({"2", "0", "1"});
    const std::string expected_tail = "12-21-2026\r\n" + saved_numbers();
    for (const size_t chunk : {1, 2, 3, 16, 64}) {
      for (size_t shift = 0; shift < 2 * chunk; ++shift) {
        // Half of them without the end mark: the last line ends the file.
        const std::string end_mark = shift < chunk ? "\x1a\x1a\x1a" : "";
        SCOPED_TRACE(std::string(k.label) + ", chunk " + std::to_string(chunk) + ", shifted " +
                     std::to_string(shift));
        // Lines of `shift` bytes in all push the records across the chunks.
        const std::string head = shift == 0   ? ""
                                 : shift == 1 ? "\n"
                                              : std::string(shift - 1, 'x') + "\r";
        MemoryFile file{head + mary + john + after + end_mark};
        // A small bound keeps little behind the position: the buffer moves.
        const vmoth::DailyReading reading{chunk, 60};
        const std::optional<vmoth::StoredDay> found =
            vmoth::read_stored_day(file.reader(), k.key, reading);
        EXPECT_EQ(found, stored);
        EXPECT_EQ(saved(file, k.key, day, reading),
                  head + mary + john_head + expected_tail + after);
        EXPECT_LE(file.largest_read, chunk);
      }
    }
  }
}

// The file ends inside the player's record, a long number after short
// ones and without its line end: what is there is read, wherever the
// last chunk ends.
TEST(DailyStream, ARecordCutShortByTheEndOfTheFileReadsWhatIsThere) {
  const std::string mary = "+NEW USER+\r\nMARY JONES\r\n12-20-2026\r\n" + numbers({"4"});
  const std::string john_head = "+NEW USER+\r\nJOHN SMITH\r\n";
  vmoth::StoredDay stored = day_of("12-01-2026", 2, 0);
  stored.numbers.date_today = 1;
  stored.numbers.food_today = static_cast<int16_t>(12345678 & 0xFFFF);
  for (const size_t chunk : {1, 2, 3, 5, 8, 13, 16}) {
    for (size_t shift = 0; shift < 2 * chunk; ++shift) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", shifted " + std::to_string(shift));
      const std::string head(shift, '\n');
      MemoryFile file{head + mary + john_head + "12-01-2026\r\n2\r\n0\r\n1\r\n12345678"};
      const vmoth::DailyReading reading{chunk, 16};
      EXPECT_EQ(vmoth::read_stored_day(file.reader(), "JOHN SMITH", reading), stored);
      EXPECT_EQ(saved(file, "JOHN SMITH", day_of("12-21-2026", 5, 9), reading),
                head + mary + john_head + "12-21-2026\r\n" + saved_numbers());
    }
  }
}

TEST(DailyStream, LinesPastTheBoundGoThroughWholeAndAreNeitherMarkerNorName) {
  const size_t bound = 32;
  const std::string blanks(40, ' ');
  const std::string john = igm::fixed("JOHN SMITH", 20);  // within the bound
  // What is no record of John's: a marker and a name line, each too long.
  // Lines full of the name, each looked at once: one past the bound, and
  // one after a marker that holds the name twice.
  std::string names;
  for (int k = 0; k < 20; ++k) names += "JOHN SMITH";
  const std::string not_records =
      names + "\r\n+NEW USER+\r\nJOHN SMITH JOHN SMITH\r\n" + std::string(100, 'x') + "\r\n" +
      "+NEW USER+" + blanks + "\r\n" + john + "\r\n" + "12-01-2026\r\n" + numbers({"3"}) +
      "+NEW USER+\r\n" + john + blanks + "\r\n" + "12-01-2026\r\n" + numbers({"3"});
  // John's own record: its first number line is cut at the bound and read
  // as what it begins with; the save drops the whole of it.
  const std::string record_head = "+NEW USER+\r\n" + john + "\r\n";
  const std::string record = record_head + "12-21-2026\r\n" + "7" + blanks + "x\r\n" +
                             numbers({"1"}).substr(3);  // 17 more lines
  const std::string mary = "+NEW USER+\r\nMARY JONES\r\n12-20-2026\r\n" + numbers({"4"});
  for (const size_t chunk : {1, 5, 8, 64}) {
    SCOPED_TRACE(chunk);
    MemoryFile file{not_records + record + mary};
    const vmoth::DailyReading reading{chunk, bound};
    const std::optional<vmoth::StoredDay> found =
        vmoth::read_stored_day(file.reader(), "JOHN SMITH", reading);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->numbers.drinks_today, 7);
    EXPECT_EQ(saved(file, "JOHN SMITH", day_of("12-21-2026", 5, 9), reading),
              not_records + record_head + "12-21-2026\r\n" + saved_numbers() + mary);
    EXPECT_LE(file.largest_read, chunk);
  }
}

TEST(DailyStream, EndMarksAreCountedNotHeld) {
  const std::string record = "+NEW USER+\r\nJOHN SMITH\r\n12-01-2026\r\n" + numbers({"2"});
  const std::string marks(1000, '\x1a');
  struct Case {
    const char* label;
    std::string file;
    std::string saved_rest;  // what follows the rewritten record
  };
  const Case cases[] = {
      {"only an end mark", record + marks, ""},
      {"marks inside the text", record + marks + "text\r\n" + marks, marks + "text\r\n"},
      {"marks ending the last line", record + "text" + marks, "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryFile file{c.file};
    const vmoth::DailyReading reading{16, 4096};
    EXPECT_EQ(saved(file, "JOHN SMITH", day_of("12-21-2026", 5, 9), reading),
              "+NEW USER+\r\nJOHN SMITH\r\n12-21-2026\r\n" + saved_numbers() + c.saved_rest);
    EXPECT_LE(file.largest_read, size_t{16});
  }
}

}  // namespace

// Shell words both ways. A quoted word must come out of the real /bin/sh
// as it went in, since LORD runs the module line through it.
#include "setup/shell.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

// What /bin/sh makes of a command line: its words, one per line.
std::vector<std::string> words_from_real_shell(const std::string& line) {
  // `set --` turns the line into the shell's positional parameters, even if a word starts with a
  // dash, and `for w` without a list walks through them. Quoting "$w" keeps each word from being
  // split or expanded again.
  const std::string script = "set -- " + line + "; for w; do printf '%s\\n' \"$w\"; done";
  // popen starts a shell itself, so the script passes through two of them; the quoting brings it
  // through the outer one intact.
  FILE* p = popen(("sh -c " + setup::shell_quote(script)).c_str(), "r");
  std::vector<std::string> words;
  if (p == nullptr) return words;
  std::string all;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) all.append(buf, n);
  pclose(p);
  size_t start = 0;
  // Cutting at each newline keeps an empty word as an empty string. A word with a newline inside
  // would come back as two, so the list below has none.
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
    words.push_back(all.substr(start, nl - start));
  }
  return words;
}

const std::vector<std::string> kNastyWords = {"C:\\DOORS\\VMOTH",
                                              "/srv/bbs/doors/vmoth",
                                              "it's",
                                              "a b",
                                              "$HOME",
                                              "`id`",
                                              "\"quoted\"",
                                              "back\\slash",
                                              "~sysop",
                                              "#not a comment",
                                              "a;b|c&d",
                                              "ünïcode",
                                              "(x)",
                                              "",
                                              "'",
                                              "tab\there",
                                              "semi;",
                                              "/N*"};

TEST(ShellQuote, RealShellGetsEveryWordBackUnchanged) {
  std::string line;
  for (const std::string& w : kNastyWords) line += setup::shell_quote(w) + " ";
  EXPECT_EQ(words_from_real_shell(line), kNastyWords);
  // Our own reading of the line agrees with the shell's.
  EXPECT_EQ(setup::shell_words(line), kNastyWords);
}

TEST(ShellQuote, PlainWordsStayReadable) {
  EXPECT_EQ(setup::shell_quote("/usr/local/bin/vmoth"), "/usr/local/bin/vmoth");
  EXPECT_EQ(setup::shell_quote("/CPC:\\VMOTH"), "'/CPC:\\VMOTH'");
  // A single quote cannot stand inside single quotes: the word is closed after "it", an escaped
  // quote follows, and a new quoted part holds the "s".
  EXPECT_EQ(setup::shell_quote("it's"), "'it'\\''s'");
}

TEST(ShellWords, ReadLinesAsTheShellDoes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Outside quotes a backslash goes and the next character stays, so \V gives V. Inside double
  // quotes \" gives a quote but \d keeps its backslash, and e''f joins into one word.
  const Case cases[] = {
      {"", {}},
      {"  a   b\tc ", {"a", "b", "c"}},
      {"vmoth /CPC:\\VMOTH /N*", {"vmoth", "/CPC:VMOTH", "/N*"}},
      {"A='x y' \"b\\\"c\\d\" e''f", {"A=x y", "b\"c\\d", "ef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(setup::shell_words(c.line), c.words);
  }
  // A quote left open gives no result, as opposed to an empty list. In the third line the last
  // quote is escaped, so it does not close the word.
  for (const char* open : {"'a", "\"a", "a \"b\\\""}) {
    EXPECT_EQ(setup::shell_words(open), std::nullopt) << open;
  }
}

TEST(ShellWords, AssignmentsAreNameEqualsValue) {
  for (const char* yes : {"ZOZORI_DRIVE_C=/srv/bbs", "_A=", "a1=b=c"}) {
    EXPECT_TRUE(setup::is_assignment(yes)) << yes;
  }
  // An equals sign is not enough: the part before the first one must be a name, not empty, not
  // starting with a digit, and without dashes, slashes or colons.
  for (const char* no : {"=x", "1A=x", "A-B=x", "/CPC:\\A=B", "vmoth"}) {
    EXPECT_FALSE(setup::is_assignment(no)) << no;
  }
}

}  // namespace

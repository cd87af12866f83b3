// Words of a POSIX shell command line, both ways: LORD hands the command
// of a module's line to the shell, so what vmoth-setup writes there must
// come out of the shell as the words it meant, whatever a path holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// `word` as the shell reads it back unchanged: as it is when it holds only
// characters the shell takes literally, else in single quotes (a single
// quote inside becomes '\'').
std::string shell_quote(std::string_view word);

// The words the shell makes of `line`: blanks and tabs separate them;
// single quotes, double quotes and backslashes quote as the shell's do.
// Nothing is expanded. nullopt when a quote is left open.
std::optional<std::vector<std::string>> shell_words(std::string_view line);

// A word as the shell makes it and as it stands in the line, quotes and
// all.
struct Word {
  std::string value;
  std::string text;
};

// As shell_words, each word with its text in the line.
std::optional<std::vector<Word>> shell_words_as_written(std::string_view line);

// True for a word of the form NAME=value that the shell takes as a
// setting for the command (NAME: a letter or "_", then letters, digits
// and "_").
bool is_assignment(std::string_view word);

}  // namespace setup

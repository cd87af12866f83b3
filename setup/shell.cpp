/*
 * Quotes single words for a POSIX shell line and splits such a line back into words. One scanner
 * does the splitting and keeps each word both unquoted and as typed; the simpler splitter calls it
 * and drops the typed form. Nothing is kept between calls.
 */
#include "setup/shell.h"

#include <cctype>

namespace setup {
namespace {

bool literal(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

bool name_char(char c, bool first) {
  return c == '_' || std::isalpha(static_cast<unsigned char>(c)) ||
         (!first && std::isdigit(static_cast<unsigned char>(c)));
}

}  // namespace

std::string shell_quote(std::string_view word) {
  // An empty word must come out as '' or the shell would see no word at all.
  bool plain = !word.empty();
  for (char c : word) plain = plain && literal(c);
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::optional<std::vector<std::string>> shell_words(std::string_view line) {
  const auto written = shell_words_as_written(line);
  if (!written) return std::nullopt;
  std::vector<std::string> words;
  for (const Word& w : *written) words.push_back(w.value);
  return words;
}

std::optional<std::vector<Word>> shell_words_as_written(std::string_view line) {
  std::vector<Word> words;
  std::string word;
  // Kept apart from word.empty() so that '' still yields an empty word.
  bool in_word = false;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back({word, std::string(line.substr(start, i - start))});
      word.clear();
      in_word = false;
      continue;
    }
    if (!in_word) start = i;
    in_word = true;
    if (c == '\'') {
      const size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(line.substr(i + 1, end - i - 1));
      // The loop's own step then passes the closing quote, and the word goes on: a'b c'd is one
      // word, ab cd.
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"') break;
        // Inside double quotes a backslash quotes only these.
        if (line[i] == '\\' && i + 1 < line.size() &&
            std::string_view("$`\"\\").find(line[i + 1]) != std::string_view::npos) {
          ++i;
        }
        word += line[i];
      }
    } else if (c == '\\') {
      if (i + 1 < line.size()) word += line[++i];
    } else {
      word += c;
    }
  }
  // No blank follows the last word to push it.
  if (in_word) words.push_back({word, std::string(line.substr(start))});
  return words;
}

bool is_assignment(std::string_view word) {
  const size_t eq = word.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  for (size_t i = 0; i < eq; ++i) {
    // A1=x passes; 1A=x does not.
    if (!name_char(word[i], i == 0)) return false;
  }
  return true;
}

}  // namespace setup

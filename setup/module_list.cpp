#include "setup/module_list.h"

#include <vector>

namespace setup {
namespace {

struct Line {
  std::string text;
  std::string end;  // "\r\n", "\n", or "" for a last line without one
};

// The text ends at the first Ctrl-Z, as DOS programs read it; what follows
// is kept untouched behind our lines.
struct Parsed {
  std::vector<Line> lines;
  std::string after_text;
};

Parsed parse(std::string_view file) {
  Parsed p;
  const size_t stop = file.find('\x1a');
  std::string_view text = file.substr(0, stop);
  if (stop != std::string_view::npos) p.after_text = std::string(file.substr(stop));
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    Line line;
    if (lf == std::string_view::npos) {
      line.text = std::string(text);
      text = {};
    } else {
      const bool cr = lf > 0 && text[lf - 1] == '\r';
      line.text = std::string(text.substr(0, cr ? lf - 1 : lf));
      line.end = cr ? "\r\n" : "\n";
      text.remove_prefix(lf + 1);
    }
    p.lines.push_back(std::move(line));
  }
  return p;
}

std::string join(const Parsed& p) {
  std::string out;
  for (const Line& l : p.lines) out += l.text + l.end;
  return out + p.after_text;
}

std::string line_end_of(const Parsed& p) {
  for (const Line& l : p.lines) {
    if (!l.end.empty()) return l.end;
  }
  return "\r\n";
}

bool ends_without_line_end(const Parsed& p) {
  return !p.lines.empty() && p.lines.back().end.empty();
}

}  // namespace

Edited add_module(std::string_view file, const ModuleLines& ours, const IsOurs& is_ours,
                  const Rewrite& rewrite) {
  Parsed p = parse(file);
  const std::string end = line_end_of(p);
  const bool open_end = ends_without_line_end(p);
  for (size_t i = 0; i < p.lines.size(); ++i) {
    if (!is_ours(p.lines[i].text)) continue;
    const bool has_name = i + 1 < p.lines.size();
    // The name line is the sysop's to recolour; only the command is ours.
    const std::string wanted = rewrite ? rewrite(p.lines[i].text) : ours.command;
    if (p.lines[i].text == wanted && has_name) return {Change::kUnchanged, std::string(file)};
    p.lines[i].text = wanted;
    if (!has_name) {
      // A command line left without its name: the name comes back after it.
      if (p.lines[i].end.empty()) p.lines[i].end = end;
      p.lines.push_back({ours.name, open_end ? "" : end});
    }
    return {Change::kUpdated, join(p)};
  }
  if (open_end) p.lines.back().end = end;
  p.lines.push_back({ours.command, end});
  p.lines.push_back({ours.name, open_end ? "" : end});
  return {Change::kAdded, join(p)};
}

Edited remove_module(std::string_view file, const IsOurs& is_ours) {
  Parsed p = parse(file);
  const bool open_end = ends_without_line_end(p);
  const std::string end = line_end_of(p);
  std::vector<Line> kept;
  bool removed = false;
  for (size_t i = 0; i < p.lines.size(); ++i) {
    if (is_ours(p.lines[i].text)) {
      removed = true;
      ++i;  // its name line goes with it
      continue;
    }
    kept.push_back(std::move(p.lines[i]));
  }
  if (!removed) return {Change::kAbsent, std::string(file)};
  // Our lines were the last: the line now last had its end only for them.
  // In a file of LF lines, a last line that ended in a lone CR got only the
  // LF, which made a CR LF of it: the CR is the sysop's and stays.
  if (open_end && !kept.empty()) {
    Line& last = kept.back();
    last.end = last.end == "\r\n" && end == "\n" ? "\r" : "";
  }
  p.lines = std::move(kept);
  return {Change::kRemoved, join(p)};
}

}  // namespace setup

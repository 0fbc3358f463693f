/*
 * Resolves one named folder out of shell-style assignment lines. folder() locates the file through
 * filePath(), reads it under the kMaxFileBytes limit and hands the text to parse(), which tries
 * valueOfLine() on each line. Nothing is kept here between calls, so each call reads the file
 * again. An unreadable file and a line of the wrong shape both come out as nullopt.
 */
#include "platform/foundation/UserDirs.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/BoundedFile.h"

namespace tarvo {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;

std::string environment(const char* name) {
  // getenv gives null for an unset variable, which a std::string cannot be built from, so unset
  // reads as empty.
  const char* value = std::getenv(name);
  return value ? value : "";
}

void skipBlanks(const std::string& line, size_t& at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
}

// The quoted value that starts at `at` (on the opening quote), escapes undone.
std::optional<std::string> quoted(const std::string& line, size_t at) {
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  std::string value;
  for (++at; at < line.size(); ++at) {
    if (line[at] == '"') return value;
    // The character after a backslash is taken as it stands, so an escaped quote does not end the
    // value.
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value += line[at];
  }
  return std::nullopt;
}

std::optional<std::string> valueOfLine(const std::string& line, const std::string& name,
                                       const std::string& home) {
  size_t at = 0;
  skipBlanks(line, at);
  if (line.compare(at, name.size(), name) != 0) return std::nullopt;
  at += name.size();
  skipBlanks(line, at);
  // Requiring = after the name keeps XDG_MUSIC from matching a line for XDG_MUSIC_DIR.
  if (at >= line.size() || line[at] != '=') return std::nullopt;
  ++at;
  skipBlanks(line, at);
  std::optional<std::string> value = quoted(line, at);
  if (!value) return std::nullopt;
  std::string path;
  // With home /home/u, $HOME/Musique/ gives /home/u/Musique, while $HOMER/x is refused.
  if (value->rfind("$HOME", 0) == 0 && (value->size() == 5 || (*value)[5] == '/'))
    path = home + value->substr(5);
  else if (!value->empty() && value->front() == '/')
    path = *value;
  else
    return std::nullopt;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> UserDirs::parse(const std::string& text, const std::string& name,
                                           const std::string& home) {
  std::optional<std::string> found;
  std::istringstream lines(text);
  // A later line that does not parse leaves the earlier match in place.
  for (std::string line; std::getline(lines, line);)
    if (auto value = valueOfLine(line, name, home)) found = value;
  return found;
}

std::string UserDirs::filePath() {
  std::string config = environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored just like an unset one.
  if (config.empty() || config.front() != '/') config = AppPaths::home() + "/.config";
  return config + "/user-dirs.dirs";
}

std::optional<std::string> UserDirs::folder(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!BoundedFile::readAll(filePath(), kMaxFileBytes, bytes)) return std::nullopt;
  return parse(std::string(bytes.begin(), bytes.end()), name, AppPaths::home());
}

}  // namespace tarvo

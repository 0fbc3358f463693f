// Where a write to a path lands. A settings file or a song may be a symbolic
// link (a dotfiles folder, a synced folder linked in): a save replaces the file
// the links lead to and leaves the links as they are.
#pragma once

#include <string>

namespace tarvo {

class LinkTarget {
 public:
  // `target` is `path` itself when it is no symbolic link (or nothing is
  // there yet); for a link, the file at the end of its chain, as an absolute
  // path. False, with `error` (optional) telling why, when the chain leads
  // nowhere: a missing file, a loop, a folder that cannot be looked into.
  // With `missingEnd`, a chain whose last link names a missing file in a
  // folder that exists leads to that file (which a write then makes).
  static bool resolve(const std::string& path, std::string& target, std::string* error = nullptr,
                      bool missingEnd = false);
};

}  // namespace tarvo

// The desktop's own folders (music, pictures, …) as the user named them in
// user-dirs.dirs, in $XDG_CONFIG_HOME (an absolute path), else ~/.config (the
// home as AppPaths::home() gives it, here and for $HOME in the file). The
// file holds shell assignments such as XDG_MUSIC_DIR="$HOME/Musique": a value
// is read only in double quotes and only as "$HOME/…" or an absolute path, as
// the desktop's programs read it; backslash escapes are undone, as the shell
// that `xdg-user-dir` runs does. Where a name is assigned twice the last one
// counts.
#pragma once

#include <optional>
#include <string>

namespace tarvo {

class UserDirs {
 public:
  // The folder `name` ("XDG_MUSIC_DIR") names in the file's `text`, with
  // $HOME standing for `home`, without a trailing slash.
  static std::optional<std::string> parse(const std::string& text, const std::string& name,
                                          const std::string& home);
  static std::string filePath();
  // The folder `name` names in the user's file; nothing when the file or the
  // line is missing or malformed.
  static std::optional<std::string> folder(const std::string& name);
};

}  // namespace tarvo

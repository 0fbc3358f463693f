// What the app's housekeeping may remove, rename or take as its own.
//
// The app keeps scratch files and folders beside the user's: temporaries of
// its saves, a folder for each run, songs rescued at a quit. It tells them
// from the user's files by their names alone, never by what they hold: an
// entry is the app's only when
// - its name carries the app's mark: ".tarvo-tmp-" within a temporary's name
//   (".<file>.tarvo-tmp-XXXXXX"), or "tarvo-" at the start of a name the app
//   gives a folder or a rescued song of its own ("tarvo-run-XXXXXX",
//   "tarvo-rescued", "tarvo-song-<song>");
// - looked at without following a link, it is a regular file or a folder (as
//   asked) of this process's user;
// - it lies in a folder that is this user's and no link, or in one of the
//   app's top folders (settings, data, songs, which may be links the user
//   made: a dotfiles folder), or in a system's shared temporary folder (/tmp,
//   /var/tmp) where the app makes private folders of its own.
// Any other name is the user's, whatever it holds: a ".defaults.plist.backup"
// that holds settings, a "photo.jpg" in a folder of rescues.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

class OwnEntries {
 public:
  static constexpr const char* kTemporaryMark = ".tarvo-tmp-";
  static constexpr const char* kNameMark = "tarvo-";
  enum class Kind { kFile, kFolder };
  // Where a folder lies, for what may be swept in it.
  enum class Folder {
    kTop,     // one of the app's top folders: this user's, a link to it allowed
    kBelow,   // a folder inside them: this user's, never a link
    kShared,  // a system's shared temporary folder: anybody's, its entries judged alone
  };

  // Whether `name` carries the app's mark (either of them).
  static bool marked(const std::string& name);
  // Whether the entry at `path` is the app's: its last name is marked, and it
  // is a `kind` of this user; the folder it lies in is not looked at.
  static bool isOwn(const std::string& path, Kind kind);
  // Whether `folder`, lying `where`, may be swept.
  static bool sweepable(const std::string& folder, Folder where);
  // The names of the app's entries of `kind` in `folder` (sorted); none when
  // the folder may not be swept.
  static std::vector<std::string> in(const std::string& folder, Kind kind, Folder where);

  // Whether the entry at `path` is the app's to remove, judged where it is
  // removed rather than from how its path was built: looked at without
  // following a link it is this user's, and either it is the app's own
  // (isOwn, as a file or a folder) or it lies inside a folder that is, with no
  // link on the way down from that folder. Only an absolute path of plain
  // names counts ("", "a/b", "/x/../y", "/x/" never do).
  static bool removable(const std::string& path);
  // Removes `path` (a file, or a folder with all it holds) when removable;
  // true when it is gone afterwards (or was never there). A link inside a
  // removed folder goes as a link: what it names stays.
  static bool remove(const std::string& path);

  // Whether the entry at `path` may be removed as one of those an app folder
  // keeps by the names of its records (the user kits' folder): it lies inside
  // `folder`, which is this user's (a link to it allowed, as to the app's top
  // folders), and looked at without following a link every folder on the way
  // down from `folder` and the entry itself are this user's and no link, the
  // entry a regular file or a folder. Only absolute paths of plain names count.
  static bool removableWithin(const std::string& path, const std::string& folder);
  // Removes `path` (a file, or a folder with all it holds) when
  // removableWithin `folder`; true when it is gone afterwards (or was never
  // there).
  static bool removeWithin(const std::string& path, const std::string& folder);
};

}  // namespace tarvo

// SongRecovery: edits whose save never reached their song file, brought back
// at start as new songs.
// - A save killed between the write of its temporary and the rename leaves
//   ".<song>.tarvo-tmp-XXXXXX" (AtomicFile's marked name) in the songs folder,
//   or ".<song>.XXXXXX" when an earlier version saved it. Of a song's
//   temporaries, the newest is brought back when it reads as a whole song and
//   is newer than the song (or the song is gone); every other one is removed:
//   one that does not read is broken, one no newer than its song holds
//   nothing the song lacks. A name of the older style that does not read as a
//   whole song may be any file of the user's: it stays.
// - A save that failed at a quit by signal (a full disk) wrote the song into
//   the first rescue folder that took it (rescue()); it is brought back from
//   there, and removed there once it is, at the next start in the same home.
// A brought-back song gets a new file name (the song manager's fresh name), so
// that it never replaces a song. Only regular files of this user are looked at.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SongRecovery {
 public:
  struct Recovered {
    std::string filename;  // the new song's
    std::string from;      // where its bytes were: a temporary, or a rescue folder's file
    bool rescued = false;  // from a rescue folder
  };
  // At start, before the home page lists the songs. `freshName` gives a song
  // file name that no file has.
  static std::vector<Recovered> sweep(const std::function<std::string()>& freshName);

  // The folders a song is rescued into, in the order they are tried: the data
  // folder's, the settings folder's (each "rescued"), then a private one
  // (0700) that only this user can write and that belongs to this home:
  // "tarvo-rescued-<home>" in $XDG_RUNTIME_DIR when that is set (a folder of
  // this user's that nobody else can enter), <home> standing for the settings
  // folder's path; else one made with mkdtemp in the system's temporary
  // folder ($TMPDIR, else /tmp) when it is first needed, whose path the link
  // kPrivateFolderLink in the settings folder keeps (no other home, nor
  // another user, can take it: its name is never known beforehand). The
  // private folder is listed when it exists or is known.
  static std::vector<std::string> rescueFolders();
  static constexpr const char* kPrivateFolderLink = "rescued-elsewhere";
  // Writes `bytes` as `filename` in the first rescue folder that takes them:
  // the path written, or "" (`errors` then says what each folder answered).
  static std::string rescue(const std::string& filename, const std::vector<uint8_t>& bytes,
                            std::string* errors);
};

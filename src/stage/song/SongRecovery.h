// SongRecovery: edits whose save never reached their song file, brought back
// at start as new songs. Only what the app made is looked at (OwnEntries).
// - A save killed between the write of its temporary and the rename leaves
//   ".<song>.tarvo-tmp-XXXXXX" (AtomicFile's marked name) in the songs folder.
//   Of a song's temporaries, the newest is brought back when it reads as a
//   whole song and is newer than the song (or the song is gone); every other
//   one is removed: one that does not read is broken, one no newer than its
//   song holds nothing the song lacks.
// - A save that failed at a quit by signal (a full disk) wrote the song as
//   "tarvo-song-<song>" into the first rescue folder that took it (rescue());
//   it is brought back from there, and removed there once it is, at the next
//   start in the same home. Files of other names in those folders stay.
// A brought-back song gets a new file name (the song manager's fresh name), so
// that it never replaces a song.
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
  // folder's and the settings folder's (each kRescueFolder), then a private
  // one of this home's (0700, this user's) in each of $TMPDIR, /var/tmp and
  // /tmp in turn, made with mkdtemp where there is none yet (not in
  // $XDG_RUNTIME_DIR: a logout, whose SIGTERM is the usual quit by signal,
  // removes that one). Its name, kRescueFolder-<home>-XXXXXX, carries the real
  // path of this home's settings folder (hashed), so that the next start of
  // this home finds it again without having written anything into the home
  // (where the save failed), and no other home takes it. Listed are the
  // private folders that exist, and the one that kPrivateFolderLink in the
  // settings folder names (earlier versions kept it there), when it is a
  // private folder of this user's.
  static std::vector<std::string> rescueFolders();
  static constexpr const char* kRescueFolder = "tarvo-rescued";
  static constexpr const char* kRescuedSongPrefix = "tarvo-song-";
  static constexpr const char* kPrivateFolderLink = "rescued-elsewhere";
  // Writes `bytes` as kRescuedSongPrefix + `filename` in the first rescue
  // folder that takes them, going on to the next when a folder cannot be made
  // or its write fails (a private folder left empty goes): the path written,
  // or "" (`errors` then says what each folder answered).
  static std::string rescue(const std::string& filename, const std::vector<uint8_t>& bytes,
                            std::string* errors);
};

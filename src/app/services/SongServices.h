// What the home page and its tiles use of the song manager: file paths of the
// song folder, date-stamped names, the locked list, the save mark and the
// song archive's lock flag. The song manager implements it and registers it
// with AppServices; tests use fakes. Operations that touch files answer
// whether they succeeded.
#pragma once

#include <string>

class SongServices {
 public:
  virtual ~SongServices() = default;

  // Documents/.data/tarvo/<name>; no check that the file exists.
  virtual std::string getFilePath(const std::string& filename) const = 0;
  // The current local time as "yyyyMMddHHmmss".
  virtual std::string getInstantDateFileName() const = 0;

  virtual bool songsislocked(const std::string& filename) const = 0;
  virtual void songslockedupdate(const std::string& filename, bool locked) = 0;
  virtual void songslockedremove(const std::string& filename) = 0;

  // Reads the song archive at `path`, sets its lock flag and writes it back
  // atomically. False (and nothing written) when the file cannot be read or
  // written.
  virtual bool song_setlocked(const std::string& path, bool locked) = 0;
  // Writes at `to` an unlocked copy of the song at `from` holding what opens
  // of it. False (and nothing written) when it cannot be read or written.
  virtual bool song_duplicate(const std::string& from, const std::string& to) = 0;

  // Marks the current song as changed, for the next autosave.
  virtual void saveneeded() = 0;

  // Draws the picture of a song that has none, from its file as stored; true
  // when one was written (and "SCREENSHOT_CREATED" posted).
  virtual bool song_screenshotifmissing(const std::string& filename) = 0;
};

// What the root view controller uses of the song manager: a new song on a
// stage, loading and saving the current song, its screenshot, the autosave
// and keeping a locked song's changes as a new song. The song manager's
// adapter implements it; tests use fakes.
#pragma once

#include <string>

class MStage;

class ShellSongServices {
 public:
  virtual ~ShellSongServices() = default;

  // Empties the stage and gives it a fresh song (floor line, new Session).
  virtual void song_new(MStage& stage) = 0;
  // Loads Documents/.data/tarvo/<filename> (the bundle's song for "homestage")
  // onto the stage and makes it the current song, lock state included. False
  // when the file cannot be used: then nothing has changed.
  virtual bool song_load(MStage& stage, const std::string& filename) = 0;
  // Saves the current song, naming it first when it has no file name yet.
  // True once the song is on disk.
  virtual bool song_save(MStage& stage) = 0;
  // Writes the stage's picture as the song's screenshot before it returns;
  // with cleanstage the stage is prepared for release afterwards.
  virtual void song_screenshot(MStage& stage, const std::string& filename, bool cleanstage) = 0;
  virtual void song_autosave_start() = 0;
  virtual void song_autosave_stop() = 0;
  // "" when the current song has never been saved.
  virtual std::string currentsongfilename() const = 0;
  // Whether the current song changed since it was made, opened or last written.
  virtual bool songchanged() const { return false; }
  // What Duplicate does: the stage goes on as a new, unlocked song under a
  // new file name, written at once (autosave on), the previous file staying
  // as it was. False, and the song left as it was, when it cannot be written.
  virtual bool song_keepasnew(MStage&) { return false; }
  // What the system said of the last save that failed ("No space left on device").
  virtual std::string lastsavefailure() const { return {}; }
};

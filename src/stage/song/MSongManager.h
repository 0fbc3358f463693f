// MSongManager: the keeper of the current song: its file name, display name
// and Session. Makes a new song on a stage, loads a song file or applies an
// in-memory snapshot, saves (a snapshot taken on the main thread, archived and
// written atomically by the SongWriter's queue; never over a locked song,
// keeping "save needed" until a write succeeds), autosaves every 10 s while something
// changed (one timer on the main run loop), renders the home page's
// screenshot, keeps the lock flag of every song file and numbers new songs.
// Also rebuilds objects and ropes from their song dictionaries, checking
// every value first: a bad object or rope is skipped and logged.
//
// A file that cannot be read as a song is refused before anything changes:
// the stage, the current file name and display name stay as they were, and
// the refused file is never written. A file that opens with parts left out
// (objects or ropes that cannot be rebuilt or lie past the limit, balls past
// the stage's ball count, sampler slots or scales that cannot be read) opens
// locked and is never written either, for this run: written back, it would
// lose them.
//
// A song file is written over only while it is the file the manager opened or
// last wrote itself. When another program has renamed another file over it,
// removed it or changed it, the stage is saved beside it as a new song, which
// the open stage goes on as, and "SONG_SAVED_AS_NEW" tells. Main thread only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "stage/song/SongShellServices.h"
#include "stage/song/SongWriter.h"

class MStage;
class MSong;
class MObject;
class MJoint;
class Session;

class MSongManager {
 public:
  static constexpr double kAutosaveInterval = 10.0;

  static MSongManager& instance();
  // Forget the manager (its timer is cancelled); the next instance() builds a fresh one.
  static void resetForTests();
  // The app is quitting: the background writes finish and their results are
  // applied, then the manager goes, its autosave timer with it.
  static void shutdown();
  // Not owned; nullptr restores the defaults.
  static void setShellServices(SongShellServices* s);
  static SongShellServices& shell();

  MSongManager();
  ~MSongManager();
  MSongManager(const MSongManager&) = delete;
  MSongManager& operator=(const MSongManager&) = delete;

  // --- life cycle ---
  void song_new(MStage& stage);
  // False (logged, "SONG_LOAD_FAILED" posted with the name) when the file is
  // missing or not a readable song; nothing is changed then. A song opened
  // with parts left out is locked and "SONG_LOAD_INCOMPLETE" posted with
  // {"filename", "unread"} (the home stage's song excepted); one whose file is
  // write-protected is locked and "SONG_WRITE_PROTECTED" posted with its name.
  bool song_load(MStage& stage, const std::string& filename);
  // Answers how many objects and ropes of the song were left out. With
  // letgo (a song read only to be opened, dropped afterwards) each object's
  // dictionary is freed as soon as its object is built, while it is still in
  // the cache: freeing them all with the song took longer; the song keeps
  // empty places for them.
  size_t song_load(MStage& stage, const std::shared_ptr<MSong>& song, bool isundo = false, bool letgo = false);
  // Undo and sampler recall: the palette shape, source shape and eraser stay
  // as they are, the toolbar closes and the touches are dropped.
  void song_recall(MStage& stage, const std::shared_ptr<MSong>& song);
  // Saves the stage as the current song: takes its snapshot now and queues
  // the write after any earlier one. False when nothing was queued (no stage,
  // the file locked). A failed write is logged and posted on the main loop as
  // "SONG_SAVE_FAILED" with the file name, and marks "save needed" again.
  bool song_save(MStage* stage);
  // Waits for the writes queued so far and applies their results (the
  // per-file default, or the failure and "save needed"). Loads, new songs,
  // deletion and shutdown wait for them.
  void waitforwrites();
  // The song was edited: it is to be saved, and it changed since it was opened.
  void saveneeded() { issaveneeded_ = ischanged_ = true; }
  // Only the view moved (a zoom, a pan): it is saved with the song, which did not change.
  void viewsaveneeded() { issaveneeded_ = true; }
  bool issaveneeded() const { return issaveneeded_; }
  // Whether the song was edited since it was opened or made. A locked song,
  // which is never written, stays changed until another song is opened.
  bool ischanged() const { return ischanged_; }
  // A write is queued or its result not applied yet (autosave then skips a pass).
  bool saving() const;

  // --- autosave ---
  void song_autosave_start();
  void song_autosave();
  void song_autosave_stop();
  bool doautosave() const { return doautosave_; }

  // --- screenshot: JPEG quality 0.9, 470 x 353 points at the screen's scale,
  // and at least at kScreenshotMinScale, so that a tile is sharp on any window ---
  static constexpr double kScreenshotMinScale = 2;
  bool song_screenshot(MStage& stage, const std::string& filename, bool cleanstage);
  // The picture of a song that has none (killed before it was ever left, or
  // copied in without one), drawn from its file as stored on a stage of its
  // own, as a movie frame is: locked songs too, as none is kept for them.
  // False when it has one, or the file cannot be read whole. Main thread (the
  // stage and its pictures are the main thread's).
  bool song_screenshotifmissing(const std::string& filename);
  // Documents/.data/screenshot/<name>@2x.jpg, whatever the screen's scale
  // (a <name>.jpg an older run left is removed when it is written).
  static std::string screenshotpath(const std::string& filename);
  // Documents/.data/screenshot: the songs' pictures.
  static std::string screenshotsfolder();

  // --- lock flags (user default "songslocked") ---
  void songslockedupdate(const std::string& filename, bool locked);
  void songslockedremove(const std::string& filename);
  bool songsislocked(const std::string& filename) const;
  // How many parts of that song were left out when it was last opened (0: it
  // opened whole, or has not been opened); such a song is never written.
  size_t unreadparts(const std::string& filename) const;
  // Whether that song's file was write-protected when it was last opened (its
  // mode, or its file system, lets nobody write it): such a song is never written.
  bool writeprotected(const std::string& filename) const;
  // A regular file (links followed) that may not be written: no write
  // permission for anyone, or none for this process.
  static bool writeprotectedfile(const std::string& path);
  // The bundle's song of the home page: loaded by this name, never written.
  static constexpr const char* kHomeStage = "homestage";
  // Sets the lock flag stored inside a song file (the rest of the file kept as
  // read). False, and nothing written, for a song with parts left out or a
  // write-protected file.
  bool song_setlocked(const std::string& path, bool locked);
  // Writes at `to` an unlocked copy of the song at `from` as it opens: only
  // the objects, ropes, sampler slots and scales a load brings back. False,
  // and nothing written, when it cannot be read or written.
  bool song_duplicate(const std::string& from, const std::string& to);

  // --- names and paths ---
  void setnewcurrentsongfilename();
  // "yyyyMMddHHmmss" of now in local time.
  std::string getInstantDateFileName() const;
  // A song file name of now (or of the next free second) that no file has.
  std::string freshfilename() const;
  static std::string songsfolder();
  static std::string getFilePath(const std::string& filename);
  const std::string& currentsongfilename() const { return currentsongfilename_; }
  void setCurrentsongfilename(const std::string& f) { currentsongfilename_ = f; }
  std::string getsongname() const { return currentsongname_; }
  void setsongname(const std::string& name) { currentsongname_ = name; }
  const std::shared_ptr<Session>& currentSession() const { return currentSession_; }
  // The "name" stored in a song file; empty when it cannot be read.
  std::string songgetname(const std::string& filename) const;
  // Removes the current song's file and both screenshots.
  void song_delete();

  // --- reading song files ---
  // Far more than any song holds: a larger entry of the songs folder is refused unread.
  static constexpr size_t kMaxSongFileBytes = size_t{64} << 20;
  // The song in a file, checked; nullptr (error says why) when it cannot be used.
  static std::shared_ptr<MSong> readsong(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<MSong> songfromdata(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
  // The lock flag a song file holds, the one its stage opens with, read
  // from the archive's root object without decoding the song (so any thread
  // may ask); nullopt when the file is no song archive.
  static std::optional<bool> storedlocked(const std::string& path);
  // The song the next save of `stage` writes (settings, objects, ropes, slots, Session).
  std::shared_ptr<MSong> songforsave(MStage& stage) const;

  // --- rebuilders ---
  std::shared_ptr<MObject> dict2object(const tarvo::Value& dict, MStage& stage);
  // Every object body by its exact position, the first shape in space order
  // winning: what bodyatpos answers, for many ropes at once.
  using BodyPositions = std::map<std::pair<cpFloat, cpFloat>, cpBody*>;
  static BodyPositions bodypositions(MStage& stage);
  // Rope ends are found in `bodies` when given, else with bodyatpos.
  std::shared_ptr<MJoint> dict2joint(const tarvo::Value& dict, MStage& stage,
                                     const BodyPositions* bodies = nullptr);
  // The body of the first object shape (space order) whose body sits exactly at p.
  static cpBody* bodyatpos(cpVect p, MStage& stage);
  // Rebuilds the song's objects on `stage`, which holds none, and answers
  // the indices in `mobjects` of those it holds afterwards: not those that
  // cannot be rebuilt, lie past the limit or were balls past the stage's
  // ball count (dropped oldest first, as placing drops them).
  std::vector<size_t> rebuildobjects(const MSong& song, MStage& stage, bool letgo = false);
  // The same for the song's ropes, once its objects stand.
  std::vector<size_t> rebuildjoints(const MSong& song, MStage& stage);

  // What the system said of the last save that failed ("No space left on device").
  const std::string& lastsavefailure() const { return lastsavefailure_; }

  // Tests, in a child process made by fork(): the parent's writer thread does
  // not exist there; its queue is left alone and a new one made on demand.
  void abandonWriterAfterForkForTests();

  // Tests: the wall clock the file names are made from.
  void setTimeSourceForTests(std::function<std::time_t()> now) { now_ = std::move(now); }

 private:
  SongWriter& writer();
  void finishsave(const SongWriter::Result& r);
  void arm();
  void songAutosaveBlock();
  void storelocks();
  // The stage was not written over a file another program replaced: it goes to a new file.
  void saveasnew(const SongWriter::Result& r);
  // Neither locked, the home stage's song, write-protected nor opened with parts left out: its
  // file and picture may be written.
  bool writable(const std::string& filename) const;

  std::string currentsongfilename_, currentsongname_, lastsavefailure_;
  std::shared_ptr<Session> currentSession_;
  bool writescreenshot(MStage& stage, const std::string& filename, bool cleanstage);
  bool doautosave_ = false, issaveneeded_ = false, ischanged_ = false, screenshotmaking_ = false;
  tarvo::Value songslocked_ = tarvo::Value::dictionary();
  std::map<std::string, size_t> unread_;  // file name -> parts left out when opened
  std::set<std::string> protected_;       // write-protected when opened
  // Songs looked at for a missing picture that did not open whole, or at all,
  // and which file that was: they get no picture, and are read for one again
  // only once their file changed (the home page looks at every visit).
  std::map<std::string, tarvo::FileIdentity> nopicture_;
  tarvo::RunLoop::TimerId timer_ = 0;
  std::function<std::time_t()> now_;
  std::unique_ptr<SongWriter> writer_;  // made on the first save
};

// MSongManager: new song, load and apply, save, autosave, screenshot, locks,
// names, and the object and rope rebuilders.
#include "stage/song/MSongManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include "audioengine/EngineNotifications.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "stage/StageNotifications.h"
#include "stage/StageSettingsKeys.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectBlackHole.h"
#include "stage/objects/MObjectBumper.h"
#include "stage/objects/MObjectCar.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/MObjectScale.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/objects/MObjectWheel.h"
#include "stage/render/StagePictureCrop.h"
#include "stage/song/MObjectRecord.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stage/song/MUndoManager.h"
#include "stage/song/SongSnapshot.h"
#include "stage/timeline/MTimeline.h"
#include "stage/world/MStage.h"

using tarvo::Value;

namespace {

// Stands in until a shell is installed, and again after setShellServices(nullptr), so gShell is
// never null and shell() needs no check.
SongShellServices gDefaultShell;
SongShellServices* gShell = &gDefaultShell;

void post(const std::string& name, Value object = {}) {
  tarvo::NotificationCenter::defaultCenter().post(name, std::move(object));
}

// Local time as fourteen digits, year first, so names sort by age as plain text. Local time can
// run through the same second twice when the clock is set back; freshfilename looks for a free
// name for that reason. A time that cannot be converted gives the fixed name.
std::string dateName(std::time_t t) {
  std::tm tm{};
  char buf[32];
  if (!localtime_r(&t, &tm) || std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm) == 0) return "0000000";
  return buf;
}

// The error_code form does not throw: a path that cannot be examined counts as not there.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A file that is already gone is no error, and a failed removal is passed over in silence.
void removeFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// A song file read to be written again; nullptr (logged) when it cannot be read.
std::shared_ptr<MSong> readstoredsong(const std::string& path) {
  std::string error;
  auto song = MSongManager::readsong(path, &error);
  if (!song) TNOTICE("Could not read the song %s: %s", path.c_str(), error.c_str());
  return song;
}

// Written with the default scale it holds, not the scale manager's.
bool writestoredsong(const std::string& path, MSong& song, tarvo::FileIdentity* written = nullptr) {
  // Has to be set before archiving. The flag stays on the caller's song afterwards.
  song.keepdefaultscale = true;
  std::string error;
  // `written`, when given, receives the identity of the file just put in place, which
  // song_setlocked passes on to the writer.
  if (tarvo::AtomicFile::write(path, tarvo::KeyedArchiver::archivedData(song), &error, written)) return true;
  TNOTICE("Could not write the song %s: %s", path.c_str(), error.c_str());
  return false;
}

void forgetlfostartvalues(MStage& stage) {
  for (const auto& o : stage.objects())
    if (auto* lfo = dynamic_cast<MObjectLfo*>(o.get())) lfo->forgetparaminitvalue();
}

// The entries of `from` at `indices` (each listed once), moved out in that order.
tarvo::Value::ArrayType pick(tarvo::Value::ArrayType&& from, const std::vector<size_t>& indices) {
  // There is no range check: the indices must come from rebuildobjects or rebuildjoints run on
  // this same list. Indices 0 and 2 of three entries give a list of two, the first and the third,
  // and leave `from` with moved-out values.
  tarvo::Value::ArrayType out;
  out.reserve(indices.size());
  for (size_t i : indices) out.push_back(std::move(from[i]));
  return out;
}

}  // namespace

MSongManager& MSongManager::instance() {
  return tarvo::ServiceSlot<MSongManager>::get([] { return std::make_unique<MSongManager>(); });
}

void MSongManager::resetForTests() {
  tarvo::ServiceSlot<MSongManager>::dropMade();
}

// Asks for an existing manager, so that shutting down does not create one. The wait comes before
// the drop, while the manager that the writer's callback points to is still whole.
void MSongManager::shutdown() {
  if (MSongManager* m = tarvo::ServiceSlot<MSongManager>::existing()) m->waitforwrites();
  tarvo::ServiceSlot<MSongManager>::dropMade();
}

// The pointer is kept, not owned: the services must outlive their use here, or be taken out again
// with nullptr.
void MSongManager::setShellServices(SongShellServices* s) {
  gShell = s ? s : &gDefaultShell;
}
SongShellServices& MSongManager::shell() {
  return *gShell;
}

MSongManager::MSongManager() {
  MSong::registerForArchiving();
  // The lambda looks the manager up when it is called instead of capturing this one, so it still
  // works after the slot has been dropped and a new manager made.
  MTimeline::setRebuilder(
      [](MStage& stage, const Value& dict) { return instance().dict2object(dict, stage); });
  const Value locks = tarvo::UserDefaults::standard().objectForKey(StageSettingsKeys::kSongsLocked);
  // A stored value of another kind is passed over, and the list of locks starts out as its
  // default.
  if (locks.isDictionary()) songslocked_ = locks;
  // Both makers of file names take the time from this function, so replacing it replaces the clock
  // for them.
  now_ = [] { return std::time(nullptr); };
}

MSongManager::~MSongManager() {
  writer_.reset();  // the writes under way end first
  // The timer's callback captures this manager and must not fire once it is gone.
  if (timer_) tarvo::RunLoop::main().cancelTimer(timer_);
}

// ---------------------------------------------------------------------------
// New song

void MSongManager::song_new(MStage& stage) {
  waitforwrites();  // the previous song's last autosave lands under its own name first
  // Cleared after the wait: a failed write of the earlier song marks issaveneeded_ in finishsave,
  // and that mark must not count for the new song.
  issaveneeded_ = ischanged_ = false;
  MKitManager::instance().reset();
  // An empty file name means the song has no file yet. song_save chooses one at the first save,
  // and songAutosaveBlock lets the empty name through for that.
  currentsongfilename_.clear();
  currentsongname_.clear();
  stage.removeallobjects();
  stage.resetvalues();
  stage.physic_gravity_update();
  stage.updatebackground();
  stage.zoomupdate();
  if (MStage::shell().isiPhoneX()) stage.physic_view_center = cpv(847, 384);
  MScaleManager& sm = MScaleManager::instance();
  sm.setdefaultscale(std::make_shared<MScale>(0, 0));
  sm.initcustomscales();
  stage.updategrid();
  const bool tutorial = MStage::tutorial().active();
  if (tutorial) stage.gridsethidden(true);
  // The stage is empty at this point, so numbering can start over without two objects sharing an
  // ID.
  stage.currentID = 0;

  AudioEngine& engine = AudioEngine::instance();
  // The engine stays paused while the Session is exchanged. The session manager and the engine
  // both get the new one before the sequencer, engine and effects are brought up to date with it,
  // so none of them refreshes from the old one.
  engine.pause();
  currentSession_ = std::make_shared<Session>("session");
  SessionManager::instance().setCurrentSession(currentSession_);
  engine.setCurrentSession(currentSession_);
  Sequencer::instance().updateWithSession();
  engine.updateWithSession();
  EffectController::instance().updateWithSession();
  engine.resume();

  Sequencer& seq = Sequencer::instance();
  // The starting pattern goes in after updateWithSession, so that it lands in the new Session:
  // steps 0 and 8, then 4 and 12, then the eight even steps from 0 to 14.
  seq.selectStep(0, 0);
  seq.selectStep(8, 0);
  seq.selectStep(4, 1);
  seq.selectStep(12, 1);
  for (int s = 0; s <= 14; s += 2) seq.selectStep(s, 2);
  EffectController::instance().setEffectWithFilter(0, 3);
  EffectController::instance().setEffectWithFilter(1, 3);
  // Cleared before the floor is added below, since clearing afterwards would take the floor's
  // event away.
  stage.timeline().clear();
  stage.timeline().start();

  if (!tutorial) {
    const double y = MStage::shell().plateform() == 1 ? 1200 : 1300;
    auto floor = MObjectLine::make(&stage, cpv(-1000, y), cpv(2060, y), 1);
    stage.objectsadd(floor);
    // Time 0 puts the floor at the very start of the timeline. The event holds the dictionary form
    // that dict2object turns back into an object.
    if (floor) stage.timeline().addobjectevent(0, floor->object2dict());
  }
}

// ---------------------------------------------------------------------------
// Reading and applying

std::shared_ptr<MSong> MSongManager::songfromdata(const std::vector<uint8_t>& bytes, std::string* error) {
  // Repeated here because a song can be read before any manager exists, and the archive's class
  // names must be known before decoding.
  MSong::registerForArchiving();
  std::string why;
  auto root = tarvo::KeyedUnarchiver::unarchiveData(bytes, &why);
  // The cast of a null root is null too, so one test covers both a failed decode and a root of
  // another class; the message below tells them apart.
  auto song = std::dynamic_pointer_cast<MSong>(root);
  if (!song) {
    if (error) *error = root ? "the archive's root is not a song" : why;
    return nullptr;
  }
  return song;
}

// Finds the lock flag by walking the property list, without decoding the song's objects or
// Session. No value means the file is not a readable song archive; false also covers a song whose
// flag is missing or of another kind.
std::optional<bool> MSongManager::storedlocked(const std::string& path) {
  std::vector<uint8_t> bytes;
  tarvo::BinaryPlistReader r;
  if (!tarvo::BoundedFile::readAll(path, kMaxSongFileBytes, bytes) ||
      !r.open(bytes.data(), bytes.size(), nullptr))
    return std::nullopt;
  using Item = tarvo::BinaryPlistReader::Item;
  using Kind = tarvo::BinaryPlistReader::Kind;
  auto at = [&r](size_t index, Item& out) { return r.item(index, out, nullptr); };
  // A container lists indexes of items, not the items themselves, so a member takes two steps: its
  // index first, then the item at that index.
  auto member = [&](const Item& container, size_t k, Item& out) {
    size_t index = 0;
    return r.member(container, k, index, nullptr) && at(index, out);
  };
  // A dictionary lists all its keys first and then its values in the same order. With 3 entries,
  // the key in place 1 has its value in place 4. An item that is not a dictionary skips the loop
  // and counts as not found.
  auto lookup = [&](const Item& dict, const char* key, Item& out) {
    Item name;
    for (size_t k = 0; dict.kind == Kind::Dict && k < dict.count; ++k)
      if (member(dict, k, name) && name.kind == Kind::String &&
          tarvo::BinaryPlistReader::stringValue(name) == key)
        return member(dict, dict.count + k, out);
    return false;
  };
  Item archive, top, root, objects, song, locked;
  // Follows the layout of a keyed archive: "$top" holds "root", a reference whose number is a
  // place in the "$objects" array, and the song's dictionary stands there. The number comes from
  // the file, so it is checked against the array's size before use.
  if (!at(r.topObject(), archive) || !lookup(archive, "$top", top) || !lookup(top, "root", root) ||
      root.kind != Kind::Uid || !lookup(archive, "$objects", objects) || objects.kind != Kind::Array ||
      root.uid >= objects.count || !member(objects, size_t(root.uid), song) || song.kind != Kind::Dict)
    return std::nullopt;
  // From here on the file is known to hold a dictionary as its root, so a missing flag means
  // unlocked and not unreadable.
  if (!lookup(song, "locked", locked)) return false;
  // One reference is followed and no more: should it lead to another reference, the switch below
  // falls to its default and answers false. That also rules out going round in a circle.
  if (locked.kind == Kind::Uid &&
      (locked.uid >= objects.count || !member(objects, size_t(locked.uid), locked)))
    return false;  // a boxed number, as the reader accepts
  // As the song reads it: a number, else unlocked.
  switch (locked.kind) {
    case Kind::Bool: return locked.boolValue;
    case Kind::Integer: return locked.intValue != 0;
    case Kind::Real: return locked.realValue != 0;
    default: return false;
  }
}

std::shared_ptr<MSong> MSongManager::readsong(const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!tarvo::BoundedFile::readAll(path, kMaxSongFileBytes, bytes, &why)) {
    // A failure without a reason of its own still gets words, so the caller's log line is not left
    // blank.
    if (error) *error = why.empty() ? "cannot read the file" : why;
    return nullptr;
  }
  return songfromdata(bytes, error);
}

// Opens a song by file name: wait for writes, read, apply, then decide whether it may be written
// back. A song that cannot be read returns before the stage, the current names or the save marks
// change, so the open song goes on. True can still mean a song that opened locked or with parts
// left out.
bool MSongManager::song_load(MStage& stage, const std::string& filename) {
  waitforwrites();
  const std::string path =
      filename == kHomeStage ? tarvo::AppPaths::bundlePath(kHomeStage, "") : getFilePath(filename);
  // Taken before reading: a change made while it is read shows at the next save.
  const std::optional<tarvo::FileIdentity> opened = tarvo::FileIdentity::at(path);
  std::string error;
  auto song = readsong(path, &error);
  if (!song) {
    TNOTICE("Could not open the song %s: %s", filename.c_str(), error.c_str());
    post(StageNotifications::kSongLoadFailed, Value(filename));
    return false;
  }
  // From now on the writer knows which file this song came from. If another one stands there at
  // the next save, the result comes back as `replaced` and saveasnew takes over. The home stage
  // comes from the bundle and is not written, so it needs no such record.
  if (filename != kHomeStage) writer().expect(path, opened);
  issaveneeded_ = ischanged_ = false;
  // Set before the song is applied, because the inner song_load compares this name with the home
  // stage's when it shifts the view.
  currentsongfilename_ = filename;
  currentsongname_ = song->name;
  // Adds what reading left out (sampler slots, custom scales) to what rebuilding left out
  // (objects, ropes). One unreadable slot and two objects that cannot be built make 3. The song is
  // not used again after this, so its records may be let go as they are built.
  const size_t unread = song->unread + song_load(stage, song, false, true);
  // Locked by its file's flag or by the list of locks, as its tile shows it.
  if (filename != kHomeStage && songsislocked(filename)) stage.locked = true;
  // Looked up afresh at each opening, so a protection lifted since the last time is forgotten
  // here.
  const bool protectedfile = filename != kHomeStage && writeprotectedfile(path);
  if (protectedfile)
    protected_.insert(filename);
  else
    protected_.erase(filename);
  // The home stage leaves here whatever its count, since it is not written back. For other songs,
  // erasing the entry makes writable() accept a file that now opens whole.
  if ((unread == 0 && !protectedfile) || filename == kHomeStage) {
    unread_.erase(filename);
    return true;
  }
  // The stage's own flag shows the lock; what keeps the file from being written is writable(),
  // through the entries in protected_ and unread_.
  stage.locked = true;
  if (unread == 0) {
    // The user's own protection of the file: it stays as it is.
    TLOG("song %s is write-protected: locked", filename.c_str());
    unread_.erase(filename);
    post(StageNotifications::kSongWriteProtected, Value(filename));
    return true;
  }
  // Written back it would lose what could not be read: it stays as it is.
  TLOG("song %s opened with %zu parts left out: locked", filename.c_str(), unread);
  // While this entry stands, writable() refuses the song and song_setlocked will not rewrite its
  // file. Opening the song whole or deleting it removes the entry.
  unread_[filename] = unread;
  Value note = Value::dictionary();
  note.set("filename", Value(filename));
  note.set("unread", Value(static_cast<int64_t>(unread)));
  post(StageNotifications::kSongLoadIncomplete, std::move(note));
  return true;
}

// Puts a song on a stage and returns how many objects and ropes were left out. Loading, undo and
// movie scenes share it. `isundo` leaves kits, scales, background and sampler as they are; a
// `recording` song leaves those, the mixer, timeline and Session alone. `letgo` gives up the
// song's object records along the way, so such a song cannot be applied a second time.
size_t MSongManager::song_load(MStage& stage, const std::shared_ptr<MSong>& song, bool isundo, bool letgo) {
  if (!song) return 0;
  const bool recording = song->recording;
  if (!recording) stage.resetvalues();
  stage.locked = song->locked;
  stage.physic_speed_ratio = song->speed_ratio;
  stage.physic_gravity_ratio = song->gravity_ratio;
  stage.physic_transform_ratio = song->transform_ratio;
  // The chosen tools go back to their defaults here, and the eraser does below. song_recall saves
  // them beforehand and puts them back, so that an undo does not change the user's tool.
  stage.physic_shape_type = 0;
  stage.physic_source_shape_type = 0;
  stage.physic_gravity_update();
  // The LFOs going away leave the speed, gravity and tempo as this song sets them.
  forgetlfostartvalues(stage);
  stage.removeallobjects();
  stage.eraser = false;
  // Counting starts over for the rebuild. The stored IDs are put back one by one, and currentID is
  // moved past the highest of them further down.
  stage.currentID = 0;
  stage.physic_view_anchorpoint = song->stageviewanchorpoint;
  stage.physic_view_center = song->stageviewcenter;
  stage.zoom_ratio = song->zoom_ratio;
  stage.magnetism = song->magnetism;
  stage.scaletimescale = song->scaletimescale;
  stage.currentskin = song->currentskin;
  // A scene taken for a recording leaves the timeline running as it is; any other song starts with
  // an empty one.
  if (!recording) {
    stage.timeline().settimelinframes({}, {});
    stage.timeline().start();
  }
  // Comes after the anchor point, view centre and zoom ratio have been set, so that it works from
  // the song's values.
  stage.zoomupdate();

  SongShellServices& sh = shell();
  if (isundo) {
    if (MStage::tutorial().active()) {
      const int step = sh.tutorialstep();
      // In the tutorial's first steps (step 0, and step 1 up to substep 3) an undo keeps the grid
      // hidden. In its later steps the grid is not touched here at all.
      if (step == 0 || (step == 1 && sh.tutorialsubstep() <= 3)) {
        if (MStage* current = sh.currentstage()) current->gridsethidden(true);
      }
    } else {
      stage.updategrid();
    }
  } else {
    // Kits and scales belong to managers shared by all stages, so a stage in mode 0 alone sets
    // them. A stage in mode 2, such as the one made for a missing picture, takes the set index for
    // its background and leaves the sound in use as it is.
    if (stage.mode == 0 && !recording) {
      MKitManager& km = MKitManager::instance();
      km.setSetkitindex(song->setkitindex);
      km.setCirclekitindex(song->circlekitindex);
      km.setSquarekitindex(song->squarekitindex);
      km.setTrianglekitindex(song->trianglekitindex);
      km.setRectanglekitindex(song->rectanglekitindex);
      km.loadcurrentkits();
      MScaleManager& sm = MScaleManager::instance();
      // A song without a default scale gets the same one a new song starts with.
      sm.setdefaultscale(song->defaultscale ? song->defaultscale : std::make_shared<MScale>(0, 0));
      if (song->customscales) {
        sm.setcustomscales(song->customscales);
      } else {
        sm.initcustomscales();
        // The song is given the list just made, so applying it again finds custom scales and takes
        // the other branch.
        song->customscales = sm.customscales();
      }
    } else if (stage.mode == 0 && MKitManager::instance().kitsunloaded()) {
      // A scene alone names no kits: it plays with the ones in use, loaded again
      // when going home let them go.
      MKitManager::instance().loadcurrentkits();
    } else if (stage.mode == 2 && !recording) {
      stage.backgroundset = song->setkitindex;  // the set in use stays as it is
    }
    stage.updatebackground();
    // A song whose file had no slots leaves the sampler's present contents in place.
    if (song->samples && !recording) stage.sampler().update(*song->samples);
    // finishsave stores a value under the song's file name after the first good save. A song
    // without that value gets its view moved by 335, the home stage by -33, and a song saved here
    // keeps its centre as stored.
    if (MStage::shell().isiPhoneX()) {
      if (currentsongfilename_ == kHomeStage)
        stage.physic_view_center.x -= 33;
      else if (tarvo::UserDefaults::standard().objectForKey(currentsongfilename_).isNull())
        stage.physic_view_center.x += 335;
    }
  }
  if (!recording) {
    // Each set of knobs is copied into an object of its own, so turning a knob on the stage does
    // not change the song. Without stored settings the mixer stays as it is.
    if (song->mixersettings) {
      std::vector<std::shared_ptr<MStage::Knobs>> knobs;
      for (const auto& k : *song->mixersettings) knobs.push_back(std::make_shared<MStage::Knobs>(k));
      stage.mixersettings_update(knobs);
    }
    // Two sends with four cells each, all made anew for this stage. A song whose file had no
    // matrix gets true in all eight.
    MStageFxTracks::Matrix m(2);
    for (int send = 0; send < 2; ++send)
      for (int f = 0; f < 4; ++f)
        m[send].push_back(
            std::make_shared<MStageFxTrack>(song->fxtracks ? song->fxtracks->getfxtrack(send, f) : true, f));
    stage.fxtracks().updatefxtracks(m);
  }

  const size_t objectcount = song->mobjects.size();
  // With 10 records of which 8 still stand on the stage, 2 are left out. Letting records go
  // empties them but keeps the list's length, so the sum holds either way.
  size_t leftout = objectcount - rebuildobjects(*song, stage, letgo).size();
  // Links to other objects, by ID, once every object exists; each LFO then steps once.
  int highest = -1;
  // The size is read again on each round and the object is held by a pointer of its own, so the
  // walk stays valid even if a step changes the stage's list.
  for (size_t i = 0; i < stage.objects().size(); ++i) {
    const std::shared_ptr<MObject> o = stage.objects()[i];
    if (auto* lfo = dynamic_cast<MObjectLfo*>(o.get())) {
      // The link comes back first, so that the LFO's first step already works on the object it is
      // attached to.
      lfo->relinkattachedobject();
      lfo->step();
    } else if (auto* sw = dynamic_cast<MObjectSwitcher*>(o.get())) {
      sw->relinkattachedobject();
    }
    highest = std::max(highest, o->ID);
  }
  // With IDs 3, 7 and 5 the next new object gets 8, so no later one shares an ID that a link
  // refers to. On an empty stage highest is still -1 and currentID is left alone.
  if (highest >= 0) stage.currentID = highest + 1;
  // Chipmunk does not refresh the bounds of static shapes while stepping, and the rebuild has
  // placed bodies after their shapes were made. Without this, collisions would be looked for at
  // the old places.
  if (!recording) cpSpaceReindexStatic(stage.space());
  // Ropes come after the objects, because a rope finds its two ends by where the bodies stand, and
  // before the simulation moves anything.
  leftout += song->mjoints.size() - rebuildjoints(*song, stage).size();
  if (stage.physic_planetexists) stage.physic_planet_updateobjects();
  stage.physic_gravity_update();
  // The stage being filled need not be the one on screen, so both are brought up to date.
  if (MStage* current = sh.currentstage()) current->mixermuteupdatobjects();
  stage.mixermuteupdatobjects();
  if (!isundo && !recording) {
    stage.updategrid();
    stage.gridsethidden(false);
  }

  if (stage.mode == 0 && !recording) {
    // The snapshot hands out a fresh Session each time it holds frozen bytes, so edits made after
    // an undo do not reach the stored step and it can be recalled again. A song without a Session
    // gets an empty one.
    std::shared_ptr<Session> session = song->takesession();
    if (!session) session = std::make_shared<Session>("session");
    currentSession_ = session;
    SessionManager::instance().setCurrentSession(session);
    AudioEngine& engine = AudioEngine::instance();
    engine.setCurrentSession(session);
    Sequencer::instance().updateWithSession();
    // The one place where undo and loading differ in the audio part; the exchange of the Session
    // itself is the same for both.
    if (isundo)
      engine.updateWithSessionFromUndo();
    else
      engine.updateWithSession();
    EffectController::instance().updateWithSession();
    post(EngineNotifications::kUpdateMaxSteps);
    post(EngineNotifications::kUpdateCurrentPattern);
  }
  return leftout;
}

// Applies an undo step. Loading resets the chosen shapes and the eraser, so they are kept aside
// and restored, and the touches are let go first because the objects they may hold are about to be
// removed.
void MSongManager::song_recall(MStage& stage, const std::shared_ptr<MSong>& song) {
  if (!song) return;
  const int shapetype = stage.physic_shape_type, sourceshapetype = stage.physic_source_shape_type;
  const bool eraser = stage.eraser;
  // Posted while the selected object still exists; after the load the selection could no longer be
  // asked for.
  if (stage.getselectionobject()) post(StageNotifications::kStagetoolsShapeHide);
  stage.touches().resettouches();
  song_load(stage, song, true);
  stage.physic_shape_type = shapetype;
  stage.physic_source_shape_type = sourceshapetype;
  stage.eraser = eraser;
  stage.physic_loop_updaterender();
}

// ---------------------------------------------------------------------------
// Rebuilders

// Objects and ropes past the limit are left out, like those that cannot be rebuilt.
std::vector<size_t> MSongManager::rebuildobjects(const MSong& song, MStage& stage, bool letgo) {
  // Records beyond the limit are not even tried. They count as left out because the caller
  // compares the result's size with that of the full list.
  const size_t count = std::min(song.mobjects.size(), MStage::kMaxObjects);
  // Weak pointers, so this list does not keep alive a ball that the stage drops while later ones
  // are added.
  std::vector<std::pair<size_t, std::weak_ptr<MObject>>> built;
  {
    // Static shapes are indexed once, after the last object, not once per object.
    MStage::StaticBatch batch(stage);
    for (size_t i = 0; i < count; ++i) {
      if (auto o = dict2object(song.mobjects[i], stage)) built.emplace_back(i, o);
      // The record is replaced by an empty value, not erased, so the indexes of the others and the
      // list's length stay right. It frees memory as the objects take shape, and works on a const
      // song because the list is mutable.
      if (letgo) song.mobjects[i] = Value();
    }
  }
  // Balls past the stage's ball count were dropped as they came, oldest first.
  std::unordered_set<const MObject*> standing;
  for (const auto& o : stage.objects()) standing.insert(o.get());
  std::vector<size_t> kept;
  // An object counts when it is still alive and still in the stage's list; something else may hold
  // a dropped one for a while. The indexes come out rising and without repeats, as pick() needs
  // them.
  for (const auto& [i, weak] : built) {
    const std::shared_ptr<MObject> o = weak.lock();
    if (o && standing.count(o.get())) kept.push_back(i);
  }
  return kept;
}

std::vector<size_t> MSongManager::rebuildjoints(const MSong& song, MStage& stage) {
  std::vector<size_t> kept;
  if (song.mjoints.empty()) return kept;
  // The places of all bodies are gathered once, so that each rope looks up its two ends instead of
  // walking every shape twice.
  const BodyPositions bodies = bodypositions(stage);
  const size_t count = std::min(song.mjoints.size(), MStage::kMaxJoints);
  for (size_t i = 0; i < count; ++i)
    if (dict2joint(song.mjoints[i], stage, &bodies)) kept.push_back(i);
  return kept;
}

// Rebuilds one object: check the record, make the kind it names, place its body, copy the common
// state, add it to the stage. A bad record, a failed make or a stage that refuses the object gives
// nullptr, which callers count as left out. The timeline rebuilds through here as well.
std::shared_ptr<MObject> MSongManager::dict2object(const Value& dict, MStage& stage) {
  std::string why;
  auto rec = MObjectRecord::read(dict, &why);
  if (!rec) {
    TLOG("song object skipped: %s", why.c_str());
    return nullptr;
  }
  // The makers take y measured from the other end of the world than the record does. With a world
  // 1000 high, a stored y of 300 becomes 700. The exact stored position is set on the body further
  // down.
  const cpVect center = cpv(rec->pos.x, MStage::kWorldHeight - rec->pos.y);
  std::shared_ptr<MObject> o;
  using SourceKeys = ObjectKindTable::SourceKeys;
  using LfoKeys = ObjectKindTable::LfoKeys;
  using SwitcherKeys = ObjectKindTable::SwitcherKeys;
  using LineKeys = ObjectKindTable::LineKeys;
  switch (rec->kind()) {
    case ObjectKind::Circle:
    case ObjectKind::Square:
    case ObjectKind::Triangle:
    case ObjectKind::Rectangle:
      o = MObjectBasic::make(&stage, rec->shape_type, rec->type, center, rec->transform_ratio);
      if (o) {
        o->fromsource = rec->fromsource;
        o->fromsourceID = rec->fromsourceID;
        o->collcountbeforedie = rec->collcountbeforedie;
      }
      break;
    case ObjectKind::Line:
      // A line is defined by its two end points, so the flipped centre is not used to make it.
      o = MObjectLine::make(&stage, cpv(rec->value(LineKeys::fromx), rec->value(LineKeys::fromy)),
                            cpv(rec->value(LineKeys::tox), rec->value(LineKeys::toy)), rec->type);
      break;
    case ObjectKind::Source: {
      auto src =
          MObjectSource::make(&stage, rec->type, rec->integer(SourceKeys::sourceshapetype), center,
                              rec->transform_ratio, rec->integer(SourceKeys::sourcecollcountbeforedie));
      if (src) {
        src->setTrackindex(rec->integer(SourceKeys::trackindex));
        src->setImpulseangle(rec->real(SourceKeys::impulseangle));
        src->setImpulseratio(rec->real(SourceKeys::impulseratio));
        // Angle and ratio are separate settings; the impulse is worked out from them, so this has
        // to follow both.
        src->updateimpulse();
      }
      o = src;
      break;
    }
    case ObjectKind::Planet:
      o = MObjectPlanet::make(&stage, rec->shape_type, rec->type, center, rec->transform_ratio);
      if (o) stage.physic_planets_add(o);
      break;
    case ObjectKind::BlackHole:
      o = MObjectBlackHole::make(&stage, rec->shape_type, rec->type, center, rec->transform_ratio);
      break;
    case ObjectKind::Bumper:
      o = MObjectBumper::make(&stage, rec->shape_type, rec->type, center, rec->transform_ratio);
      break;
    case ObjectKind::FxPad:
      o = MObjectFx::make(&stage, rec->type, center, rec->transform_ratio,
                          rec->integer(ObjectKindTable::FxPadKeys::effectindex));
      break;
    case ObjectKind::Car: o = MObjectCar::make(&stage, rec->type, center, rec->transform_ratio); break;
    case ObjectKind::Cross:
      o = MObjectCross::make(&stage, rec->shape_type, rec->type, center, rec->transform_ratio);
      break;
    case ObjectKind::Wheel:
      o = MObjectWheel::make(&stage, rec->shape_type, rec->type, center, rec->transform_ratio);
      break;
    case ObjectKind::Scale:
      o = MObjectScale::make(&stage, rec->shape_type, rec->type, center, rec->transform_ratio);
      break;
    case ObjectKind::Lfo: {
      auto lfo = MObjectLfo::make(&stage, rec->type, center, rec->transform_ratio,
                                  rec->integer(LfoKeys::lfotype), rec->integer(LfoKeys::lfoparam));
      if (lfo) {
        lfo->lfofrequency = rec->real(LfoKeys::lfofrequency);
        lfo->lfomin = rec->real(LfoKeys::lfomin);
        lfo->lfomax = rec->real(LfoKeys::lfomax);
        // Missing, it stays the value its parameter has now (taken as it was built).
        if (auto start = rec->given(LfoKeys::currentparaminitvalue))
          lfo->setparaminitvalue(static_cast<float>(*start));
        lfo->direction = rec->real(LfoKeys::direction);
        lfo->curvevalue = rec->real(LfoKeys::curvevalue);
        lfo->sineparam = rec->real(LfoKeys::sineparam);
        lfo->squareparam = rec->real(LfoKeys::squareparam);
        // Just the number is kept here, because the object it names may not be built yet.
        // song_load turns it into a link once all objects exist. A record without the key leaves
        // the field at its initial value.
        if (rec->has(LfoKeys::attachedobjectID))
          lfo->attachedobjectID = rec->integer(LfoKeys::attachedobjectID);
      }
      o = lfo;
      break;
    }
    case ObjectKind::Switcher: {
      // Its state, threshold and link are read back too, so that a song keeps
      // what its switchers had switched.
      auto sw = MObjectSwitcher::make(&stage, rec->type, center, rec->transform_ratio);
      if (sw) {
        sw->on = rec->boolean(SwitcherKeys::on);
        sw->collthreshold = rec->integer(SwitcherKeys::collthreshold);
        // Resolved like the LFO's link, in song_load after the last object.
        if (rec->has(SwitcherKeys::attachedobjectID))
          sw->attachedobjectID = rec->integer(SwitcherKeys::attachedobjectID);
      }
      o = sw;
      break;
    }
  }
  if (o && ObjectKindTable::of(rec->kind()).spins) o->updateangvel(rec->angvel);
  // An object without a body is of no use to the steps below, which all work on the body, so it
  // counts as a failure too.
  if (!o || !o->body) {
    TLOG("song object of kind %d could not be built", rec->shape_type);
    return nullptr;
  }
  cpSpace* space = stage.space();
  // The stored position goes in unflipped and exact, replacing whatever the maker computed.
  // dict2joint finds a rope's ends by comparing positions for equality, so even a small difference
  // would lose the rope.
  cpBodySetPosition(o->body, rec->pos);
  cpBodySetAngle(o->body, rec->angle);
  // Chipmunk moves a kinematic body by whatever velocity it has, so a stored velocity given to one
  // would set it drifting.
  if (cpBodyGetType(o->body) == CP_BODY_TYPE_DYNAMIC) {
    cpBodySetVelocity(o->body, rec->vel);
    cpBodySetAngularVelocity(o->body, rec->angleVel);
  }
  // Chipmunk forbids reindexing while the space is locked, as it is during a step, and a body
  // outside the space has nothing to reindex there.
  if (cpSpaceContainsBody(space, o->body) && !cpSpaceIsLocked(space))
    cpSpaceReindexShapesForBody(space, o->body);
  o->angvel = rec->angvel;
  o->autopath_state = rec->autopath_state;
  o->autopath_index = rec->autopath_index;
  o->autopath_setpoints(rec->autopath_points);
  o->autopath_setboxedpoints(dict["autopath_points"]);
  o->volume = rec->volume;
  o->pitch = rec->pitch;
  o->length = rec->length;
  o->pan = rec->pan;
  o->muted = rec->muted;
  o->active = rec->active;
  o->rendered = false;
  // Has to follow the new position and angle, since those were set on the body directly, without
  // the car taking part.
  if (auto* car = dynamic_cast<MObjectCar*>(o.get())) car->bodyposupdate();
  if (!stage.objectsadd(o)) return nullptr;
  // Set after adding, so the stored ID is the one that stands. LFOs and switchers refer to other
  // objects by this number. A negative ID in the record leaves the object's own in place.
  if (rec->ID >= 0) o->ID = rec->ID;
  return o;
}

// Maps each exact position to a body, for looking up rope ends. It gives the same answer as
// bodyatpos: of several bodies at one spot the first in the stage's list of shapes wins, and a
// body with several shapes is entered once. It is valid as long as nothing moves.
MSongManager::BodyPositions MSongManager::bodypositions(MStage& stage) {
  BodyPositions out;
  for (cpShape* s : stage.physic_get_shapes()) {
    if (!cpShapeGetUserData(s)) continue;  // the stage bounds
    cpBody* b = cpShapeGetBody(s);
    const cpVect q = cpBodyGetPosition(b);
    out.emplace(std::make_pair(q.x, q.y), b);  // the first in space order stays
  }
  return out;
}

cpBody* MSongManager::bodyatpos(cpVect p, MStage& stage) {
  for (cpShape* s : stage.physic_get_shapes()) {
    if (!cpShapeGetUserData(s)) continue;  // the stage bounds
    cpBody* b = cpShapeGetBody(s);
    const cpVect q = cpBodyGetPosition(b);
    // Exact equality on purpose: a rope names its body by the stored coordinates, and a tolerance
    // could pick a neighbour.
    if (q.x == p.x && q.y == p.y) return b;
  }
  return nullptr;
}

// Rebuilds one rope. Its record has no object IDs: it names its ends by the positions of the two
// bodies. With `bodies` the ends come from that table, without it from a walk over the shapes. One
// bad number or one missing end drops the whole rope.
std::shared_ptr<MJoint> MSongManager::dict2joint(const Value& dict, MStage& stage,
                                                 const BodyPositions* bodies) {
  if (!dict.isDictionary()) {
    TLOG("song rope skipped: not a dictionary");
    return nullptr;
  }
  auto coordinate = [&dict](const char* key) -> std::optional<double> {
    const Value& v = dict[key];
    // The finite test has to be there besides the range test, because a comparison with NaN is
    // false and would let it through.
    if (!v.isNumber() || !std::isfinite(v.asReal()) || std::fabs(v.asReal()) > MObjectRecord::kMaxCoordinate)
      return std::nullopt;
    return v.asReal();
  };
  // The order matters: places 0 to 3 are the positions of the two bodies, 4 to 7 the two anchor
  // points, and the code below picks them out by number. The spelling of the keys is that of the
  // stored data.
  const char* keys[8] = {"bodyA.pos.x", "bodyA.pos.y", "bodyB.pos.x", "bodyB.pos.y",
                         "anchr1.x",    "anchr1.y",    "anchr2.x",    "anchr2.y"};
  double v[8];
  for (int i = 0; i < 8; ++i) {
    auto c = coordinate(keys[i]);
    if (!c) {
      TLOG("song rope skipped: %s missing or out of range", keys[i]);
      return nullptr;
    }
    v[i] = *c;
  }
  const Value& kind = dict["shape_type"];
  // Exactly 1 selects the second shape; a missing key, another kind of value or any other number
  // gives 0.
  const int shape_type = kind.isNumber() && kind.asReal() == 1 ? 1 : 0;
  auto at = [&](double x, double y) -> cpBody* {
    // Rounded to float before the exact comparison, so that a stored value matches a body whose
    // coordinates are float values. 0.1 read as a double would not equal the float nearest to it,
    // but after this step it does.
    const cpVect p = cpv(static_cast<float>(x), static_cast<float>(y));
    if (!bodies) return bodyatpos(p, stage);
    auto it = bodies->find(std::make_pair(p.x, p.y));
    return it == bodies->end() ? nullptr : it->second;
  };
  cpBody* a = at(v[0], v[1]);
  cpBody* b = at(v[2], v[3]);
  if (!a || !b) {
    TLOG("song rope skipped: no object at its ends");
    return nullptr;
  }
  auto j = MJoint::make(&stage, shape_type, a, b, cpv(v[4], v[5]), cpv(v[6], v[7]));
  // A rope the stage does not accept is reported as nullptr, so it counts as left out like one
  // that could not be read.
  return stage.jointsadd(j) ? j : nullptr;
}

// ---------------------------------------------------------------------------
// Saving

std::shared_ptr<MSong> MSongManager::songforsave(MStage& stage) const {
  // Holds the live Session and not a frozen copy, so it has to be written before that Session
  // changes. song_save takes a SongSnapshot instead, because its write goes on after it returns.
  auto song =
      std::make_shared<MSong>(stage, currentsongname_, SessionManager::instance().currentSession(), false);
  song->addstagecontents(stage);
  song->updatesamples(stage.sampler().samples());
  return song;
}

// True means the snapshot was handed to the writer, not that it is on disk. The outcome comes
// later in finishsave, which posts it and marks the song again if the write failed. A song without
// a file gets its name here first.
bool MSongManager::song_save(MStage* stage) {
  if (!stage) return false;
  if (currentsongfilename_.empty()) setnewcurrentsongfilename();
  const std::string name = currentsongfilename_;
  if (!writable(name)) {
    TLOG("song %s is locked or the home stage's: not written", name.c_str());
    return false;
  }
  auto snapshot = SongSnapshot::take(*stage, currentsongname_, SessionManager::instance().currentSession());
  tarvo::AppPaths::makeFolders(songsfolder());
  writer().write(std::move(snapshot), name, getFilePath(name));
  return true;
}

SongWriter& MSongManager::writer() {
  // Made at the first need. The callback captures this manager, which is why the destructor ends
  // the writer before anything else.
  if (!writer_)
    writer_ = std::make_unique<SongWriter>([this](const SongWriter::Result& r) { finishsave(r); });
  return *writer_;
}

// Takes one of three outcomes: the file in place was not the one expected, so the stage goes to a
// new file; the write succeeded; or it failed and will be tried again.
void MSongManager::finishsave(const SongWriter::Result& r) {
  if (r.replaced) {
    saveasnew(r);
    return;
  }
  if (r.ok) {
    // Written once per song: the settings file is not rewritten on every save.
    tarvo::UserDefaults& defaults = tarvo::UserDefaults::standard();
    const Value written = defaults.objectForKey(r.name);
    // Any stored value other than a plain true is replaced. song_load takes the presence of this
    // key to mean that the song was saved here.
    if (written.type() != Value::Type::Bool || !written.asBool()) {
      defaults.setBool(r.name, true);
      defaults.synchronize();
    }
    post(StageNotifications::kSongSaved, Value(r.name));
  } else {
    TNOTICE("Could not save the song %s: %s", r.name.c_str(), r.error.c_str());
    // The system's own words come last ("cannot write <file>: No space left on device").
    const size_t colon = r.error.rfind(": ");
    // Two places past the last colon skip the colon and the space, so the example above leaves "No
    // space left on device". A message without a colon is kept whole.
    lastsavefailure_ = colon == std::string::npos ? r.error : r.error.substr(colon + 2);
    issaveneeded_ = true;  // the next autosave tries again
    post(StageNotifications::kSongSaveFailed, Value(r.name));
  }
}

// Leaves the file that appeared in the song's place untouched and writes the same snapshot under a
// free name. The stage is not read again, so the new file holds what the refused save would have
// held.
void MSongManager::saveasnew(const SongWriter::Result& r) {
  const std::string fresh = freshfilename();
  TNOTICE("The song %s was not written over: %s. The stage is saved as the new song %s.", r.name.c_str(),
          r.error.c_str(), fresh.c_str());
  // The open stage goes on as the new song; a save of an earlier song only gets a file of its own.
  if (r.name == currentsongfilename_) currentsongfilename_ = fresh;
  const std::string path = getFilePath(fresh);
  // No identity means that no file may be there. Should one turn up before the write, the result
  // is `replaced` again and another name is tried.
  writer().expect(path, std::nullopt);
  writer().write(r.snapshot, fresh, path);
  Value note = Value::dictionary();
  note.set("filename", Value(r.name));
  note.set("newfilename", Value(fresh));
  post(StageNotifications::kSongSavedAsNew, std::move(note));
}

void MSongManager::waitforwrites() {
  // Without a writer nothing has been saved yet, so there is nothing to wait for and none is made.
  if (writer_) writer_->wait();
}

bool MSongManager::saving() const {
  return writer_ && writer_->pending() > 0;
}

// After a fork the child has just the thread that called it. Destroying a writer that waits for
// work on another thread could hang there, so the writer is let go without being destroyed.
void MSongManager::abandonWriterAfterForkForTests() {
  (void)writer_.release();
}

// ---------------------------------------------------------------------------
// Autosave: one timer; each pass re-arms the next while the cycle runs.

void MSongManager::arm() {
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  // Cancelling first keeps it to one timer, however often autosave is started.
  if (timer_) loop.cancelTimer(timer_);
  // A snapshot taken and written shows nothing: an idle page stays idle.
  timer_ = loop.scheduleBackgroundTimer(kAutosaveInterval, false, [this] {
    // The timer fires once, so its number is used up; cleared before the pass so that arm() does
    // not try to cancel it.
    timer_ = 0;
    song_autosave();
  });
}

void MSongManager::song_autosave_start() {
  doautosave_ = true;
  arm();
}

void MSongManager::song_autosave() {
  // A pass that meets a write under way does nothing. issaveneeded_ stays as it is, so a later
  // pass picks up the changes.
  if (saving()) {
    TLOG("song_autosave saving == true");
  } else {
    songAutosaveBlock();
  }
  // Checked at the end of the pass, so a stop made during it holds, and a direct call does not
  // start a cycle of its own.
  if (doautosave_) arm();
}

void MSongManager::songAutosaveBlock() {
  if (!issaveneeded_) return;
  MStage* stage = shell().currentstage();
  if (!stage) return;
  // An empty name is not checked, because such a song gets its file in song_save.
  if (!currentsongfilename_.empty() && !writable(currentsongfilename_)) {
    issaveneeded_ = false;  // a locked song is never written
    return;
  }
  // Cleared before the write ends: an edit meanwhile marks it again, and a
  // failed write marks it again too.
  if (song_save(stage)) issaveneeded_ = false;
}

// Ends the cycle but not a write already handed over; waitforwrites is there for that.
void MSongManager::song_autosave_stop() {
  doautosave_ = false;
  if (timer_) tarvo::RunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}

// ---------------------------------------------------------------------------
// Screenshot

std::string MSongManager::screenshotsfolder() {
  return tarvo::AppPaths::documents() + "/.data/screenshot";
}

std::string MSongManager::screenshotpath(const std::string& filename) {
  return screenshotsfolder() + "/" + filename + "@2x.jpg";
}

// With `cleanstage` the stage is released on every way out, also when no picture is made, so a
// caller that asks for it need not look at the result.
bool MSongManager::song_screenshot(MStage& stage, const std::string& filename, bool cleanstage) {
  // A locked song's picture stays the picture of the song as stored.
  if (screenshotmaking_ || !writable(filename)) {
    if (cleanstage) stage.releaseprepare();
    return false;
  }
  return writescreenshot(stage, filename, cleanstage);
}

bool MSongManager::song_screenshotifmissing(const std::string& filename) {
  // Either form counts as a picture: the plain name at scale 1 or the one marked "@2x".
  const std::string shots = screenshotsfolder() + "/" + filename;
  if (filename == kHomeStage || screenshotmaking_ || exists(shots + ".jpg") || exists(shots + "@2x.jpg"))
    return false;
  const std::string path = getFilePath(filename);
  const std::optional<tarvo::FileIdentity> file = tarvo::FileIdentity::at(path);
  const auto known = nopicture_.find(filename);
  // A file that gave no picture before is not read again while it is the same file. Once it has
  // been replaced its identity differs, and it gets another try.
  if (file && known != nopicture_.end() && known->second == *file) return false;
  // Every failure after this point goes through here, so it is remembered against the identity
  // taken before reading. A file without an identity is not remembered and will be tried again.
  const auto nopicture = [&] {
    if (file) nopicture_[filename] = *file;
    return false;
  };
  auto song = readsong(path);
  if (!song) return nopicture();
  // As a movie frame is drawn: on a stage of its own that plays nothing. A
  // song with parts left out gets none: it is kept as it is, picture and all.
  MStage stage(2);
  if (song->unread + song_load(stage, song) > 0) {
    stage.releaseprepare();
    TLOG("song %s gets no picture: it does not open whole", filename.c_str());
    return nopicture();
  }
  stage.physic_loop_updaterender();
  // Calls the writing step directly, past the lock check in song_screenshot: a locked song without
  // a picture may get its first one.
  return writescreenshot(stage, filename, true);
}

bool MSongManager::writescreenshot(MStage& stage, const std::string& filename, bool cleanstage) {
  screenshotmaking_ = true;
  stage.gridsethidden(true);
  // At least at scale 2, whatever the window's: the tile stays sharp on any window.
  const double screen =
      shell().screenscale() > 0 && std::isfinite(shell().screenscale()) ? shell().screenscale() : 1;
  // With a screen scale of 1 the picture is made at 2, which gives 940 by 706 pixels for the 470
  // by 353 tile. A missing or unusable screen scale counts as 1.
  const double s = std::max(kScreenshotMinScale, screen);
  const double height = shell().screenheight() > 0 ? shell().screenheight() : 768;
  auto shot =
      tarvo::Image::blank(static_cast<int>(std::lround(470 * s)), static_cast<int>(std::lround(353 * s)), s);
  // Fits the height of the screen into the tile's 353 points. A height of 768 gives about 0.46.
  const double k = static_cast<float>(353.0 / height);
  // From stage units to pixels of the picture. At scale 2 and a screen ratio of 1, the 0.46
  // becomes about 0.92, and the crop's offset of -63 units is then about -58 pixels.
  const double K = k * s * shell().screenratio();
  const bool wide = MStage::shell().plateform() == 1 && MStage::shell().isiPhoneX();
  // The tile shows the song, not what was selected on it. The crop reaches
  // past the stage's right edge: the backdrop carries on over that strip.
  StagePictureCrop::draw(stage, *shot, K, K * (wide ? -398 : -63));
  // The picture is drawn by now, so the stage can go before the slower work of compressing and
  // writing.
  if (cleanstage) stage.releaseprepare();

  const std::string path = screenshotpath(filename);
  const std::filesystem::path p(path);
  tarvo::AppPaths::makeFolders(p.parent_path().string());
  // Written beside the destination under a hidden name that carries the
  // app's mark (one name a picture, so a write killed midway leaves one file
  // the next write takes over), then renamed over it.
  const std::string temp =
      (p.parent_path() / ("." + p.filename().string() + tarvo::OwnEntries::kTemporaryMark + "picture"))
          .string();
  // The rename happens only after the whole picture has been written. It replaces the old one in a
  // single step, so a reader finds either the old picture or the new one.
  bool ok = shot->writeJPEG(temp, 90) && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    TLOG("Error writing screenshot %s", path.c_str());
    tarvo::OwnEntries::remove(temp);
  } else {
    // A picture an older run left at scale 1 would be shown instead of this one there.
    removeFile(screenshotsfolder() + "/" + filename + ".jpg");
  }
  // Cleared before the post, so that a listener may ask for the next picture straight away. The
  // post goes out after a failed write as well; the return value tells the two apart.
  screenshotmaking_ = false;
  post(StageNotifications::kScreenshotCreated, Value(filename));
  return ok;
}

// ---------------------------------------------------------------------------
// Locks

void MSongManager::storelocks() {
  tarvo::UserDefaults& defaults = tarvo::UserDefaults::standard();
  defaults.setObject(StageSettingsKeys::kSongsLocked, songslocked_);
  defaults.synchronize();
}

// Unlocking stores false and keeps the entry, while songslockedremove takes the entry out.
// songsislocked answers false in both cases.
void MSongManager::songslockedupdate(const std::string& filename, bool locked) {
  songslocked_.set(filename, Value(locked));
  storelocks();
}

void MSongManager::songslockedremove(const std::string& filename) {
  songslocked_.mutableDictionary().erase(filename);
  storelocks();
}

bool MSongManager::songsislocked(const std::string& filename) const {
  return songslocked_.boolFor(filename, false);
}

// Counts are known for songs opened since the manager was made. 0 means the song opened whole or
// has not been opened yet.
size_t MSongManager::unreadparts(const std::string& filename) const {
  auto it = unread_.find(filename);
  return it == unread_.end() ? 0 : it->second;
}

// What the last opening found, without looking at the disk; writeprotectedfile asks the file
// itself.
bool MSongManager::writeprotected(const std::string& filename) const {
  return protected_.count(filename) > 0;
}

bool MSongManager::writeprotectedfile(const std::string& path) {
  struct stat st {};
  // A missing file or something other than a regular file is not write-protected, so a song that
  // has no file yet can be saved.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Both tests are needed. access() lets the superuser write a file that has no write bits, and
  // the bits alone miss a file of another user or on a read-only volume.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// The one gate for saving, autosaving and song_screenshot: not the home stage, not in the list of
// locks, opened without losses and not write-protected.
bool MSongManager::writable(const std::string& filename) const {
  return filename != kHomeStage && !songsislocked(filename) && unreadparts(filename) == 0 &&
         !writeprotected(filename);
}

// Changes the flag inside a stored file by reading the song, setting it and writing the song back.
// The list of locks is separate and is not changed here. False means the file was left as it was.
bool MSongManager::song_setlocked(const std::string& path, bool locked) {
  waitforwrites();  // never two writers of one file
  auto song = readstoredsong(path);
  if (!song) return false;
  // Reading alone does not show objects or ropes that fail to rebuild. If the song was opened and
  // lost some, unread_ knows, and that stops the rewrite as well.
  const bool opened = std::any_of(unread_.begin(), unread_.end(),
                                  [&path](const auto& u) { return getFilePath(u.first) == path; });
  if (song->unread > 0 || opened) {
    TLOG("song %s has parts that could not be read: not written", path.c_str());
    return false;
  }
  if (writeprotectedfile(path)) {
    TLOG("song %s is write-protected: not written", path.c_str());
    return false;
  }
  song->locked = locked;
  tarvo::FileIdentity written;
  if (!writestoredsong(path, *song, &written)) return false;
  if (writer_) writer_->expect(path, written);  // our own write: still the file we know
  return true;
}

// Copies a stored song by reading and writing it, so the copy holds just the parts that can be
// opened and does not start out locked for missing ones. The source file is not touched.
bool MSongManager::song_duplicate(const std::string& from, const std::string& to) {
  waitforwrites();
  auto song = readstoredsong(from);
  if (!song) return false;
  // Reading left out the slots and scales a load leaves out; the objects and
  // ropes that come back are known once rebuilt, here on a stage of its own.
  {
    MStage scratch(2);
    // Objects before ropes, as in song_load: a rope whose object was left out finds no body at its
    // end and is left out too.
    const std::vector<size_t> objects = rebuildobjects(*song, scratch);
    const std::vector<size_t> joints = rebuildjoints(*song, scratch);
    // The LFOs of the scratch stage must not put their start values back when they go, since a
    // parameter such as the tempo is shared with the song that is playing.
    forgetlfostartvalues(scratch);
    scratch.releaseprepare();
    // The lists are cut down after the rebuild, because the indexes refer to the full ones.
    song->mobjects = pick(std::move(song->mobjects), objects);
    song->mjoints = pick(std::move(song->mjoints), joints);
  }
  // A copy of a locked song can be edited at once.
  song->locked = false;
  return writestoredsong(to, *song);
}

// ---------------------------------------------------------------------------
// Names and paths

std::string MSongManager::getInstantDateFileName() const {
  return dateName(now_());
}

std::string MSongManager::freshfilename() const {
  // Two songs made in the same second get the next free second.
  std::time_t t = now_();
  std::string name = dateName(t);
  // Counts in seconds of time, not in digits, so the second after 59 gives the next minute. The
  // open song's name is tested as well, since it may have been given out before its file was
  // written. The number of tries is limited so that the search ends.
  for (int tries = 0; tries < 100000 && (exists(getFilePath(name)) || name == currentsongfilename_); ++tries)
    name = dateName(++t);
  return name;
}

// Gives the open song a file name and a title. A missing counter reads as 0, so the first title is
// "#1". The counter goes up with each new song and does not come down when one is deleted.
void MSongManager::setnewcurrentsongfilename() {
  currentsongfilename_ = freshfilename();
  writer().expect(getFilePath(currentsongfilename_), std::nullopt);  // a new file: none may be there
  tarvo::UserDefaults& defaults = tarvo::UserDefaults::standard();
  const int64_t n = defaults.objectForKey(StageSettingsKeys::kSongNumberInc).asInt(0);
  currentsongname_ = "#" + std::to_string(n + 1);
  defaults.setInteger(StageSettingsKeys::kSongNumberInc, n + 1);
  defaults.synchronize();
}

std::string MSongManager::songsfolder() {
  return tarvo::AppPaths::documents() + "/.data/tarvo";
}

std::string MSongManager::getFilePath(const std::string& filename) {
  return songsfolder() + "/" + filename;
}

// Reads the whole song for its name. An empty answer means either an unreadable file or a song
// without a name.
std::string MSongManager::songgetname(const std::string& filename) const {
  auto song = readsong(getFilePath(filename));
  return song ? song->name : std::string();
}

void MSongManager::song_delete() {
  // A write still under way would otherwise put the file back after it was removed.
  waitforwrites();
  if (currentsongfilename_.empty()) return;
  removeFile(getFilePath(currentsongfilename_));
  // What was known about the deleted file must not count against a later one with the same name.
  unread_.erase(currentsongfilename_);
  protected_.erase(currentsongfilename_);
  const std::string shots = screenshotsfolder() + "/" + currentsongfilename_;
  removeFile(shots + ".jpg");
  removeFile(shots + "@2x.jpg");
}

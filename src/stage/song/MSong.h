// MSong: one snapshot of a stage: its settings, the kit and scale choices, the
// mixer knobs and effect-send matrix, one dictionary per object and per rope,
// the ten sampler slots and the song's Session. It is the song file (a keyed
// archive whose root is an MSong), an undo step and a sampler slot.
//
// A snapshot keeps copies of its own: knob values, send cells and the Session
// frozen as its archived bytes, so later edits of the stage never reach it and
// every recall installs fresh copies. A song read from a file holds the
// Session's bytes too (checked to decode while reading).
//
// Reading clamps every stage setting into the range the interface can set and
// takes defaults for missing keys or keys of another kind; objects and ropes
// are kept as read and checked one by one when they are rebuilt
// (MSongManager). A sampler slot that cannot be read and custom scales past
// the limit are left out and counted in `unread`. Only a song whose own
// Session cannot be read, or an archive that is not a song, is refused. The
// "recording" form carries the physical scene only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"
#include "stage/world/MStageFxTracks.h"

class MStage;
class Session;

class MSong : public tarvo::Archivable {
 public:
  static constexpr const char* archiveClassName = "MSong";
  static constexpr int kSampleSlots = 10;
  static constexpr size_t kMaxCustomScales = 64;
  using Knobs = std::array<float, 5>;

  // Registers every class a song file names (safe to call more than once).
  static void registerForArchiving();

  MSong() = default;
  // The settings of `stage` (objects and ropes are added by the caller). Not
  // recording: `session` is kept as given (a song file's own Session), the
  // knobs and sends copied.
  MSong(MStage& stage, const std::string& name, std::shared_ptr<Session> session, bool recording);
  // A complete snapshot with copies of its own: settings, every object and
  // rope dictionary, knobs, sends and the Session frozen as bytes.
  static std::shared_ptr<MSong> snapshot(MStage& stage, const std::string& name,
                                         const std::shared_ptr<Session>& session);

  // While one is alive, songs written on its thread store `scale` (which may
  // be none) as the current default scale instead of asking the scale
  // manager: a song written off the main thread, with the scale that was
  // current when it was taken.
  class WrittenDefaultScale {
   public:
    explicit WrittenDefaultScale(std::shared_ptr<const MScale> scale);
    ~WrittenDefaultScale();
    WrittenDefaultScale(const WrittenDefaultScale&) = delete;
    WrittenDefaultScale& operator=(const WrittenDefaultScale&) = delete;

   private:
    std::shared_ptr<const MScale> scale_;
    const std::shared_ptr<const MScale>* previous_;
  };

  void addobject(tarvo::Value dict);
  void addjoint(tarvo::Value dict);
  // Appends the dictionary of every object (stage order) and every rope.
  void addstagecontents(const MStage& stage);
  // `samples` = the given slots: each -1 (empty) or an MSong.
  void updatesamples(const tarvo::Value::ArrayType& entries);

  // The Session to install: a fresh one decoded from the frozen bytes when
  // there are some, else the held Session; nullptr when the song has none.
  std::shared_ptr<Session> takesession() const;
  bool hassession() const { return session || !sessiondata.empty(); }

  std::string className() const override { return archiveClassName; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  // --- fields ---
  bool recording = false;
  MStage* stage = nullptr;  // memory only
  std::string name;
  std::shared_ptr<Session> session;  // a live Session (the current song's, when saving)
  // Or the Session frozen as its archive. Mutable, like the object lists and
  // the slots, only so that writing can lend them to the archiver without a copy.
  mutable std::vector<uint8_t> sessiondata;
  float speed_ratio = 0, gravity_ratio = 0, transform_ratio = 0, zoom_ratio = 0;
  int shape_type = 0;
  cpVect stageviewcenter = cpvzero, stageviewanchorpoint = cpvzero;
  bool magnetism = false;
  mutable tarvo::Value::ArrayType mobjects, mjoints;
  std::optional<std::vector<Knobs>> mixersettings;  // none: the file had none
  tarvo::Value::ArrayType timelineframes, timelineobjects;
  float scaletimescale = 0;
  int sequencerindex = 0;
  std::shared_ptr<MScale> defaultscale;
  std::shared_ptr<MScaleManager::ScaleList> customscales;  // none: the file had none
  bool locked = false;
  int setkitindex = 0, circlekitindex = 0, squarekitindex = 0, trianglekitindex = 0, rectanglekitindex = 0;
  int currentskin = 0;
  mutable std::optional<tarvo::Value::ArrayType> samples;
  std::shared_ptr<MStageFxTracks> fxtracks;  // none: the file had none
  // False for a song read inside another (a sampler slot) whose Session
  // could not be read: the slot is then treated as empty.
  bool usable = true;
  // What reading left out of the file: sampler slots that could not be
  // read, custom scales past the limit or of another kind.
  size_t unread = 0;
  // Written with its own default scale instead of the scale manager's
  // current one (rewriting a stored file's lock flag).
  bool keepdefaultscale = false;
};

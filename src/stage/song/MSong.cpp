// MSong: snapshot, keyed coding and the checks applied while reading.
//
// Numbers of the song are written as number objects (UIDs into "$objects"),
// "recording" inline as encodeBool does, points as "{x, y}" strings, the
// Session as the bytes of its own keyed archive.
#include "stage/song/MSong.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "audioengine/kits/MKitManager.h"
#include "audioengine/session/Session.h"
#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/ObjectKind.h"
#include "stage/song/MPointValue.h"
#include "stage/timeline/MTimeline.h"
#include "stage/world/MStage.h"

using tarvo::Value;

namespace {

// Songs read inside songs (sampler slots) are one level deep; their own
// "samples" are never read.
thread_local int gDecodeDepth = 0;
// Songs being written on this thread: the root is depth 1, its slots depth 2.
thread_local int gEncodeDepth = 0;
// Points to the scale of the innermost WrittenDefaultScale on this thread. Null means no such
// scope is active, which differs from a scope holding a null scale: encodeWithCoder asks
// MScaleManager only in the first case.
thread_local const std::shared_ptr<const MScale>* gWrittenDefaultScale = nullptr;

// The first four knobs run from 0 to 1; the fifth is a whole number from 0 to 3, kept as a float.
constexpr MSong::Knobs kDefaultKnobs = {0.7f, 0.5f, 1.0f, 0.5f, 0.0f};

float clampOr(float v, float lo, float hi, float def) {
  // std::clamp would let NaN through. Infinities take the default too, rather than the nearer
  // bound.
  if (!std::isfinite(v)) return def;
  return std::clamp(v, lo, hi);
}

cpVect pointOr(tarvo::KeyedUnarchiver& coder, const std::string& key, cpVect def) {
  const Value v = coder.decodeValue(key);
  if (!v.isString()) return def;
  auto p = MPointValue::parse(v.asString());
  if (!p || std::fabs(p->x) > 1e6 || std::fabs(p->y) > 1e6) return def;
  return *p;
}

// A float stored as a number object or inline; missing or another kind gives `def`.
float numberOr(tarvo::KeyedUnarchiver& coder, const std::string& key, float def) {
  const Value v = coder.decodeValue(key);
  if (!v.isNumber()) return def;
  return static_cast<float>(v.asReal());
}

// The clamp comes before the cast because a file may hold a number no int can represent.
// Not-a-number and infinity give `def`.
int intOr(tarvo::KeyedUnarchiver& coder, const std::string& key, int def, int lo, int hi) {
  const Value v = coder.decodeValue(key);
  if (!v.isNumber()) return def;
  const double d = v.asReal();
  if (!std::isfinite(d)) return def;
  return static_cast<int>(std::clamp(d, static_cast<double>(lo), static_cast<double>(hi)));
}

bool boolOr(tarvo::KeyedUnarchiver& coder, const std::string& key, bool def) {
  const Value v = coder.decodeValue(key);
  return v.isNumber() ? v.asBool() : def;
}

// Damage is contained as narrowly as possible: a value that is no array gives nothing, a wrong row
// count gives four default rows, a malformed row gives that row's defaults, and a bad cell only
// its own default.
std::optional<std::vector<MSong::Knobs>> readKnobs(const Value& v) {
  if (!v.isArray()) return std::nullopt;
  std::vector<MSong::Knobs> out;
  if (v.size() != 4) return std::vector<MSong::Knobs>(4, kDefaultKnobs);
  for (const Value& row : v.asArray()) {
    MSong::Knobs k = kDefaultKnobs;
    if (row.isArray() && row.size() == 5) {
      for (int i = 0; i < 4; ++i) {
        const Value& x = row[static_cast<size_t>(i)];
        if (x.isNumber()) k[i] = clampOr(static_cast<float>(x.asReal()), 0, 1, kDefaultKnobs[i]);
      }
      const Value& s = row[static_cast<size_t>(4)];
      if (s.isNumber() && std::isfinite(s.asReal()))
        k[4] = static_cast<float>(std::clamp<int64_t>(s.asInt(), 0, 3));
    }
    out.push_back(k);
  }
  return out;
}

// Encodes `lent` under `key` as an object value and hands it back: large lists
// and data travel into the archive without being copied. Only the song being
// written lends its own lists; a song inside it (a sampler slot) may be read
// by another thread meanwhile and is copied.
template <class T>
void encodeLent(tarvo::KeyedArchiver& coder, const std::string& key, T& lent) {
  if (gEncodeDepth > 1) {
    coder.encodeValue(key, Value(lent));
    return;
  }
  // The member is empty from this move until the list is handed back below, so nothing may read it
  // while the value is being encoded.
  Value v(std::move(lent));
  coder.encodeValue(key, v);
  if constexpr (std::is_same_v<T, Value::ArrayType>)
    lent = std::move(v.mutableArray());
  else
    lent = std::move(v.mutableData());
}

// Fills a new set with the tracks of 2 sends by 4 families, so replacing a track in the stage's
// set leaves the song's set as it was.
std::shared_ptr<MStageFxTracks> copyFxtracks(MStageFxTracks& from) {
  auto to = std::make_shared<MStageFxTracks>();
  for (int send = 0; send < 2; ++send)
    for (int f = 0; f < 4; ++f) to->setfxtrack(from.getfxtrack(send, f), send, f);
  return to;
}

}  // namespace

void MSong::registerForArchiving() {
  // The check makes repeated calls harmless. The classes a song contains are registered along with
  // it, since reading a song needs them as well.
  if (!tarvo::ArchiveRegistry::isRegistered(archiveClassName))
    tarvo::ArchiveRegistry::registerClass<MSong>(archiveClassName);
  MScale::registerForArchiving();
  MStageFxTracks::registerForArchiving();
  MPointValue::registerForArchiving();
  MTimeline::registerArchiveClasses();
  Session::registerArchiveClasses();
}

// Takes over the stage's settings but none of its objects or ropes; addstagecontents adds those. A
// recording song goes without name, session, mixer settings and effect tracks, and encodeWithCoder
// skips the same parts.
MSong::MSong(MStage& s, const std::string& name_, std::shared_ptr<Session> session_, bool recording_)
    : recording(recording_), stage(&s) {
  if (!recording) {
    name = name_;
    session = std::move(session_);
  }
  speed_ratio = s.physic_speed_ratio;
  gravity_ratio = s.physic_gravity_ratio;
  transform_ratio = s.physic_transform_ratio;
  shape_type = s.physic_shape_type;
  zoom_ratio = s.zoom_ratio;
  stageviewcenter = s.physic_view_center;
  stageviewanchorpoint = s.physic_view_anchorpoint;
  magnetism = s.magnetism;
  if (!recording) {
    // Four rows of five knobs, the shape readKnobs expects when the song is read back.
    std::vector<Knobs> knobs;
    for (int f = 0; f < 4; ++f) {
      Knobs k;
      for (int i = 0; i < 5; ++i) k[i] = s.mixersettings_get(f, i);
      knobs.push_back(k);
    }
    mixersettings = std::move(knobs);
    fxtracks = copyFxtracks(s.fxtracks());
  }
  scaletimescale = s.scaletimescale;
  sequencerindex = 0;
  MScaleManager& sm = MScaleManager::instance();
  // Builds a new MScale instead of sharing the manager's, so the song keeps the scale as it was at
  // this moment. With no default scale it takes MScale(0, 0), the same fallback initWithCoder
  // uses.
  defaultscale = sm.defaultscale()
                     ? std::make_shared<MScale>(sm.defaultscale()->scale(), sm.defaultscale()->rootnote())
                     : std::make_shared<MScale>(0, 0);
  customscales = std::make_shared<MScaleManager::ScaleList>();
  if (sm.customscales())
    for (const auto& c : *sm.customscales())
      if (c) customscales->push_back(std::make_shared<MScale>(c->scale(), c->rootnote()));
  locked = s.locked;
  MKitManager& km = MKitManager::instance();
  setkitindex = km.setkitindex();
  circlekitindex = km.songkitindex(0);
  squarekitindex = km.songkitindex(1);
  trianglekitindex = km.songkitindex(2);
  rectanglekitindex = km.songkitindex(3);
  currentskin = s.currentskin;
}

std::shared_ptr<MSong> MSong::snapshot(MStage& s, const std::string& name,
                                       const std::shared_ptr<Session>& session) {
  // The live session is deliberately not passed on: the song holds its archived bytes, so later
  // changes to the session don't reach the snapshot. Without a session the bytes stay empty.
  auto song = std::make_shared<MSong>(s, name, nullptr, false);
  if (session) song->sessiondata = session->archivedData();
  song->addstagecontents(s);
  return song;
}

// By value: the stage's dictionaries come as temporaries and move in whole
// (a copy was a second allocation for every key of every object at each save).
void MSong::addobject(Value dict) {
  // A null value means there is nothing to store, and it is left out so that the list has no gaps.
  if (!dict.isNull()) mobjects.push_back(std::move(dict));
}

void MSong::addjoint(Value dict) {
  if (!dict.isNull()) mjoints.push_back(std::move(dict));
}

void MSong::addstagecontents(const MStage& s) {
  // Reserves room on top of what the list already holds, as this appends and does not replace.
  mobjects.reserve(mobjects.size() + s.objects().size());
  for (const auto& o : s.objects()) addobject(o->object2dict());
  // Ropes in the stage's rope order, those waiting outside the space included.
  for (const auto& j : s.joints())
    if (j->joint()) addjoint(j->joint2dict());
}

void MSong::updatesamples(const Value::ArrayType& entries) {
  // Gives `samples` a value even when the list is empty, and that is what makes encodeWithCoder
  // write the key.
  samples = entries;
}

// Stored bytes take precedence, and each call unarchives them into a separate Session. If they
// cannot be read the result is null, with no fall back to `session`. Without bytes the caller
// shares the live session.
std::shared_ptr<Session> MSong::takesession() const {
  if (!sessiondata.empty()) {
    std::string error;
    auto s = Session::unarchive(sessiondata, &error);
    if (!s) TLOG("song session could not be read: %s", error.c_str());
    return s;
  }
  return session;
}

// ---------------------------------------------------------------------------
// Keyed coding

MSong::WrittenDefaultScale::WrittenDefaultScale(std::shared_ptr<const MScale> scale)
    : scale_(std::move(scale)), previous_(gWrittenDefaultScale) {
  // The global points into this object, which must therefore stay where it is while the scope
  // lasts.
  gWrittenDefaultScale = &scale_;
}

MSong::WrittenDefaultScale::~WrittenDefaultScale() {
  // Restoring the previous pointer lets scopes nest, provided they end in reverse order on the
  // thread that began them.
  gWrittenDefaultScale = previous_;
}

void MSong::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  // Counts down in a destructor so that the depth is right again however this function is left.
  // encodeLent depends on it to tell the root song from its slots.
  struct Depth {
    Depth() { ++gEncodeDepth; }
    ~Depth() { --gEncodeDepth; }
  } depth;
  coder.encodeBool("recording", recording);
  if (!recording) {
    coder.encodeString("name", name);
    // A data object (a UID into "$objects"), as an object value is stored.
    if (session) {
      coder.encodeValue("session", Value(session->archivedData()));
    } else if (!sessiondata.empty()) {
      encodeLent(coder, "session", sessiondata);
    }
  }
  coder.encodeString("stageviewcenter", MPointValue::format(stageviewcenter));
  coder.encodeString("stageviewanchorpoint", MPointValue::format(stageviewanchorpoint));
  coder.encodeValue("speed_ratio", Value(speed_ratio));
  coder.encodeValue("gravity_ratio", Value(gravity_ratio));
  coder.encodeValue("transform_ratio", Value(transform_ratio));
  coder.encodeValue("shape_type", Value(shape_type));
  coder.encodeValue("zoom_ratio", Value(zoom_ratio));
  encodeLent(coder, "mobjects", mobjects);
  encodeLent(coder, "mjoints", mjoints);
  if (!recording) {
    Value::ArrayType knobs;
    // A song without mixer settings is written with four default rows, so the file holds a full 4
    // x 5 table either way. The fifth knob is written as an int.
    for (const Knobs& k : mixersettings.value_or(std::vector<Knobs>(4, kDefaultKnobs)))
      knobs.push_back(Value(Value::ArrayType{Value(k[0]), Value(k[1]), Value(k[2]), Value(k[3]),
                                             Value(static_cast<int>(k[4]))}));
    coder.encodeValue("mixersettings", Value(std::move(knobs)));
  }
  // Stays an empty list when the song has no custom scales, so the key is written regardless.
  Value::ArrayType scales;
  if (customscales)
    for (const auto& c : *customscales) scales.push_back(Value(Value::ObjectRef(c)));
  coder.encodeValue("customscales", Value(std::move(scales)));
  coder.encodeValue("setkitindex", Value(setkitindex));
  coder.encodeValue("circlekitindex", Value(circlekitindex));
  coder.encodeValue("squarekitindex", Value(squarekitindex));
  coder.encodeValue("trianglekitindex", Value(trianglekitindex));
  coder.encodeValue("rectanglekitindex", Value(rectanglekitindex));
  coder.encodeValue("currentskin", Value(currentskin));
  coder.encodeValue("magnetism", Value(magnetism));
  if (!recording) {
    coder.encodeValue("timelineframes", Value(timelineframes));
    coder.encodeValue("timelineobjects", Value(timelineobjects));
  }
  // The default scale current when the file is written (slots included).
  const MScale* current =
      gWrittenDefaultScale ? gWrittenDefaultScale->get() : MScaleManager::instance().defaultscale().get();
  // The scale current at writing replaces the song's own unless keepdefaultscale is set or there
  // is no current one. Slots are encoded on the same thread, so they see the same
  // WrittenDefaultScale as the root.
  coder.encodeObject("defaultscale", current && !keepdefaultscale ? current : defaultscale.get());
  coder.encodeValue("scaletimescale", Value(scaletimescale));
  coder.encodeValue("sequencerindex", Value(sequencerindex));
  coder.encodeValue("locked", Value(locked));
  if (samples) encodeLent(coder, "samples", *samples);
  if (!recording && fxtracks) coder.encodeObject("fxtracks", fxtracks.get());
}

// Fails only when the root song's session cannot be read or the coder itself has failed; other bad
// values fall back to defaults or are dropped, with unreadable scales and slots counted in
// `unread`.
bool MSong::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  struct Depth {
    Depth() { ++gDecodeDepth; }
    ~Depth() { --gDecodeDepth; }
  } depth;
  // The root song runs at depth 1 and a song in one of its slots at depth 2.
  const bool nested = gDecodeDepth > 1;

  recording = coder.decodeBool("recording");
  if (!recording) {
    name = coder.decodeValue("name").asString();
    Value data = coder.decodeValue("session");
    if (data.isData() && !data.asData().empty()) {
      std::string error;
      // Unarchived only to prove that it can be read; the result is discarded and the bytes are
      // kept for takesession to decode.
      if (!Session::unarchive(data.asData(), &error)) {
        TLOG("song session could not be read: %s", error.c_str());
        if (!nested) return false;
        // A bad session inside a slot must not sink the whole song. The slot is only marked, and
        // the root's slot loop below turns it into an empty one and counts it.
        usable = false;
      } else {
        sessiondata = std::move(data.mutableData());
      }
    }
  }
  // The default is the middle of the 1024 x 768 stage.
  stageviewcenter = pointOr(coder, "stageviewcenter", cpv(512, 384));
  stageviewanchorpoint = pointOr(coder, "stageviewanchorpoint", cpv(0.5, 0.5));
  // numberOr supplies the default for a missing key and clampOr for a value that is not finite. A
  // stored 5 becomes 1.0, while NaN becomes 0.8.
  speed_ratio = clampOr(numberOr(coder, "speed_ratio", 0.8f), 0.01f, 1.0f, 0.8f);
  gravity_ratio = clampOr(numberOr(coder, "gravity_ratio", 1.6f), 0.0f, 2.0f, 1.6f);
  transform_ratio = clampOr(numberOr(coder, "transform_ratio", 2.5f), 0.1f, 50.0f, 2.5f);
  shape_type = intOr(coder, "shape_type", 0, 0, kindcode(ObjectKind::Switcher));  // the highest code
  zoom_ratio = clampOr(numberOr(coder, "zoom_ratio", 0.25f), 0.02f, 2.0f, 0.25f);

  mobjects = coder.decodeArray("mobjects");
  mjoints = coder.decodeArray("mjoints");
  // Stays without a value when the file has no such list; encodeWithCoder then writes the default
  // rows.
  if (!recording) mixersettings = readKnobs(coder.decodeValue("mixersettings"));

  const Value scales = coder.decodeValue("customscales");
  if (scales.isArray()) {
    customscales = std::make_shared<MScaleManager::ScaleList>();
    for (const Value& v : scales.asArray()) {
      auto sc = v.asObjectOf<MScale>();
      // Entries that are not scales and those beyond the limit are both dropped and counted as
      // unread. The accepted ones are rebuilt, so the song does not share objects with the
      // decoder.
      if (sc && customscales->size() < kMaxCustomScales)
        customscales->push_back(std::make_shared<MScale>(sc->scale(), sc->rootnote()));
      else
        ++unread;
    }
  }
  setkitindex = intOr(coder, "setkitindex", 0, 0, 100000);
  circlekitindex = intOr(coder, "circlekitindex", 0, 0, 100000);
  squarekitindex = intOr(coder, "squarekitindex", 0, 0, 100000);
  trianglekitindex = intOr(coder, "trianglekitindex", 0, 0, 100000);
  rectanglekitindex = intOr(coder, "rectanglekitindex", 0, 0, 100000);
  currentskin = intOr(coder, "currentskin", 0, 0, 1);
  magnetism = boolOr(coder, "magnetism", false);
  // Timeline records are never made by this program; whatever a file holds is dropped.
  timelineframes.clear();
  timelineobjects.clear();
  auto scale = coder.decodeObjectOf<MScale>("defaultscale");
  defaultscale =
      scale ? std::make_shared<MScale>(scale->scale(), scale->rootnote()) : std::make_shared<MScale>(0, 0);
  scaletimescale = clampOr(numberOr(coder, "scaletimescale", 0.25f), 0.01f, 4.0f, 0.25f);
  // The stored index is ignored: a song starts at 0 after reading, as a fresh snapshot does.
  sequencerindex = 0;
  locked = boolOr(coder, "locked", false);

  if (!nested && !recording) {
    const Value slots = coder.decodeValue("samples");
    if (slots.isArray()) {
      Value::ArrayType normal;
      // Runs over the full number of slots whatever the file holds. A list of a song, -1 and a
      // text gives the song followed by empties, and adds 1 to `unread` for the text; positions
      // past the list's end are not counted.
      for (size_t i = 0; i < kSampleSlots; ++i) {
        auto slot = slots[i].asObjectOf<MSong>();
        if (slot && !slot->recording && slot->usable) {
          normal.push_back(Value(Value::ObjectRef(slot)));
        } else {
          // An empty slot is stored as -1; anything else there could not be read.
          if (i < slots.size() && !(slots[i].isNumber() && slots[i].asReal() == -1)) ++unread;
          normal.push_back(Value(-1));
        }
      }
      // The sizes are unsigned, so the subtraction is made only when there is an excess; otherwise
      // it would wrap to a huge count.
      unread += slots.size() > kSampleSlots ? slots.size() - kSampleSlots : 0;
      samples = std::move(normal);
    }
  }
  if (!recording) {
    if (coder.containsValueForKey("fxtracks")) {
      auto fx = coder.decodeObjectOf<MStageFxTracks>("fxtracks");
      // A key that is present but unreadable gives an empty set of tracks, whereas a missing key
      // leaves `fxtracks` untouched.
      fxtracks = fx ? fx : std::make_shared<MStageFxTracks>();
    }
  }
  return !coder.failed();
}

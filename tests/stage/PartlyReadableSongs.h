// Song files that still open but not whole: each damage leaves out some of the
// song's objects, ropes, sampler slots or custom scales, and knows how many.
// The song they start from has a ball, a rope between two pinned balls, a
// filled sampler slot and custom scales (partsongfill makes one on a stage).
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/KeyedArchiver.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/ObjectKind.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace partsongs {

using tarvo::Value;

struct PartDamage {
  const char* name;
  size_t unread;  // the parts left out when it opens
  std::function<void(MSong&)> apply;
};

// What every damage needs on a stage: two pinned balls tied by a rope, a third
// and slot 1 of the sampler filled. Nothing moves, so a stage holding one of
// these songs draws no frame after its first.
inline void partsongfill(MStage& s) {
  auto a = MObjectBasic::make(&s, 0, 1, cpv(300, 300), 0.5f);
  auto b = MObjectBasic::make(&s, 1, 1, cpv(700, 300), 0.5f);
  s.objectsadd(a);
  s.objectsadd(b);
  s.objectsadd(MObjectBasic::make(&s, 2, 1, cpv(500, 100), 0.5f));
  s.jointsadd(MJoint::make(&s, 0, a->body, b->body, cpvzero, cpvzero));
  s.sampler().sample(1);
}

inline Value firstOfKind(const MSong& song, ObjectKind kind) {
  for (const Value& d : song.mobjects)
    if (d.isDictionary() && d.intFor("shape_type") == kindcode(kind)) return d;
  return {};
}

inline Value with(Value d, const std::string& key, Value v) {
  d.set(key, std::move(v));
  return d;
}

inline const std::vector<PartDamage>& partdamages() {
  static const std::vector<PartDamage> table = {
      {"an object that is not a dictionary", 1,
       [](MSong& s) { s.mobjects.push_back(Value("not an object")); }},
      {"an object of no known kind", 1,
       [](MSong& s) {
         s.mobjects.push_back(with(firstOfKind(s, ObjectKind::Circle), "shape_type", Value(99)));
       }},
      {"an object placed at a word", 1,
       [](MSong& s) {
         s.mobjects.push_back(with(firstOfKind(s, ObjectKind::Circle), "pos.x", Value("far")));
       }},
      {"a rope that is not a dictionary", 1, [](MSong& s) { s.mjoints.push_back(Value(7)); }},
      {"a rope with nothing at one end", 1,
       [](MSong& s) {
         const Value& rope = s.mjoints.at(0);
         s.mjoints.push_back(with(rope, "bodyA.pos.x", Value(rope["bodyA.pos.x"].asReal() + 0.5)));
       }},
      {"a rope anchored at no number", 1,
       [](MSong& s) {
         s.mjoints.push_back(
             with(s.mjoints.at(0), "anchr1.y", Value(std::numeric_limits<double>::quiet_NaN())));
       }},
      {"a sampler slot whose Session cannot be read", 1,
       [](MSong& s) {
         auto slot = std::make_shared<MSong>(*s.samples->at(1).asObjectOf<MSong>());
         slot->session.reset();
         slot->sessiondata.assign(2000, 0x42);
         (*s.samples)[2] = Value(Value::ObjectRef(slot));
       }},
      {"custom scales past the limit", 2,
       [](MSong& s) {
         auto scales = std::make_shared<MScaleManager::ScaleList>();
         while (scales->size() < MSong::kMaxCustomScales + 2)
           scales->push_back(std::make_shared<MScale>(3, 1));
         s.customscales = scales;
       }},
      {"objects past the limit", 103,
       [](MSong& s) {
         const Value line = firstOfKind(s, ObjectKind::Line);
         while (s.mobjects.size() < MStage::kMaxObjects + 103) s.mobjects.push_back(line);
       }},
      {"ropes past the limit", 3,
       [](MSong& s) {
         const Value rope = s.mjoints.at(0);
         while (s.mjoints.size() < MStage::kMaxJoints + 3) s.mjoints.push_back(rope);
       }},
      // 101 balls and 22 other objects on a stage that holds 45 balls: 56
      // balls are dropped, the oldest of those that die after some hits first
      // (here all 98 added), as placing drops them.
      {"balls past the stage's ball count", 101 - 45,
       [](MSong& s) {
         const Value ball = firstOfKind(s, ObjectKind::Triangle), line = firstOfKind(s, ObjectKind::Line);
         for (int i = 0; i < 98; ++i) {
           Value b = with(with(ball, "pos.x", Value(20.0 + 10 * i)), "collcountbeforedie", Value(5));
           s.mobjects.push_back(with(b, "ID", Value(1000 + i)));
         }
         for (int i = 0; i < 21; ++i) s.mobjects.push_back(with(line, "ID", Value(2000 + i)));
       }},
      {"two objects and a rope", 3,
       [](MSong& s) {
         s.mobjects.push_back(Value("not an object"));
         s.mobjects.push_back(with(firstOfKind(s, ObjectKind::Circle), "shape_type", Value(99)));
         s.mjoints.push_back(Value(7));
       }},
  };
  return table;
}

// The archive of `good` (unlocked) with the damage done.
inline std::vector<uint8_t> damaged(const MSong& good, const PartDamage& d) {
  MSong song(good);
  song.locked = false;
  song.keepdefaultscale = true;
  d.apply(song);
  return tarvo::KeyedArchiver::archivedData(song);
}

struct PartSongFile {
  std::string name, bytes;
};

// One damaged song file per damage in the songs folder, named `prefix` and a
// number, made from a song the song manager saved on a fresh stage. The song
// manager is reset afterwards.
inline std::vector<PartSongFile> writepartsongs(const std::string& prefix) {
  MSongManager& m = MSongManager::instance();
  MStage stage(0);
  m.song_new(stage);
  partsongfill(stage);
  std::vector<PartSongFile> files;
  if (!m.song_save(&stage)) return files;
  m.waitforwrites();
  const std::string saved = m.getFilePath(m.currentsongfilename());
  auto good = MSongManager::readsong(saved);
  std::filesystem::remove(saved);
  stage.releaseprepare();
  for (const PartDamage& d : good ? partdamages() : std::vector<PartDamage>{}) {
    const auto bytes = damaged(*good, d);
    files.push_back({prefix + std::to_string(10 + files.size()), std::string(bytes.begin(), bytes.end())});
    std::ofstream(m.getFilePath(files.back().name), std::ios::binary | std::ios::trunc) << files.back().bytes;
  }
  MSongManager::resetForTests();
  return files;
}

}  // namespace partsongs

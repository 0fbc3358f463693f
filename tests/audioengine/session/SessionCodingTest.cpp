// Keyed coding of Session, SessionTrack and SessionEffect: round trip, the
// stored keys, and the repairs made while decoding damaged or old archives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "audioengine/session/Session.h"
#include "audioengine/session/SessionArchiveWriter.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

using sessionarchive::decodeWith;
using sessionarchive::KeyWriter;

// Builds an archive whose root claims the class name cls and holds just the keys that fn encodes,
// then decodes it. This lets a test leave keys out or store values that the real class would not
// write. EXPECT_TRUE records a failure without stopping, so the result can be null and callers
// assert on it before reading it.
template <class T>
std::shared_ptr<T> decodeObject(const std::string& cls, std::function<void(tarvo::KeyedArchiver&)> fn) {
  // Registration comes before unarchiving, because the archive names its classes only by string.
  Session::registerArchiveClasses();
  KeyWriter w(cls, std::move(fn));
  std::string error;
  auto root = tarvo::KeyedUnarchiver::unarchiveData(tarvo::KeyedArchiver::archivedData(w), &error);
  // The cast gives null both when nothing was decoded and when the root is of another type; the
  // error text goes into the failure message.
  auto obj = std::dynamic_pointer_cast<T>(root);
  EXPECT_TRUE(obj) << error;
  return obj;
}

// The root object's dictionary of an archive, with UIDs resolved one level.
tarvo::Value rootFields(const std::vector<uint8_t>& data) {
  auto plist = tarvo::BinaryPlist::read(data);
  EXPECT_TRUE(plist);
  // A keyed archive is a flat table of objects, and references between them are UIDs, that is,
  // indexes into that table. The root is found through the UID stored under $top.
  const auto& objects = (*plist)["$objects"];
  const auto rootUid = (*plist)["$top"]["root"][tarvo::BinaryPlist::uidKey].asInt();
  tarvo::Value out = tarvo::Value::dictionary();
  for (const auto& [k, v] : objects[rootUid].asDictionary()) {
    // Only the field itself is looked up. UIDs inside the object it points to stay as they are,
    // which is enough to read names, numbers and blobs.
    if (tarvo::BinaryPlist::isUid(v))
      out.set(k, objects[v[tarvo::BinaryPlist::uidKey].asInt()]);
    else
      out.set(k, v);
  }
  return out;
}

// Pins the stored format of an untouched Session. The blob sizes follow from fixed layouts: 45
// patterns of 10248 bytes give 461160, and 1024 song entries of 8 bytes give 8192. A change to
// either struct breaks these numbers, and with them the reading of existing archives.
TEST(SessionCoding, NewSessionStoredKeys) {
  Session s("fresh");
  auto f = rootFields(s.archivedData());
  // 3.1 has no exact binary form, so the value is compared as a float; 120 is exact and can be
  // compared directly.
  EXPECT_FLOAT_EQ(f["version"].asReal(), 3.1f);
  EXPECT_EQ(f["bpm"].asReal(), 120);
  EXPECT_FLOAT_EQ(f["masterVolume"].asReal(), 0.8f);
  EXPECT_EQ(f["songCount"].asInt(), 1);
  EXPECT_EQ(f["loopMode"].asInt(), 1);
  EXPECT_EQ(f["name"].asString(), "fresh");
  EXPECT_EQ(f["patterns"].asData().size(), 461160u);
  EXPECT_EQ(f["signatures"].asData().size(), 360u);
  EXPECT_EQ(f["song"].asData().size(), 8192u);
  EXPECT_EQ(f["patterns"].asData(), s.patternsBytes());
  // These keys are checked for presence only, so a dropped or renamed key is caught here whatever
  // value it carries.
  for (const char* key :
       {"patternSync", "archivedPatternIndex", "archivedSongIndex", "swing", "songMode", "savedPlayFrame",
        "metronomeIsOn", "isLocked", "sessionTracks", "sessionEffects", "patternNames"})
    EXPECT_TRUE(f.contains(key)) << key;
}

// Several values are chosen to differ from what the decoder supplies for a missing key, such as
// bpm 133 against 120, loop mode 0 against 1 and volume 1.1 against 1.0, so a lost key shows up as
// a wrong value.
TEST(SessionCoding, RoundTrip) {
  Session s("round");
  s.setBpm(133);
  s.setSwing(0.12f);
  s.setSongMode(1);
  s.setLoopMode(0);
  s.setMasterVolume(1.1f);
  s.setMetronomeIsOn(true);
  s.setIsLocked(true);
  // Larger than 32 bits can hold, so a narrower integer anywhere on the way would change it.
  s.setSavedPlayFrame(1234567890123L);
  s.setPatternSync(1);
  s.setArchivedPatternIndex(7);
  s.setArchivedSongIndex(2);
  s.setStepEvent(5, 2, 3, true, 0.6f);
  // The second argument is the pattern. Index 44 is the last of the 45, so this event lands in the
  // final 10248 bytes of the patterns blob.
  s.setStepEvent(31, 44, 39, true, 0.3f);
  s.setPatternStepCount(10, 12);
  s.setSignatureTimeUnit(8, 3);
  s.renamePattern(4, "verse");
  // A new Session already has one song entry, so these two additions make the count of 3 expected
  // after decoding.
  s.addSongPattern(9);
  s.addSongPattern(44);
  s.setEffectWithFilter(0, 3);
  s.setEffectOn(0, true);
  s.setEffectParamX(1, 0.25f);
  s.setEffectDryWet(1, 0.4f);
  s.setTrackWithVolume(2, 0.1f);

  std::string error;
  auto d = Session::unarchive(s.archivedData(), &error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->name(), "round");
  EXPECT_FLOAT_EQ(d->bpm(), 133);
  EXPECT_FLOAT_EQ(d->swing(), 0.12f);
  EXPECT_EQ(d->songMode(), 1);
  EXPECT_EQ(d->loopMode(), 0);
  EXPECT_FLOAT_EQ(d->getMasterVolume(), 1.1f);
  EXPECT_TRUE(d->metronomeIsOn());
  EXPECT_TRUE(d->isLocked());
  EXPECT_EQ(d->savedPlayFrame(), 1234567890123L);
  EXPECT_EQ(d->patternSync(), 1);
  EXPECT_EQ(d->archivedPatternIndex(), 7);
  EXPECT_EQ(d->archivedSongIndex(), 2);
  // Comparing whole blobs covers the step events, step counts and time units set above without
  // reading each one back.
  EXPECT_EQ(d->patternsBytes(), s.patternsBytes());
  EXPECT_EQ(d->signaturesBytes(), s.signaturesBytes());
  EXPECT_EQ(d->songBytes(), s.songBytes());
  EXPECT_EQ(d->getSongCount(), 3);
  EXPECT_EQ(d->patternNames(), s.patternNames());
  EXPECT_EQ(d->getEffectFX(0), 3);
  EXPECT_TRUE(d->getEffectOn(0));
  EXPECT_FLOAT_EQ(d->getEffectParamX(1), 0.25f);
  EXPECT_FLOAT_EQ(d->getEffectDryWet(1), 0.4f);
  EXPECT_EQ(d->sessionEffects().size(), 2u);
  // The mixer tracks are not read back.
  EXPECT_FLOAT_EQ(d->getTrackVolume(2), 0.666f);
  // A second round trip gives the same bytes.
  EXPECT_EQ(Session::unarchive(d->archivedData())->archivedData(), d->archivedData());
}

std::vector<uint8_t> bytesOf(const void* p, size_t n) {
  return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

// An archive with no keys shows the decoder's own fallbacks, which are not the same as a new
// Session's values: master volume is 1.0 rather than 0.8, and the song count is 0 rather than 1.
TEST(SessionCoding, MissingKeysGiveDecoderDefaults) {
  auto s = decodeWith([](tarvo::KeyedArchiver&) {});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name(), "UNTITLED SONG");
  EXPECT_FALSE(s->isLocked());
  EXPECT_FLOAT_EQ(s->bpm(), 120);
  EXPECT_FLOAT_EQ(s->getMasterVolume(), 1.0f);
  EXPECT_EQ(s->patternSync(), 1);
  EXPECT_EQ(s->loopMode(), 1);
  EXPECT_EQ(s->getSongCount(), 0);
  EXPECT_FLOAT_EQ(s->version(), 3.1f);
  EXPECT_EQ(s->sessionEffects().size(), 2u);
  EXPECT_EQ(s->getPatternSignatureStepTime(0), 0);
  // Default pattern names count from one, so index 44 is called "45".
  EXPECT_EQ(s->getPatternName(44), "45");
  EXPECT_EQ(s->getPatternStepCount(0), 16);
  EXPECT_FLOAT_EQ(s->getStepAccent(0, 0, 0), 1.0f);
}

// One stored value and what the decoded Session should report for it. Both numbers are doubles so
// that integer and float keys fit in one table.
struct ScalarRepair {
  const char* key;
  double stored;
  std::function<double(const Session&)> read;
  double expected;
};

TEST(SessionCoding, ScalarRepairs) {
  auto bpm = [](const Session& s) { return double(s.bpm()); };
  auto swing = [](const Session& s) { return double(s.swing()); };
  auto vol = [](const Session& s) { return double(s.getMasterVolume()); };
  auto pat = [](const Session& s) { return double(s.archivedPatternIndex()); };
  auto song = [](const Session& s) { return double(s.archivedSongIndex()); };
  auto count = [](const Session& s) { return double(s.getSongCount()); };
  auto version = [](const Session& s) { return double(s.version()); };
  // Three kinds of repair appear here. Most out-of-range numbers move to the nearest limit, as bpm
  // 500 becomes 300 and song index 2000 becomes 1023. A pattern index outside 0 to 44 goes back to
  // 0 instead, so 45 does not become 44. NaN has no nearest limit and takes the missing-key
  // default. An old version number reads as the current 3.1.
  const ScalarRepair cases[] = {
      {"bpm", 0, bpm, 10},
      {"bpm", 500, bpm, 300},
      {"bpm", NAN, bpm, 120},
      {"bpm", 95.5, bpm, 95.5},
      {"swing", -1, swing, 0},
      {"swing", 0.9, swing, 0.3f},
      {"swing", NAN, swing, 0},
      {"masterVolume", 5, vol, 1.2f},
      {"masterVolume", -1, vol, 0},
      {"masterVolume", NAN, vol, 1.0},
      {"archivedPatternIndex", 45, pat, 0},
      {"archivedPatternIndex", -1, pat, 0},
      {"archivedPatternIndex", 44, pat, 44},
      {"archivedSongIndex", 2000, song, 1023},
      {"archivedSongIndex", -4, song, 0},
      {"songCount", 5000, count, 1023},
      {"songCount", -3, count, 0},
      {"songCount", 17, count, 17},
      {"version", 1.0, version, 3.1f},
  };
  for (const auto& c : cases) {
    // Selects the encoder for the key. A new float key in the table must be added here too, or its
    // value is cut to an int and 0.9 would be stored as 0.
    const bool isFloat = std::string(c.key) == "bpm" || std::string(c.key) == "swing" ||
                         std::string(c.key) == "masterVolume" || std::string(c.key) == "version";
    auto s = decodeWith([&](tarvo::KeyedArchiver& a) {
      if (isFloat)
        a.encodeFloat(c.key, float(c.stored));
      else
        a.encodeInt(c.key, int(c.stored));
    });
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(float(c.read(*s)), float(c.expected)) << c.key << " " << c.stored;
  }
}

TEST(SessionCoding, SongEntryRepairs) {
  // All 1024 entries are supplied, so the blob has its full 8192 bytes and only the entry values
  // are put to the test.
  std::vector<SongStruct> song(1024, SongStruct{1, 0});
  song[0].patternIndex = -3;
  song[1].patternIndex = 60;
  song[2].patternIndex = 12;
  auto s = decodeWith([&](tarvo::KeyedArchiver& a) {
    a.encodeBytes("song", bytesOf(song.data(), 8192));
    // Without this key the count would decode as 0, and the three entries would lie outside the
    // used part of the song.
    a.encodeInt("songCount", 3);
  });
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getSongPatternIndexAtIndex(0), 0);
  EXPECT_EQ(s->getSongPatternIndexAtIndex(1), 60);  // kept; the sequencer clamps when it plays it
  EXPECT_EQ(s->getSongPatternIndexAtIndex(2), 12);
}

// Zero and negative counts fall back to 16, while counts above 32 are cut to 32: -7 reads as 16
// and 40 as 32.
TEST(SessionCoding, StepCountRepairs) {
  struct Case {
    int stored, read;
  } cases[] = {{0, 16}, {-7, 16}, {40, 32}, {8, 8}, {33, 32}, {32, 32}};
  for (auto c : cases) {
    Session src("x");
    auto bytes = src.patternsBytes();
    const int32_t v = c.stored;
    // The step count is the last 4 bytes of a pattern's 10248. For pattern 44 that is offset
    // 450912 + 10244 = 461156, the very end of the blob, so a layout that shifts by even one field
    // makes this test fail.
    std::memcpy(bytes.data() + 44 * 10248 + 10244, &v, 4);
    auto s = decodeWith([&](tarvo::KeyedArchiver& a) { a.encodeBytes("patterns", bytes); });
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getPatternStepCount(44), c.read) << c.stored;
    // Reading the struct as well as the getter shows that the stored count itself was repaired,
    // not just the value handed out.
    EXPECT_EQ(s->pattern(44).stepCount, c.read) << c.stored;
  }
}

TEST(SessionCoding, BlobsOfTheWrongSize) {
  Session src("x");
  src.setStepEvent(5, 0, 3, true, 0.5f);
  src.setStepEvent(5, 44, 3, true, 0.5f);
  auto full = src.patternsBytes();
  // The two flags say whether the event in the first and in the last pattern survives. 1000 bytes
  // still reach the first event; 10248 * 44 + 3 bytes hold patterns 0 to 43 whole but only 3 bytes
  // of pattern 44, so its event is lost.
  struct Case {
    size_t size;
    bool firstKept, lastKept;
  } cases[] = {
      {1000, true, false}, {0, false, false}, {461160 + 5000, true, true}, {10248 * 44 + 3, true, false}};
  for (auto c : cases) {
    auto bytes = full;
    // Shorter sizes cut the blob; the longer one gets 5000 filler bytes, which must be ignored.
    bytes.resize(c.size, 0xEE);
    auto s = decodeWith([&](tarvo::KeyedArchiver& a) {
      a.encodeBytes("patterns", bytes);
      // 12 bytes cover entry 0 and half of entry 1. Entry 5 starts at byte 40, so its repeat count
      // checked below has to come from a new document.
      a.encodeBytes("song", std::vector<uint8_t>(12, 0));
      a.encodeBytes("signatures", std::vector<uint8_t>(4000, 0));
    });
    ASSERT_TRUE(s);
    SCOPED_TRACE(c.size);
    EXPECT_EQ(s->getStepEvent(5, 0, 3), c.firstKept);
    EXPECT_EQ(s->getStepEvent(5, 44, 3), c.lastKept);
    EXPECT_FLOAT_EQ(s->getStepAccent(0, 44, 29), 1.0f);  // new contents where the blob ends
    EXPECT_EQ(s->getPatternStepCount(44), 16);
    EXPECT_EQ(s->songBytes().size(), 8192u);
    EXPECT_EQ(s->getSongPatternIndexAtIndex(0), 0);
    // song entries past the short blob keep a new document's repeat of 1
    EXPECT_EQ(s->songBytes()[8 * 5], 1);
    EXPECT_EQ(s->getPatternSignatureStepTime(0), 0);
  }
}

TEST(SessionCoding, EffectListPadding) {
  SessionEffect one(0);
  one.setFilterIndex(5);
  // Lists shorter than two are padded to two slots, and a longer one keeps its extra effect.
  // Effect i stores filter 5 + i, so slot 1 reads 6 when it came from the archive and 0 when it is
  // padding.
  for (int n : {0, 1, 2, 3}) {
    auto s = decodeWith([&](tarvo::KeyedArchiver& a) {
      tarvo::Value list = tarvo::Value::array();
      for (int i = 0; i < n; ++i) {
        auto e = std::make_shared<SessionEffect>(i);
        e->setFilterIndex(5 + i);
        list.append(tarvo::Value::ObjectRef(e));
      }
      a.encodeValue("sessionEffects", list);
    });
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sessionEffects().size(), size_t(std::max(n, 2))) << n;
    EXPECT_EQ(s->getEffectFX(0), n >= 1 ? 5 : 0) << n;
    EXPECT_EQ(s->getEffectFX(1), n >= 2 ? 6 : 0) << n;
    // Holds for padding as well: an added effect must carry the index of the slot it fills.
    EXPECT_EQ(s->effect(1)->effectIndex(), 1);
    auto again = Session::unarchive(s->archivedData());
    EXPECT_EQ(again->sessionEffects().size(), s->sessionEffects().size());
  }
}

TEST(SessionCoding, SharedEffectObjectGivesTwoSlots) {
  auto shared = std::make_shared<SessionEffect>(0);
  shared->setFilterIndex(4);
  auto s = decodeWith([&](tarvo::KeyedArchiver& a) {
    tarvo::Value list = tarvo::Value::array();
    // The list holds the same pointer twice, yet decoding has to give each slot its own object;
    // otherwise the change to slot 0 below would show in slot 1 too.
    list.append(tarvo::Value::ObjectRef(shared));
    list.append(tarvo::Value::ObjectRef(shared));
    a.encodeValue("sessionEffects", list);
  });
  ASSERT_TRUE(s);
  EXPECT_NE(s->effect(0), s->effect(1));
  EXPECT_EQ(s->getEffectFX(1), 4);
  s->setEffectWithFilter(0, 9);
  EXPECT_EQ(s->getEffectFX(1), 4);
}

// Covers range repairs and the older currentFX key. Filter indexes run from 0 to 12, and anything
// outside becomes 7 rather than the nearest limit.
TEST(SessionCoding, EffectRepairs) {
  struct Case {
    const char* what;
    std::function<void(tarvo::KeyedArchiver&)> keys;
    long fx;
    float x, y, dryWet;
  } cases[] = {
      {"filterIndex 13", [](auto& a) { a.encodeInt64("filterIndex", 13); }, 7, 0.5f, 0.5f, 1.0f},
      {"filterIndex -2", [](auto& a) { a.encodeInt64("filterIndex", -2); }, 7, 0.5f, 0.5f, 1.0f},
      {"filterIndex 12", [](auto& a) { a.encodeInt64("filterIndex", 12); }, 12, 0.5f, 0.5f, 1.0f},
      {"old currentFX 7",
       [](auto& a) {
         // Old filter 7 also gets new parameters: x 0.2, y 0.1 and a dry/wet of 0.4 although 0.8
         // was stored. Old filter 3, in the next case, only carries its index over.
         a.encodeInt64("currentFX", 7);
         a.encodeFloat("dryWet", 0.8f);
       },
       7, 0.2f, 0.1f, 0.4f},
      {"old currentFX 3", [](auto& a) { a.encodeInt64("currentFX", 3); }, 3, 0.5f, 0.5f, 1.0f},
      {"params out of range",
       [](auto& a) {
         a.encodeFloat("paramX", 3.0f);
         a.encodeFloat("paramY", -1.0f);
         a.encodeFloat("dryWet", NAN);
       },
       0, 1.0f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    auto e = decodeObject<SessionEffect>("SessionEffect", c.keys);
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e->filterIndex(), c.fx) << c.what;
    EXPECT_FLOAT_EQ(e->paramX(), c.x) << c.what;
    EXPECT_FLOAT_EQ(e->paramY(), c.y) << c.what;
    EXPECT_FLOAT_EQ(e->dryWet(), c.dryWet) << c.what;
    EXPECT_FALSE(e->isMASTER()) << c.what;
    EXPECT_TRUE(e->isAUX()) << c.what;
    EXPECT_TRUE(e->hold()) << c.what;
    EXPECT_TRUE(e->hasHold()) << c.what;
  }
  // Stored routing and state are only partly honoured. isMASTER is dropped, isPOST false comes
  // back as PRE, tag supplies the effect index, and out-of-range status and touch mode both become
  // 1.
  auto routed = decodeObject<SessionEffect>("SessionEffect", [](auto& a) {
    a.encodeBool("isMASTER", true);
    a.encodeBool("isPOST", false);
    a.encodeBool("on", true);
    a.encodeInt64("tag", 1);
    a.encodeInt64("status", 5);
    a.encodeInt64("touchMode", 4);
  });
  EXPECT_FALSE(routed->isMASTER());
  EXPECT_TRUE(routed->isPRE());
  EXPECT_TRUE(routed->isOn());
  EXPECT_EQ(routed->effectIndex(), 1);
  EXPECT_EQ(routed->status(), 1);
  EXPECT_EQ(routed->touchMode(), 1);
}

// A status of 0 or 5 turns into 1, while -2, the status of a muted track, is kept. An out-of-range
// pan returns to the centre, so 1.5 reads 0.5 and not 1.0.
TEST(SessionCoding, TrackArchive) {
  struct Case {
    const char* what;
    std::function<void(tarvo::KeyedArchiver&)> keys;
    int status;
    float volume, pan;
  } cases[] = {
      {"status 0", [](auto& a) { a.encodeInt("status", 0); }, 1, 0.666f, 0.5f},
      {"status 5", [](auto& a) { a.encodeInt("status", 5); }, 1, 0.666f, 0.5f},
      {"status -2", [](auto& a) { a.encodeInt("status", -2); }, -2, 0.666f, 0.5f},
      {"level", [](auto& a) { a.encodeFloat("level", 0.3f); }, 1, 0.3f, 0.5f},
      {"volume over level",
       [](auto& a) {
         // With both keys present volume wins; level counts only when volume is missing, as in the
         // case before.
         a.encodeFloat("level", 0.3f);
         a.encodeFloat("volume", 0.9f);
       },
       1, 0.9f, 0.5f},
      {"pan 1.5", [](auto& a) { a.encodeFloat("pan", 1.5f); }, 1, 0.666f, 0.5f},
      {"pan 0.2", [](auto& a) { a.encodeFloat("pan", 0.2f); }, 1, 0.666f, 0.2f},
  };
  for (const auto& c : cases) {
    auto t = decodeObject<SessionTrack>("SessionTrack", c.keys);
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->status(), c.status) << c.what;
    EXPECT_FLOAT_EQ(t->volume(), c.volume) << c.what;
    EXPECT_FLOAT_EQ(t->pan(), c.pan) << c.what;
    EXPECT_FLOAT_EQ(t->realPitch(), 2.0f) << c.what;  // missing pitch reads 1.0
  }
  SessionTrack src(3);
  src.setEffect(1, false);
  src.setMuteOn();
  std::string error;
  // Here a real track is archived instead of hand-written keys. The class registration it depends
  // on was already done by the decodeObject calls above.
  auto back = std::dynamic_pointer_cast<SessionTrack>(
      tarvo::KeyedUnarchiver::unarchiveData(tarvo::KeyedArchiver::archivedData(src), &error));
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->trackIndex(), 3);
  EXPECT_TRUE(back->getEffectOn(0));
  EXPECT_FALSE(back->getEffectOn(1));
  EXPECT_EQ(back->status(), -2);
}

TEST(SessionCoding, GarbageIsRefused) {
  std::vector<uint8_t> junk(300, 0x42);
  std::string error;
  EXPECT_FALSE(Session::unarchive(junk, &error));
  EXPECT_FALSE(error.empty());
  // Empty input is refused as well, and the error argument may be left out.
  EXPECT_FALSE(Session::unarchive(nullptr, 0));
  // an archive whose root is another class is not a Session
  SessionTrack t(0);
  EXPECT_FALSE(Session::unarchive(tarvo::KeyedArchiver::archivedData(t)));
}

}  // namespace

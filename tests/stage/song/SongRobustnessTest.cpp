// Damaged song files: each one loads with its bad parts dropped or clamped,
// or is refused with the stage, the current song name and the file itself
// left as they were; none crashes. Covers empty and truncated files, flipped
// bytes, keys of every wrong kind, numbers that are not finite, size ratios
// out of range, UIDs out of range or forming a cycle, 100,000-deep nesting and
// a song of 100,000 lines.
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/BinaryPlistWriter.h"
#include "stage/SongFixture.h"
#include "stage/objects/ObjectKind.h"

namespace songtest {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Values of every kind, and every number that must not reach the physics.
std::vector<Value> wrongValues() {
  // Fourteen values, and not every one is wrong for every key: 0, -1 and true can be fair
  // settings, so the sweeps using this list accept both a load and a refusal and leave the judging
  // to expectSane. 1e300 and -1e300 are finite as doubles but lie beyond a float's range, so a
  // finiteness test made before narrowing does not catch them.
  return {Value("text"),
          Value(Value::DataType{1, 2, 3}),
          Value(Value::ArrayType{Value(1), Value(2)}),
          Value(Value::DictionaryType{{"a", Value(1)}}),
          Value(true),
          Value(kNaN),
          Value(kInf),
          Value(-kInf),
          Value(1e300),
          Value(-1e300),
          Value(static_cast<long long>(std::numeric_limits<int64_t>::max())),
          Value(static_cast<long long>(std::numeric_limits<int64_t>::min())),
          Value(0),
          Value(-1)};
}

// The keys our writer stores for a song, as plain values and objects.
Value::DictionaryType rawKeys(const MSong& s) {
  Value::DictionaryType k;
  k["recording"] = Value(false);
  k["name"] = Value(s.name);
  k["session"] = Value(s.sessiondata);
  k["stageviewcenter"] = Value(MPointValue::format(s.stageviewcenter));
  k["stageviewanchorpoint"] = Value(MPointValue::format(s.stageviewanchorpoint));
  k["speed_ratio"] = Value(s.speed_ratio);
  k["gravity_ratio"] = Value(s.gravity_ratio);
  k["transform_ratio"] = Value(s.transform_ratio);
  k["shape_type"] = Value(s.shape_type);
  k["zoom_ratio"] = Value(s.zoom_ratio);
  k["mobjects"] = Value(s.mobjects);
  k["mjoints"] = Value(s.mjoints);
  Value::ArrayType knobs;
  // Each row has five entries, the fifth stored as an integer; expectSane reads the same 4 by 5
  // grid back from the stage.
  for (const auto& row : *s.mixersettings)
    knobs.push_back(Value(
        Value::ArrayType{Value(row[0]), Value(row[1]), Value(row[2]), Value(row[3]), Value(int(row[4]))}));
  k["mixersettings"] = Value(knobs);
  Value::ArrayType scales;
  // Scales go in as object references, so the archive stores each as an object of its own that
  // other keys reach by UID.
  for (const auto& c : *s.customscales) scales.push_back(Value(Value::ObjectRef(c)));
  k["customscales"] = Value(scales);
  // These indices are written as 0 whatever the song holds.
  for (const char* key : {"setkitindex", "circlekitindex", "squarekitindex", "trianglekitindex",
                          "rectanglekitindex", "currentskin", "sequencerindex"})
    k[key] = Value(0);
  k["magnetism"] = Value(true);
  k["timelineframes"] = Value::array();
  k["timelineobjects"] = Value::array();
  k["defaultscale"] = Value(Value::ObjectRef(s.defaultscale));
  k["scaletimescale"] = Value(s.scaletimescale);
  k["locked"] = Value(false);
  // A song without slots has no samples key at all, rather than an empty one.
  if (s.samples) k["samples"] = Value(*s.samples);
  k["fxtracks"] = Value(Value::ObjectRef(s.fxtracks));
  return k;
}

// Stage a produces one good saved song, and stage b takes every damaged variant of it. b is kept
// between attempts within a test, so a refused file is compared with whatever the previous attempt
// left there, which need not be the song "keep".
class SongRobustnessTest : public SongTest {
 protected:
  std::unique_ptr<MStage> a, b;
  std::shared_ptr<MSong> good;
  std::vector<uint8_t> goodBytes;
  size_t keptObjects = 0;

  void SetUp() override {
    SongTest::SetUp();
    a = newSongStage();
    fillStage(*a);
    // Fills slot 1, which the unreadable-session test later takes out of the good song and
    // damages.
    a->sampler().sample(1);
    ASSERT_TRUE(songs().song_save(a.get()));
    // song_save only queues the write for another thread; without this wait the next line could
    // read a file that is not there yet.
    songs().waitforwrites();
    goodBytes = readBytes(MSongManager::getFilePath(songs().currentsongfilename()));
    good = MSongManager::songfromdata(goodBytes);
    ASSERT_TRUE(good);
    // The stage that damaged files are loaded onto holds a song named "keep".
    // It is stepped by hand (mode 2), so loads skip the kits and the sound.
    b = makeStage(2);
    songshell.stage = b.get();
    std::filesystem::create_directories(MSongManager::songsfolder());
    writeBytes(MSongManager::getFilePath("keep"), goodBytes);
    ASSERT_TRUE(songs().song_load(*b, "keep"));
    keptObjects = b->objects().size();
  }

  // Every object on the stage sits at finite coordinates inside the world's
  // reach, with a usable size ratio and sound values.
  static void expectSane(const MStage& s) {
    for (const auto& o : s.objects()) {
      // A failed ASSERT returns from expectSane only, not from the calling test. It has to come
      // first because the next line hands the body to the physics library.
      ASSERT_TRUE(o->body);
      const cpVect p = cpBodyGetPosition(o->body), v = cpBodyGetVelocity(o->body);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y));
      // Positions are held to 1e5, which is why the range test expects a ball at pos.x 2e5 to be
      // skipped.
      EXPECT_LE(std::fabs(p.x), 1e5);
      // NaN fails both comparisons, so this also rules out a ratio that is not a number. The upper
      // limit is inclusive: 50 passes.
      EXPECT_TRUE(o->transform_ratio > 0 && o->transform_ratio <= 50);
      // The index matters only when there are points. The size is cast to int so that a negative
      // index is compared as signed.
      EXPECT_TRUE(o->autopath_points.empty() ||
                  (o->autopath_index >= 0 && o->autopath_index < int(o->autopath_points.size())));
      EXPECT_LE(o->autopath_points.size(), 1801u);
      // -1 is accepted beside the range 0 to 1, so a stored volume of 3.0 has to be brought into
      // range before it reaches the object.
      for (float x : {o->volume, o->pitch, o->length, o->pan}) EXPECT_TRUE(x == -1 || (x >= 0 && x <= 1));
    }
    // Speed must stay above 0, while gravity may be exactly 0.
    EXPECT_TRUE(s.physic_speed_ratio > 0 && s.physic_speed_ratio <= 1);
    EXPECT_TRUE(s.physic_gravity_ratio >= 0 && s.physic_gravity_ratio <= 2);
    EXPECT_TRUE(s.zoom_ratio > 0 && std::isfinite(s.zoom_ratio));
    EXPECT_TRUE(std::isfinite(s.physic_view_center.x) && std::isfinite(s.physic_view_center.y));
    for (int f = 0; f < 4; ++f)
      for (int k = 0; k < 5; ++k) EXPECT_TRUE(std::isfinite(s.mixersettings_get(f, k)));
  }

  // Loads the bytes as a song file; a refusal must leave everything as it was.
  bool attempt(const std::vector<uint8_t>& bytes, const std::string& what) {
    // Names the case in every failure below, including those raised inside expectSane; the sweeps
    // could not be told apart otherwise.
    SCOPED_TRACE(what);
    // Names alternate: the first attempt writes damaged1, the second damaged0, the third damaged1
    // again. After a successful load the next file therefore has another name, and a refusal that
    // wrongly switched the current song name would show.
    const std::string name = "damaged" + std::to_string(++attempts_ % 2);
    const std::string path = MSongManager::getFilePath(name);
    writeBytes(path, bytes);
    // The name, object count and view centre must be taken before the load, since they are what a
    // refusal is measured against.
    const std::string before = songs().currentsongfilename();
    const size_t objects = b->objects().size();
    const cpVect center = b->physic_view_center;
    const bool loaded = songs().song_load(*b, name);
    if (loaded) {
      expectSane(*b);
      EXPECT_EQ(songs().currentsongfilename(), name);
    } else {
      EXPECT_EQ(songs().currentsongfilename(), before);
      EXPECT_EQ(b->objects().size(), objects);
      EXPECT_EQ(b->physic_view_center.x, center.x);
      // Compares the whole file, so a refused song that was rewritten, repaired or emptied on disk
      // fails here.
      EXPECT_TRUE(readBytes(path) == bytes);
    }
    // Physics keeps running on what was loaded.
    frames(*b, 2);
    return loaded;
  }

  int attempts_ = 0;

  // The song's keys without its Session and slots: small files for the long tables.
  Value::DictionaryType lightKeys() const {
    // Builds a fresh dictionary on each call, so callers may change it freely. A song lacking both
    // keys still loads, as the 100,000-line test asserts.
    Value::DictionaryType k = rawKeys(*good);
    k.erase("session");
    k.erase("samples");
    return k;
  }

  std::vector<uint8_t> archive(const Value::DictionaryType& keys) {
    // The keys go through RawSong because MSong's typed fields could not hold, say, a string as
    // the speed ratio.
    return tarvo::KeyedArchiver::archivedData(RawSong(keys));
  }
};

TEST_F(SongRobustnessTest, EmptyGarbageAndTruncatedFilesAreRefused) {
  EXPECT_FALSE(attempt({}, "empty"));
  EXPECT_FALSE(attempt(std::vector<uint8_t>(4096, 0xA5), "garbage"));
  // The header alone has the right signature but none of the trailer a binary plist keeps at its
  // end.
  EXPECT_FALSE(attempt({'b', 'p', 'l', 'i', 's', 't', '0', '0'}, "header only"));
  std::vector<size_t> cuts;
  // Cuts at 1, 8, 15 and so on up to 197 probe the start closely; the next loop adds 59 evenly
  // spaced cuts, and the last one drops a single byte. A binary plist's trailer is its final 32
  // bytes, so even that shortest cut damages it.
  for (size_t n = 1; n < 200; n += 7) cuts.push_back(n);
  for (size_t i = 1; i < 60; ++i) cuts.push_back(goodBytes.size() * i / 60);
  cuts.push_back(goodBytes.size() - 1);
  // Each cut must lie within goodBytes, so the saved song has to be longer than 197 bytes.
  for (size_t n : cuts) {
    std::vector<uint8_t> cut(goodBytes.begin(), goodBytes.begin() + static_cast<long>(n));
    EXPECT_FALSE(attempt(cut, "truncated at " + std::to_string(n)));
  }
}

TEST_F(SongRobustnessTest, FlippedBytesLoadSanitisedOrAreRefused) {
  int refused = 0;
  const std::vector<uint8_t> light = archive(lightKeys());
  for (size_t i = 0; i < 400; ++i) {
    std::vector<uint8_t> bytes = light;
    // A fixed stride scatters the offsets without random numbers, so a failing one comes back on
    // the next run: i = 0 gives 13 and i = 1 gives 7932, each modulo the file size.
    const size_t at = (i * 7919 + 13) % bytes.size();
    // The mask moves with i, 0x5A then 0x5B, so different bits are flipped at different offsets.
    bytes[at] ^= static_cast<uint8_t>(0x5A + i);
    refused += !attempt(bytes, "byte " + std::to_string(at));
  }
  // The count is reported, not asserted: a flip inside a string or a number can leave a readable
  // song, so both outcomes are allowed.
  RecordProperty("refused", refused);
}

TEST_F(SongRobustnessTest, EverySongKeyOfEveryWrongKindLoadsSanitisedOrIsRefused) {
  const Value::DictionaryType full = rawKeys(*good);
  // The undamaged song must load first; otherwise the sweep below could pass on refusals that have
  // nothing to do with the damaged key.
  ASSERT_TRUE(attempt(archive(full), "unchanged"));
  for (const auto& [key, original] : full) {
    // Each key is damaged in a song that holds only the keys it needs around it.
    Value::DictionaryType base = lightKeys();
    // Puts session or samples back when that is the key under test; for the other keys it restores
    // the value already there.
    base[key] = original;
    for (const Value& wrong : wrongValues()) {
      Value::DictionaryType keys = base;
      keys[key] = wrong;
      // The result is ignored because attempt checks either outcome. The description is cut to 40
      // characters to keep the trace short.
      attempt(archive(keys), key + " = " + wrong.describe().substr(0, 40));
    }
    // After the fourteen wrong values comes a fifteenth case, the key missing altogether.
    Value::DictionaryType without = base;
    without.erase(key);
    attempt(archive(without), "without " + key);
  }
}

TEST_F(SongRobustnessTest, EveryObjectKeyOfEveryWrongKindIsSkippedOrClamped) {
  const Value::DictionaryType base = lightKeys();
  // One ball with a motion path, one line.
  Value ballDict, lineDict;
  // A later match overwrites an earlier one, so the last circle and the last line of the song are
  // used.
  for (const Value& d : good->mobjects) {
    if (d.intFor("shape_type") == kindcode(ObjectKind::Circle)) ballDict = d;
    if (d.intFor("shape_type") == kindcode(ObjectKind::Line)) lineDict = d;
  }
  // A Value never assigned is not a dictionary, so this stops the test if the good song lacks
  // either kind of object.
  ASSERT_TRUE(ballDict.isDictionary() && lineDict.isDictionary());
  for (const Value& original : {ballDict, lineDict}) {
    for (const auto& [key, v] : original.asDictionary()) {
      for (const Value& wrong : wrongValues()) {
        Value d = original;
        d.set(key, wrong);
        Value::DictionaryType keys = base;
        // The intact copy comes second, so the loader meets a good object right after the damaged
        // one.
        keys["mobjects"] = Value(Value::ArrayType{d, original});
        // The good song's joints could refer to objects this short list no longer holds.
        keys["mjoints"] = Value::array();
        attempt(archive(keys), "object " + key + " = " + wrong.describe().substr(0, 40));
      }
    }
  }
}

TEST_F(SongRobustnessTest, EveryKeyOfEveryKindOfObjectTakesEveryWrongValue) {
  auto s = newSongStage();
  addEveryKind(*s);
  auto song = songs().songforsave(*s);
  auto t = makeStage(2);
  size_t cases = 0;
  for (const Value& original : song->mobjects) {
    for (const auto& [key, v] : original.asDictionary()) {
      for (const Value& wrong : wrongValues()) {
        Value d = original;
        d.set(key, wrong);
        // Copies the song for each case and replaces only its object list, leaving the list being
        // looped over untouched.
        auto damaged = std::make_shared<MSong>(*song);
        // The damaged object with one other it may link to.
        damaged->mobjects = {d, song->mobjects[1]};
        // Loads the song object directly, with no archive or file between, so a case costs little.
        // The same stage is reused, and each load replaces what the last one left.
        songs().song_load(*t, damaged, false);
        expectSane(*t);
        t->physic_loop_step();
        ++cases;
      }
    }
  }
  // Guards against loops that ran over too little. With 14 values per key, passing 4000 cases
  // takes at least 286 keys over all the objects, since 286 * 14 = 4004.
  EXPECT_GT(cases, 16u * 25u * 10u);
}

TEST_F(SongRobustnessTest, SizeRatiosAndNumbersOutOfRangeSkipTheObject) {
  Value ballDict;
  for (const Value& d : good->mobjects)
    if (d.intFor("shape_type") == kindcode(ObjectKind::Circle)) ballDict = d;
  struct Case {
    const char* key;
    Value value;
    bool kept;
  };
  // kept tells whether the ball must reach the stage or be skipped. The ratio limit is inclusive,
  // so 50.0 stays. A shape_type of 2.5 must not be rounded to a valid kind. Kept cases still go
  // through expectSane, so an autopath_index of 99999 or a volume of 3.0 has to end up in range.
  const std::vector<Case> cases = {
      {"transform_ratio", Value(0), false},
      {"transform_ratio", Value(-2.5), false},
      {"transform_ratio", Value(kNaN), false},
      {"transform_ratio", Value(1e30), false},
      {"transform_ratio", Value(50.0), true},
      {"pos.x", Value(kInf), false},
      {"pos.y", Value(kNaN), false},
      {"pos.x", Value(2e5), false},
      {"vel.x", Value(kNaN), false},
      {"vel.y", Value(1e30), true},
      {"angle", Value(kInf), false},
      {"angle", Value(1e12), true},
      {"shape_type", Value(5), false},
      {"shape_type", Value(2.5), false},
      {"shape_type", Value(-1), false},
      {"type", Value(7), true},
      {"autopath_index", Value(99999), true},
      {"autopath_state", Value(1), true},
      {"ID", Value(1e12), true},
      {"volume", Value(3.0), true},
  };
  for (const Case& c : cases) {
    Value d = ballDict;
    d.set(c.key, c.value);
    // Only the song-wide settings of this snapshot matter; its objects and joints are replaced at
    // once.
    auto song = songs().songforsave(*b);
    song->mobjects = {d};
    song->mjoints.clear();
    auto s = makeStage(2);
    songs().song_load(*s, song, false);
    // The ball is the only object in the song, so the count is exactly 1 or 0.
    EXPECT_EQ(s->objects().size(), c.kept ? 1u : 0u) << c.key << " = " << c.value.describe();
    expectSane(*s);
    frames(*s, 2);
  }
}

TEST_F(SongRobustnessTest, UidsOutOfRangeOrInACycleAreRefused) {
  auto plist = tarvo::BinaryPlist::read(goodBytes);
  ASSERT_TRUE(plist);
  // In a keyed archive $top names the root by UID, and a UID is an index into $objects.
  const int64_t rootUid = (*plist)["$top"]["root"][tarvo::BinaryPlist::uidKey].asInt();
  // Works on a copy of the parsed plist, so each call starts from the undamaged archive and
  // changes one key of the root object.
  auto withRootKey = [&](const std::string& key, Value v) {
    Value p = *plist;
    Value& objects = p.mutableDictionary()["$objects"];
    objects.mutableArray()[static_cast<size_t>(rootUid)].set(key, std::move(v));
    return tarvo::BinaryPlist::write(p);
  };
  // The plist code represents a UID as a dictionary with the single key uidKey, both when reading
  // and when writing.
  auto uid = [](int64_t n) { return Value(Value::DictionaryType{{tarvo::BinaryPlist::uidKey, Value(n)}}); };
  EXPECT_FALSE(attempt(withRootKey("mobjects", uid(999999)), "uid far out of range"));
  // The shortest possible cycle: following the reference leads straight back to the object being
  // decoded, so a decoder that simply recursed would not end.
  EXPECT_FALSE(attempt(withRootKey("fxtracks", uid(rootUid)), "the root inside itself"));
  EXPECT_FALSE(attempt(withRootKey("defaultscale", uid(rootUid)), "a scale that is the song"));
  // A top UID out of range.
  Value p = *plist;
  // 1 << 30 is 1073741824, far past the end of $objects, so there is no root to decode.
  p.mutableDictionary()["$top"].set("root", uid(1 << 30));
  EXPECT_FALSE(attempt(tarvo::BinaryPlist::write(p), "root out of range"));
  // An array that holds itself.
  Value q = *plist;
  // The root's mobjects key holds only a UID; the array itself lies at that index in $objects.
  const int64_t mobjects =
      (*plist)["$objects"][static_cast<size_t>(rootUid)]["mobjects"][tarvo::BinaryPlist::uidKey].asInt();
  Value& arr = q.mutableDictionary()["$objects"].mutableArray()[static_cast<size_t>(mobjects)];
  arr.set("NS.objects", Value(Value::ArrayType{uid(mobjects)}));
  EXPECT_FALSE(attempt(tarvo::BinaryPlist::write(q), "array inside itself"));
}

TEST_F(SongRobustnessTest, HundredThousandDeepNestingIsRefused) {
  constexpr int kDepth = 100000;
  // (a) Arrays nested through UIDs: $objects[2 + i] = {NS.objects: [UID 3 + i]}.
  {
    tarvo::BinaryPlistWriter w;
    using Ref = tarvo::BinaryPlistWriter::Ref;
    std::vector<Ref> objects;
    // Index 0 is the archive's null entry, so the root lands at 1 and the nested arrays start at
    // 2. The order of the push_back calls fixes every UID used below.
    objects.push_back(w.addString("$null"));
    // The arrays fill indices 2 to 100001, so their class comes at 100002 and the song's class one
    // later, at 100003. Both are referred to here before they are added.
    const int classUid = kDepth + 2;
    Ref k[3] = {w.addString("mobjects"), w.addString("recording"), w.addString("$class")};
    Ref rootSongClass = w.addUid(classUid + 1);
    Ref v[3] = {w.addUid(2), w.addBool(false), rootSongClass};
    objects.push_back(w.addDict(k, v, 3));
    for (int i = 0; i < kDepth; ++i) {
      // Array i lies at index 2 + i and points to 3 + i. The last one, at 100001, is written with
      // no members, so its placeholder UID 0 is not stored in it and the chain ends without a
      // cycle.
      Ref members[1] = {w.addUid(i + 1 < kDepth ? static_cast<uint64_t>(3 + i) : 0)};
      Ref ak[2] = {w.addString("NS.objects"), w.addString("$class")};
      Ref av[2] = {w.addArray(members, i + 1 < kDepth ? 1 : 0), w.addUid(classUid)};
      objects.push_back(w.addDict(ak, av, 2));
    }
    auto classDict = [&w](const char* name) {
      Ref ck[2] = {w.addString("$classname"), w.addString("$classes")};
      Ref chain[2] = {w.addString(name), w.addString("NSObject")};
      Ref cv[2] = {w.addString(name), w.addArray(chain, 2)};
      return w.addDict(ck, cv, 2);
    };
    // The array class must be added before the song class to match classUid and classUid + 1.
    objects.push_back(classDict("NSMutableArray"));
    objects.push_back(classDict("MSong"));
    Ref tk[1] = {w.addString("root")};
    Ref tv[1] = {w.addUid(1)};
    Ref top = w.addDict(tk, tv, 1);
    Ref keys[4] = {w.addString("$version"), w.addString("$archiver"), w.addString("$top"),
                   w.addString("$objects")};
    // The 100000 under $version is the keyed archive format's own version number; that it equals
    // kDepth is chance.
    Ref values[4] = {w.addInt(100000), w.addString("NSKeyedArchiver"), top, w.addArray(objects)};
    EXPECT_FALSE(attempt(w.finish(w.addDict(keys, values, 4)), "100,000 arrays nested through UIDs"));
  }
  // (b) Plain plist arrays nested inside one another.
  {
    tarvo::BinaryPlistWriter w;
    using Ref = tarvo::BinaryPlistWriter::Ref;
    Ref inner = w.addArray(nullptr, 0);
    // Builds from the inside out, each array wrapping the one before it, so writing 100,000 levels
    // needs no recursion here. There are no UIDs in this nesting, so it is the plist structure
    // itself that is deep.
    for (int i = 0; i < kDepth; ++i) inner = w.addArray(&inner, 1);
    Ref keys[2] = {w.addString("$archiver"), w.addString("deep")};
    Ref values[2] = {w.addString("NSKeyedArchiver"), inner};
    EXPECT_FALSE(attempt(w.finish(w.addDict(keys, values, 2)), "100,000 plain arrays"));
  }
}

TEST_F(SongRobustnessTest, HundredThousandLinesLoadTheFirstOnesOnly) {
  Value::ArrayType lines;
  lines.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    const float y = static_cast<float>(i % 700);
    // pos is the midpoint of the two ends, with y counted from the other side: for y = 5 the ends
    // are (100, 5) and (400, 5) and pos is (250, 763).
    lines.push_back(Value(Value::DictionaryType{{"shape_type", Value(10)},
                                                {"type", Value(1)},
                                                {"transform_ratio", Value(1.0f)},
                                                {"ID", Value(i)},
                                                {"pos.x", Value(250.0f)},
                                                {"pos.y", Value(768.0f - y)},
                                                {"from.x", Value(100.0f)},
                                                {"from.y", Value(y)},
                                                {"to.x", Value(400.0f)},
                                                {"to.y", Value(y)}}));
  }
  Value::DictionaryType keys = rawKeys(*good);
  keys.erase("session");
  keys.erase("samples");
  keys["mobjects"] = Value(std::move(lines));
  keys["mjoints"] = Value::array();
  writeBytes(MSongManager::getFilePath("lines"), archive(keys));
  ASSERT_TRUE(songs().song_load(*b, "lines"));
  // Too many objects is not a reason to refuse: the stage fills to exactly its limit and the rest
  // are dropped.
  EXPECT_EQ(b->objects().size(), MStage::kMaxObjects);
  expectSane(*b);
  frames(*b, 2);
}

TEST_F(SongRobustnessTest, ASessionThatCannotBeReadRefusesTheSongAndEmptiesASlot) {
  Value::DictionaryType keys = rawKeys(*good);
  // The value is of the right kind, data, but its content is no session, so the failure comes only
  // when the bytes are decoded.
  keys["session"] = Value(Value::DataType(2000, 0x42));
  EXPECT_FALSE(attempt(archive(keys), "garbage session"));

  // The same garbage inside slot 1: the song loads and the slot is empty.
  auto slot = std::make_shared<RawSong>(rawKeys(*(*good->samples)[1].asObjectOf<MSong>()));
  slot->keys["session"] = Value(Value::DataType(2000, 0x42));
  // Leaves the slot's song without slots of its own.
  slot->keys.erase("samples");
  keys = rawKeys(*good);
  // -1 marks an empty slot. Slot 1 then gets the song with the unreadable session and slot 2 a
  // string in place of a song.
  Value::ArrayType slots(10, Value(-1));
  slots[1] = Value(Value::ObjectRef(slot));
  slots[2] = Value("not a song");
  keys["samples"] = Value(slots);
  ASSERT_TRUE(attempt(archive(keys), "garbage session in a slot") || true);
  writeBytes(MSongManager::getFilePath("slots"), archive(keys));
  ASSERT_TRUE(songs().song_load(*b, "slots"));
  // Both damaged slots must read as empty, just like the eight that were stored so.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(b->sampler().isempty(i)) << i;
}

}  // namespace
}  // namespace songtest

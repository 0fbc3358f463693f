// Song files: round trip of a busy stage, the keyed-archive layout as Python's
// plistlib reads it, the keys of an object dictionary, hand-made files with
// missing keys, unknown kinds, ropes found by body position, and the default
// scale written with the file.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "audioengine/kits/KitSampleLoader.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "stage/SongFixture.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/objects/ObjectKind.h"

namespace songtest {
namespace {

// Builds stages, turns them into songs and compares what loads back with what went in. The tests
// take one of two routes: through a file, with song_save, waitforwrites and then song_load by
// name, or through memory, with songforsave and song_load on the song object, which lets a test
// edit the dictionaries in between. On the file route the wait must come before the file is read,
// since the writing goes on apart from the call. The session, scale and kit managers are single
// instances shared by every stage in a test, so the order of saving, loading and changing them
// matters.
bool havePython() {
  // The function-local static runs the shell probe once per process and keeps the answer. The
  // status is 0 only when python3 starts and can import plistlib.
  static const bool have = std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
  return have;
}

// Gives back the raw status of std::system: 0 when the script ran to its end, nonzero when an
// assert in it failed or python3 did not start. The single quotes let both paths hold spaces, but
// neither may hold a single quote itself.
int runPython(const std::string& folder, const std::string& script, const std::string& arg) {
  const std::string path = folder + "/check.py";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Python opens the script.
  std::ofstream(path) << script;
  return std::system(("python3 '" + path + "' '" + arg + "'").c_str());
}

// Adds nothing to SongTest; it only gives these tests a suite name of their own.
class SongFormatTest : public SongTest {};

// Works in three generations: stage a writes the file, b loads and rewrites it, c loads that and
// writes it once more. The contents are compared between a and b, the bytes between the files of b
// and c.
TEST_F(SongFormatTest, BusyStageSavesReloadsAndSavesTheSameBytes) {
  auto a = newSongStage();
  fillStage(*a);
  // Slot 2 takes the stage as it is now and slot 7 takes it after one more object is added, so a
  // load that mixed up the slots or filled both alike would show in their object counts.
  a->sampler().sample(2);
  a->objectsadd(MObjectBasic::make(a.get(), 0, 0, cpv(300, 100), 1.5f));  // differs from slot 2
  a->sampler().sample(7);
  ASSERT_TRUE(songs().song_save(a.get()));
  // The save has only been handed over when song_save returns; reading the file before this wait
  // could find it absent or find the previous content.
  songs().waitforwrites();
  const std::string name = songs().currentsongfilename();
  // A second song built from the same unchanged stage, so the comparison below needs no decoding
  // of the file by hand.
  const auto before = songs().songforsave(*a);
  const std::vector<uint8_t> first = readBytes(MSongManager::getFilePath(name));
  ASSERT_FALSE(first.empty());

  auto b = makeStage(0);
  songshell.stage = b.get();
  ASSERT_TRUE(songs().song_load(*b, name));
  const auto after = songs().songforsave(*b);

  EXPECT_EQ(plain(Value(before->mobjects)), plain(Value(after->mobjects)));
  EXPECT_EQ(plain(Value(before->mjoints)), plain(Value(after->mjoints)));
  EXPECT_EQ(before->mobjects.size(), a->objects().size());
  EXPECT_EQ(after->mjoints.size(), 2u);
  EXPECT_EQ(b->objects().size(), a->objects().size());
  // Compared index by index, so the order of the objects has to survive as well as their IDs.
  for (size_t i = 0; i < a->objects().size(); ++i) EXPECT_EQ(b->objects()[i]->ID, a->objects()[i]->ID);
  EXPECT_EQ(b->currentID, a->currentID);
  for (int f = 0; f < 4; ++f)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(b->mixersettings_get(f, k), a->mixersettings_get(f, k)) << f << k;
  for (int send = 0; send < 2; ++send)
    for (int f = 0; f < 4; ++f)
      EXPECT_EQ(b->fxtracks().getfxtrack(send, f), a->fxtracks().getfxtrack(send, f));
  // A file without this key loads with every track on, so the one track that is off shows that the
  // value came from the file and not from the default.
  EXPECT_FALSE(b->fxtracks().getfxtrack(0, 2));
  // 500.5 has an exact binary form and the centre is stored as text, so an exact comparison holds
  // here.
  EXPECT_EQ(b->physic_view_center.x, 500.5);
  EXPECT_FLOAT_EQ(b->zoom_ratio, 0.75f);
  EXPECT_TRUE(b->magnetism);
  ASSERT_EQ(MScaleManager::instance().customscales()->size(), 3u);
  EXPECT_EQ((*MScaleManager::instance().customscales())[2]->scale(), 5);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b->sampler().isempty(i), i != 2 && i != 7) << i;
  // Slot 7 was sampled after exactly one objectsadd, hence the + 1 over slot 2.
  EXPECT_EQ(b->sampler().slot(7)->mobjects.size(), b->sampler().slot(2)->mobjects.size() + 1);
  auto session = SessionManager::instance().currentSession();
  EXPECT_FLOAT_EQ(session->bpm(), 133);
  EXPECT_TRUE(session->getStepEvent(31, 44, 39));
  EXPECT_TRUE(session->getStepEvent(5, 0, 3));

  // Reading a Session sets its slots' hold flags, so the first rewrite may
  // differ there; from then on a reload writes the very same bytes.
  ASSERT_TRUE(songs().song_save(b.get()));
  songs().waitforwrites();
  const std::vector<uint8_t> second = readBytes(MSongManager::getFilePath(name));
  // The third stage starts from the rewritten file, where the hold flags are already settled, so
  // its save has nothing left to change.
  auto c = makeStage(0);
  songshell.stage = c.get();
  ASSERT_TRUE(songs().song_load(*c, name));
  ASSERT_TRUE(songs().song_save(c.get()));
  songs().waitforwrites();
  EXPECT_TRUE(readBytes(MSongManager::getFilePath(name)) == second);
  // The rewrite may change the value of a flag but not the amount of data, so the lengths agree
  // even where the bytes do not.
  EXPECT_EQ(second.size(), first.size());
}

// The dictionaries of a stage, without the wave state an LFO advances by one
// step when it is loaded.
Value stableDicts(const MSong& song) {
  // Objects keep their position in the list, so entry i of two results stands for the same object
  // as long as both songs hold the same objects in the same order.
  Value::ArrayType out;
  for (const Value& d : song.mobjects) {
    Value p = plain(d);
    // The keys are dropped for LFOs alone; another kind that has a key of the same name still gets
    // it compared.
    if (p.intFor("shape_type") == kindcode(ObjectKind::Lfo))
      for (const char* k : {"curvevalue", "sineparam", "squareparam", "direction"})
        p.mutableDictionary().erase(k);
    out.push_back(p);
  }
  return Value(out);
}

// The links of the LFO and the switcher are followed on the loaded stage through the IDs of the
// saved one, which works because the IDs themselves are stored.
TEST_F(SongFormatTest, OneObjectOfEveryKindComesBackWithItsSettingsAndLinks) {
  auto a = newSongStage();
  a->paused = true;
  MStage* s = a.get();
  const EveryKind e = addEveryKind(*a);
  auto target = e.target;
  auto switched = e.switched;
  auto source = e.source;
  auto cross = e.cross;
  auto lfo = e.lfo;
  auto sw = e.sw;
  a->physic_planet_updateobjects();  // moving bodies take their orbits, as loading does
  ASSERT_TRUE(songs().song_save(s));
  songs().waitforwrites();
  const auto before = songs().songforsave(*a);
  // A set drops repeats, so 16 means sixteen different kinds on the stage, however many objects
  // there are. A kind added to addEveryKind changes this number.
  std::set<int> kinds;
  for (const auto& o : a->objects()) kinds.insert(o->shape_type);
  EXPECT_EQ(kinds.size(), 16u);

  auto b = makeStage(0);
  b->paused = true;
  songshell.stage = b.get();
  ASSERT_TRUE(songs().song_load(*b, songs().currentsongfilename()));
  const auto after = songs().songforsave(*b);
  const Value x = stableDicts(*before), y = stableDicts(*after);
  // Must stop the test on a mismatch, because the loop below uses an index of x in y.
  ASSERT_EQ(x.size(), y.size());
  // Goes key by key instead of comparing whole dictionaries, so that a failure names the object,
  // its kind, the key and both values.
  for (size_t i = 0; i < x.size(); ++i)
    for (const auto& [k, v] : x[i].asDictionary())
      EXPECT_EQ(v, y[i][k]) << "object " << i << " kind " << x[i].intFor("shape_type") << " key " << k << ": "
                            << v.describe() << " / " << y[i][k].describe();
  EXPECT_EQ(plain(Value(before->mjoints)), plain(Value(after->mjoints)));
  ASSERT_EQ(b->objects().size(), a->objects().size());

  auto lfo2 = std::dynamic_pointer_cast<MObjectLfo>(b->getobjectwithID(lfo->ID));
  ASSERT_TRUE(lfo2);
  // Checked with ASSERT before getobject() is followed, so a lost link ends the test instead of
  // being dereferenced.
  ASSERT_FALSE(lfo2->objectisnil());
  EXPECT_EQ(lfo2->getobject()->ID, target->ID);
  EXPECT_FLOAT_EQ(lfo2->lfofrequency, 0.6f);
  auto sw2 = std::dynamic_pointer_cast<MObjectSwitcher>(b->getobjectwithID(sw->ID));
  ASSERT_TRUE(sw2 && !sw2->objectisnil());
  EXPECT_EQ(sw2->getobject()->ID, switched->ID);
  // The threshold, the off state and the inactive flag of the switched object are stored
  // separately, so each is checked by itself.
  EXPECT_EQ(sw2->collthreshold, 3);
  EXPECT_FALSE(sw2->on);
  EXPECT_FALSE(b->getobjectwithID(switched->ID)->active);
  auto source2 = std::dynamic_pointer_cast<MObjectSource>(b->getobjectwithID(source->ID));
  ASSERT_TRUE(source2);
  EXPECT_EQ(source2->trackindex(), 3);
  EXPECT_EQ(source2->sourceshapetype(), 2);
  EXPECT_FLOAT_EQ(source2->impulseratio(), 0.8f);
  EXPECT_EQ(source2->sourcecollcountbeforedie(), 5);
  EXPECT_FLOAT_EQ(b->getobjectwithID(cross->ID)->angvel, 4.0f);
  EXPECT_TRUE(b->physic_planetexists);
  // Index 9 relies on the order in which addEveryKind adds its objects; moving the effect there
  // makes this cast give null.
  auto fx = std::dynamic_pointer_cast<MObjectFx>(b->objects()[9]);
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->effectindex(), 1);
  frames(*b, 30);  // and it runs
}

// Reads the file with a parser that shares no code with the app, so a mistake made alike in the
// app's writer and reader cannot cancel itself out.
TEST_F(SongFormatTest, PythonReadsTheKeyedArchiveLayoutAndKeys) {
  if (!havePython()) GTEST_SKIP() << "python3 with plistlib is not installed";
  auto a = newSongStage();
  fillStage(*a);
  // Fills slot 3 alone; the script expects -1 in the other nine slots and a nested MSong without
  // its own 'samples' in this one.
  a->sampler().sample(3);
  ASSERT_TRUE(songs().song_save(a.get()));
  songs().waitforwrites();
  const std::string path = MSongManager::getFilePath(songs().currentsongfilename());
  // Objects in the archive refer to each other by UID, an index into '$objects', and get() follows
  // one such step; arr() and dic() unpack the archived array and dictionary classes. The session
  // is an archive of its own stored as data, so it is parsed a second time. The isinstance checks
  // matter because in Python 3 == 3.0 and True == 1, so equality alone would not notice a number
  // stored with the wrong type. The expected values, such as 0.25 at knobs[1][0], are those
  // fillStage puts on the stage.
  const char* script = R"PY(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
assert d['$archiver'] == 'NSKeyedArchiver' and d['$version'] == 100000, d.keys()
objs = d['$objects']
assert objs[0] == '$null'
def get(u):
    assert isinstance(u, plistlib.UID), u
    return objs[u.data]
root = get(d['$top']['root'])
assert get(root['$class'])['$classname'] == 'MSong'
assert get(root['$class'])['$classes'] == ['MSong', 'NSObject']
assert root['recording'] is False
for k in ['name','session','stageviewcenter','stageviewanchorpoint','speed_ratio','gravity_ratio','transform_ratio',
          'shape_type','zoom_ratio','mobjects','mjoints','mixersettings','customscales','setkitindex','circlekitindex',
          'squarekitindex','trianglekitindex','rectanglekitindex','currentskin','magnetism','timelineframes',
          'timelineobjects','defaultscale','scaletimescale','sequencerindex','locked','samples','fxtracks']:
    assert k in root, k
assert get(root['speed_ratio']) == 0.5 and isinstance(get(root['speed_ratio']), float)
assert isinstance(get(root['shape_type']), int)
assert get(root['magnetism']) is True
assert get(root['stageviewcenter']) == '{500.5, 390.25}', get(root['stageviewcenter'])
assert get(root['name']) == '#1'
session = plistlib.loads(get(root['session']))
assert session['$archiver'] == 'NSKeyedArchiver'
sroot = session['$objects'][session['$top']['root'].data]
assert session['$objects'][sroot['$class'].data]['$classname'] == 'Session'
def arr(u):
    a = get(u)
    assert get(a['$class'])['$classname'] == 'NSMutableArray'
    return a['NS.objects']
def dic(u):
    a = get(u)
    assert get(a['$class'])['$classname'] == 'NSMutableDictionary'
    return {get(k): v for k, v in zip(a['NS.keys'], a['NS.objects'])}
knobs = [[get(x) for x in arr(r)] for r in arr(root['mixersettings'])]
assert len(knobs) == 4 and all(len(k) == 5 for k in knobs), knobs
assert knobs[1][0] == 0.25 and knobs[3][4] == 3 and isinstance(knobs[3][4], int), knobs
objects = [dic(o) for o in arr(root['mobjects'])]
common = {'ID','type','shape_type','transform_ratio','fromsource','fromsourceID','collcountbeforedie','pos.x','pos.y',
          'vel.x','vel.y','angle','angleVel','angvel','dragged','active','autopath_points','autopath_index',
          'autopath_state','dragging'}
extra = {'volume','pitch','length','pan','muted'}
balls = [o for o in objects if get(o['shape_type']) in (0,1,2,3)]
assert balls and all(set(o.keys()) == common | extra for o in balls), [set(o.keys()) ^ (common | extra) for o in balls]
lines = [o for o in objects if get(o['shape_type']) == 10]
assert all(set(o.keys()) == common | extra | {'from.x','from.y','to.x','to.y','initlength'} for o in lines)
assert any(get(o['fromsourceID']) == 7 and get(o['fromsource']) is True for o in balls)
path = [get(p) for p in arr([o for o in balls if get(o['autopath_state']) == 2][0]['autopath_points'])]
assert get(path[0]['$class'])['$classname'] == 'NSValue' and path[0]['NS.special'] == 1
assert get(path[1]['NS.pointval']) == '{11.5, 21.25}', get(path[1]['NS.pointval'])
joints = [dic(j) for j in arr(root['mjoints'])]
assert len(joints) == 2 and all(set(j.keys()) == {'shape_type','bodyA.pos.x','bodyA.pos.y','bodyB.pos.x','bodyB.pos.y',
    'anchr1.x','anchr1.y','anchr2.x','anchr2.y'} for j in joints)
scales = [get(s) for s in arr(root['customscales'])]
assert get(scales[0]['$class'])['$classname'] == 'MScale' and 'scale' in scales[0] and 'rootnote' in scales[0]
fx = get(root['fxtracks'])
assert get(fx['$class'])['$classname'] == 'MStageFxTracks'
rows = [[get(c) for c in arr(r)] for r in arr(fx['fxtracks'])]
assert len(rows) == 2 and all(len(r) == 4 for r in rows)
assert get(rows[0][2]['$class'])['$classname'] == 'MStageFxTrack' and rows[0][2]['active'] is False
slots = [get(s) for s in arr(root['samples'])]
assert len(slots) == 10 and [s for i, s in enumerate(slots) if i != 3] == [-1] * 9, slots
nested = slots[3]
assert get(nested['$class'])['$classname'] == 'MSong' and get(nested['name']) == '' and 'samples' not in nested
assert 'session' in nested
print('ok')
)PY";
  EXPECT_EQ(runPython(root.string(), script, path), 0);
}

// The 25 keys are the 20 common ones and the 5 sound values that the Python script above also
// lists. A key added to the format has to be added in both places.
TEST_F(SongFormatTest, ALoneBallWritesTheCommonKeysAndItsSoundValues) {
  auto s = makeStage(0);
  auto b = ball(*s, 0, 0, 100, 100);
  const Value d = b->object2dict();
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.asDictionary()) keys.push_back(k);
  // Vectors are compared in order, so a new key must go where the dictionary's iteration yields
  // it, which is the sorted order used here.
  const std::vector<std::string> want = {"ID",
                                         "active",
                                         "angle",
                                         "angleVel",
                                         "angvel",
                                         "autopath_index",
                                         "autopath_points",
                                         "autopath_state",
                                         "collcountbeforedie",
                                         "dragged",
                                         "dragging",
                                         "fromsource",
                                         "fromsourceID",
                                         "length",
                                         "muted",
                                         "pan",
                                         "pitch",
                                         "pos.x",
                                         "pos.y",
                                         "shape_type",
                                         "transform_ratio",
                                         "type",
                                         "vel.x",
                                         "vel.y",
                                         "volume"};
  EXPECT_EQ(keys, want);
  // While a path is being recorded the dictionary says state 0 but already carries the points, one
  // per frame: 3 frames, 3 points.
  b->autopath_rec();
  frames(*s, 3);
  const Value recording = b->object2dict();
  EXPECT_EQ(recording.intFor("autopath_state"), 0);
  EXPECT_EQ(recording["autopath_points"].size(), 3u);
}

TEST_F(SongFormatTest, AFileWithOnlyRecordingLoadsWithDefaults) {
  auto s = newSongStage();
  const std::string path = MSongManager::getFilePath("onlyrecording");
  // Nothing has been saved in this test yet, so the songs folder may not exist, and writeBytes
  // goes straight to the path.
  std::filesystem::create_directories(MSongManager::songsfolder());
  // Archives a song whose only key is 'recording', so whatever the loaded stage holds beyond that
  // comes from the loader's defaults.
  writeBytes(path, tarvo::KeyedArchiver::archivedData(RawSong({{"recording", Value(false)}})));
  auto b = makeStage(0);
  ASSERT_TRUE(songs().song_load(*b, "onlyrecording"));
  EXPECT_TRUE(b->objects().empty());
  EXPECT_EQ(b->currentID, 0);
  for (int send = 0; send < 2; ++send)
    for (int f = 0; f < 4; ++f) EXPECT_TRUE(b->fxtracks().getfxtrack(send, f));
  EXPECT_GT(b->physic_speed_ratio, 0);
  EXPECT_TRUE(SessionManager::instance().currentSession() != nullptr);
  EXPECT_EQ(songs().getsongname(), "");
}

// The stage in the recording form, written and read back.
std::shared_ptr<MSong> recordingOf(MStage& s) {
  // The last argument picks the recording form. The name and the session are passed in all the
  // same, and the test below checks that neither comes back.
  MSong recording(s, "ignored", SessionManager::instance().currentSession(), true);
  // The constructor does not bring in the objects and ropes; this separate call adds them before
  // the song is archived.
  recording.addstagecontents(s);
  return MSongManager::songfromdata(tarvo::KeyedArchiver::archivedData(recording));
}

// Checks the two halves of the recording form: what is absent from the archive, and that loading
// it leaves alone what it does not carry.
TEST_F(SongFormatTest, TheRecordingFormCarriesOnlyTheScene) {
  auto s = newSongStage();
  fillStage(*s);
  auto read = recordingOf(*s);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->recording);
  EXPECT_TRUE(read->name.empty());
  EXPECT_FALSE(read->hassession());
  EXPECT_FALSE(read->mixersettings.has_value());
  EXPECT_FALSE(read->fxtracks);
  EXPECT_EQ(read->mobjects.size(), s->objects().size());
  // Applying it rebuilds the scene and leaves the knobs and the Session alone.
  s->mixersettings_set(0, 0, 0.33f);
  auto session = SessionManager::instance().currentSession();
  auto t = makeStage(0);
  // Set before the load, so that a load which wrote the knobs in spite of their absence would
  // replace the 0.33.
  t->mixersettings_set(0, 0, 0.33f);
  songs().song_load(*t, read, false);
  EXPECT_EQ(t->objects().size(), s->objects().size());
  EXPECT_FLOAT_EQ(t->mixersettings_get(0, 0), 0.33f);
  // Compares the pointers: the very same session must stay current, not an equal copy.
  EXPECT_EQ(SessionManager::instance().currentSession(), session);
}

// A scene alone names no kits: opened after going home has let the kits go,
// it plays with the kits in use, loaded again; with them loaded it leaves them.
TEST_F(SongFormatTest, ARecordingOpenedWithTheKitsLetGoLoadsTheKitsInUse) {
  // Takes the place of the real loader and only notes the slot numbers, so the test can count
  // loads and unloads without any audio.
  struct Loader : KitSampleLoader {
    std::vector<int> loaded, unloaded;
    void loadAudioData(int slot, const std::string&, const Value&) override { loaded.push_back(slot); }
    void unloadAudioData(int slot) override { unloaded.push_back(slot); }
  } loader;
  // Clears the loader on every way out, including an ASSERT that returns early. It is declared
  // after the loader and so destroyed before it, which means the kit manager never keeps a pointer
  // to a dead object.
  struct Restore {
    ~Restore() { MKitManager::setSampleLoader(nullptr); }
  } restore;
  MKitManager::setSampleLoader(&loader);
  auto s = newSongStage();
  fillStage(*s);
  auto read = recordingOf(*s);
  ASSERT_TRUE(read);
  MKitManager& kits = MKitManager::instance();
  kits.unloadcurrentkits();
  EXPECT_EQ(loader.unloaded.size(), 24u);
  EXPECT_TRUE(kits.kitsunloaded());
  // Forgets the loads made while the stage was set up, so the next count belongs to song_load
  // alone.
  loader.loaded.clear();
  auto t = makeStage(0);
  songs().song_load(*t, read, false);
  EXPECT_EQ(loader.loaded.size(), 24u);
  EXPECT_FALSE(kits.kitsunloaded());
  loader.loaded.clear();
  // The kits are in memory by now, so the same recording opened again must ask for no slot at all;
  // reloading them would be needless work at each opening.
  songs().song_load(*t, read, false);
  EXPECT_TRUE(loader.loaded.empty());
}

TEST_F(SongFormatTest, UnknownKindsAreSkippedAndALineComesBackExactly) {
  auto s = newSongStage();
  // Takes out the floor that a new song starts with, leaving the line as the only object to count.
  s->removeallobjects();
  auto line = MObjectLine::make(s.get(), cpv(100, 200), cpv(400, 200), 1);
  s->objectsadd(line);
  Value five = line->object2dict();
  // A copy of the line that differs only in its kind number, so the kind alone can be the reason
  // it is left out.
  five.set("shape_type", Value(5));
  Value lineDict = line->object2dict();
  auto song = songs().songforsave(*s);
  // The unknown entry comes first, so a loader that stopped at it instead of passing over it would
  // also lose the line.
  song->mobjects = {five, lineDict};
  auto b = makeStage(0);
  songs().song_load(*b, song, false);
  ASSERT_EQ(b->objects().size(), 1u);
  auto* rebuilt = dynamic_cast<MObjectLine*>(b->objects()[0].get());
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->from.x, 100);
  EXPECT_EQ(rebuilt->from.y, 200);
  EXPECT_EQ(rebuilt->to.x, 400);
  EXPECT_EQ(rebuilt->to.y, 200);
  EXPECT_EQ(rebuilt->type, 1);
}

TEST_F(SongFormatTest, HighestIDSetsTheNextIDAndNoObjectsLeaveItAtZero) {
  auto s = newSongStage();
  auto b1 = ball(*s, 0, 0, 100, 100);
  // Higher than the ID of the floor already on the stage, so the next free ID must be 17 + 1 = 18,
  // whatever the number of objects.
  b1->ID = 17;
  auto song = songs().songforsave(*s);
  auto b = makeStage(0);
  songs().song_load(*b, song, false);
  EXPECT_EQ(b->currentID, 18);
  song->mobjects.clear();
  // Loaded into the same stage, where currentID is 18 from the load before: it has to be reset,
  // not merely left alone.
  songs().song_load(*b, song, false);
  EXPECT_EQ(b->currentID, 0);
}

TEST_F(SongFormatTest, RopesFindTheirBodiesByPositionAndARopeWithoutBodiesIsSkipped) {
  auto s = newSongStage();
  // Without the floor the three balls are objects 0, 1 and 2, which the checks at the end rely on.
  s->removeallobjects();
  auto x = ball(*s, 0, 1, 300, 300);
  auto y = ball(*s, 0, 1, 300, 300);  // same position as x
  auto z = ball(*s, 1, 1, 600, 300);
  // The rope is tied to y, not x. The file stores only where its bodies are, and x and y share a
  // point, so that difference cannot be recovered on loading.
  s->jointsadd(MJoint::make(s.get(), 0, y->body, z->body, cpvzero, cpvzero));
  auto song = songs().songforsave(*s);
  Value lost = song->mjoints[0];
  // No body is at this x, so one end of the second rope finds nothing and the whole rope is
  // dropped: two go in, one comes out.
  lost.set("bodyA.pos.x", Value(12345.0f));
  song->mjoints.push_back(lost);
  auto b = makeStage(0);
  songs().song_load(*b, song, false);
  ASSERT_EQ(b->joints().size(), 1u);
  cpConstraint* c = b->joints()[0]->joint();
  EXPECT_EQ(cpConstraintGetBodyA(c), b->objects()[0]->body);  // the first one in the space at that point
  EXPECT_EQ(cpConstraintGetBodyB(c), b->objects()[2]->body);
}

// The stage keeps such a rope in its own list while the physics space does not contain it, so
// saving has to go by the stage's list.
TEST_F(SongFormatTest, ARopeWaitingOutsideTheSpaceIsSavedAndLoaded) {
  auto s = newSongStage();
  parkedRope(*s);
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  auto b = makeStage(0);
  songshell.stage = b.get();
  ASSERT_TRUE(songs().song_load(*b, songs().currentsongfilename()));
  ASSERT_EQ(b->joints().size(), 1u);
  cpConstraint* c = b->joints()[0]->joint();
  // The two ends are told apart by where their bodies stand, 300 and 700, as the rope is stored by
  // body position.
  EXPECT_EQ(cpBodyGetPosition(cpConstraintGetBodyA(c)).x, 300);
  EXPECT_EQ(cpBodyGetPosition(cpConstraintGetBodyB(c)).x, 700);
  b->physic_loop_step();  // it waits outside the space again
  EXPECT_FALSE(cpSpaceContainsConstraint(b->space(), c));
  // Being out of the space must not drop the rope from the stage, or the next save would lose it.
  EXPECT_EQ(b->joints().size(), 1u);
}

TEST_F(SongFormatTest, TheFileCarriesTheDefaultScaleOfTheMomentItIsWritten) {
  auto s = newSongStage();
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(5, 0));
  // Slot 4 is sampled while the default scale is 5 with root 0; the default becomes 3 with root 2
  // before the save. Both the song and the slot inside it must then read 3, so the scale is taken
  // at writing and not at sampling.
  s->sampler().sample(4);
  MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(3, 2));
  ASSERT_TRUE(songs().song_save(s.get()));
  songs().waitforwrites();
  auto read = MSongManager::readsong(MSongManager::getFilePath(songs().currentsongfilename()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->defaultscale->scale(), 3);
  // The slots are part of the samples list, and a filled one is a complete MSong nested in the
  // outer one.
  auto slot = (*read->samples)[4].asObjectOf<MSong>();
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->defaultscale->scale(), 3);
  EXPECT_EQ(slot->defaultscale->rootnote(), 2);
}

TEST_F(SongFormatTest, ObjectsComeBackWithTheirOwnSoundValues) {
  auto s = newSongStage();
  auto b = ball(*s, 2, 0, 100, 100);
  // Only volume and muted are changed; pitch is left as it was to check that an unset value comes
  // back as -1 and not as a number of its own.
  b->volume = 0.3f;
  b->muted = true;
  auto song = songs().songforsave(*s);
  auto c = makeStage(0);
  songs().song_load(*c, song, false);
  // The ball was added after the floor, so it is the last object.
  auto back = c->objects().back();
  EXPECT_FLOAT_EQ(back->volume, 0.3f);
  EXPECT_EQ(back->pitch, -1);
  EXPECT_TRUE(back->muted);
  // Files without the keys load the objects with the family's knobs.
  for (auto& d : song->mobjects)
    for (const char* k : {"volume", "pitch", "length", "pan", "muted"}) d.mutableDictionary().erase(k);
  songs().song_load(*c, song, false);
  EXPECT_EQ(c->objects().back()->volume, -1);
  EXPECT_FALSE(c->objects().back()->muted);
}

}  // namespace
}  // namespace songtest

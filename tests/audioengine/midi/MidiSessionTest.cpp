// The stored MIDI settings: what loads from which record, endpoint entries,
// the autosave scheme, and the record as another plist reader sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "audioengine/EngineNotifications.h"
#include "audioengine/midi/MidiFixture.h"
#include "platform/foundation/Log.h"

namespace {

using miditest::MidiTest;
using miditest::RawRecord;
using tarvo::Value;

// Builds an endpoint entry as the settings store it. The tests compare whole entries for equality,
// so the keys and the kinds of value must match exactly. The reference is a long long so that one
// wider than 32 bits can be stored.
Value entry(long long ref, const char* name, bool notes, bool clocks) {
  Value e = Value::dictionary();
  e.set("endpoint", Value(ref));
  e.set("name", Value(name));
  e.set("notes", Value(notes));
  e.set("clocks", Value(clocks));
  return e;
}

MidiConnection source(uint32_t ref, const char* name) {
  return MidiConnection::initAsSource({ref, name, "client"});
}

// One stored record and what loading it must give. There is no field for velocity, because it is
// expected to be on in every row.
struct ReadCase {
  const char* what;
  Value::DictionaryType record;
  int32_t channel;
  bool running, omni, thru;
  int64_t inputID;
  size_t sources, destinations;
};

TEST_F(MidiTest, SettingsReadTable) {
  // The two entries have opposite marks and different references and names, so they cannot be
  // mistaken for each other.
  const Value::ArrayType two = {entry(0x1400, "Keys", true, false), entry(0x1401, "Pads", false, true)};
  // Each row stores only the keys it is about and expects the defaults for the rest: channel 0,
  // running and omni off, thru on, and the fixed input identifier. A bad value falls back alone:
  // channel 16 is outside 0 to 15 and becomes 0, while isRunning beside it is still read. The
  // legacy key storedDestinations fills the sources, despite its name, but only when savedSources
  // is absent.
  const ReadCase cases[] = {
      {"velocity stored off",
       {{"hasVelocityOn", false}, {"channel", 3}},
       3,
       false,
       false,
       true,
       7813781309,
       0,
       0},
      {"no channel key",
       {{"isRunning", true}, {"hasOmniOn", true}, {"hasThruOn", false}},
       0,
       true,
       true,
       false,
       7813781309,
       0,
       0},
      {"legacy key",
       {{"storedDestinations", two}, {"savedDestinations", Value::ArrayType{two[0]}}},
       0,
       false,
       false,
       true,
       7813781309,
       2,
       1},
      {"saved sources win over legacy",
       {{"savedSources", Value::ArrayType{two[1]}}, {"storedDestinations", two}},
       0,
       false,
       false,
       true,
       7813781309,
       1,
       0},
      {"identifiers", {{"virtualInputID", 42ll}, {"channel", 15}}, 15, false, false, true, 42, 0, 0},
      {"channel out of range",
       {{"channel", 16}, {"isRunning", true}},
       0,
       true,
       false,
       true,
       7813781309,
       0,
       0},
      {"values of the wrong kind",
       {{"channel", "nine"}, {"hasThruOn", "yes"}, {"savedSources", 5}},
       0,
       false,
       false,
       true,
       7813781309,
       0,
       0},
      {"entries that are not dictionaries dropped",
       {{"savedSources", Value::ArrayType{two[0], Value(3)}}},
       0,
       false,
       false,
       true,
       7813781309,
       1,
       0},
  };
  for (const ReadCase& c : cases) {
    // Each row starts without a record, so nothing from the row before can show through.
    tarvo::UserDefaults::standard().removeObjectForKey(EngineSettingsKeys::kMidiSession);
    store(EngineSettingsKeys::kMidiSession, RawRecord(MidiSession::kClassName, c.record));
    auto s = MidiSession::loadSaved();
    EXPECT_EQ(s->channel(), c.channel) << c.what;
    EXPECT_EQ(s->isRunning(), c.running) << c.what;
    EXPECT_EQ(s->hasOmniOn(), c.omni) << c.what;
    EXPECT_EQ(s->hasThruOn(), c.thru) << c.what;
    // This holds for the row that stores false as well: the stored velocity setting is not taken
    // over.
    EXPECT_TRUE(s->hasVelocityOn()) << c.what;
    EXPECT_EQ(s->virtualInputID(), c.inputID) << c.what;
    EXPECT_EQ(s->savedSources().size(), c.sources) << c.what;
    EXPECT_EQ(s->savedDestinations().size(), c.destinations) << c.what;
  }
}

TEST_F(MidiTest, NoRecordGivesTheExactDefaults) {
  auto s = MidiSession::loadSaved();
  EXPECT_EQ(s->channel(), 0);
  EXPECT_FALSE(s->isRunning());
  EXPECT_FALSE(s->hasOmniOn());
  EXPECT_TRUE(s->hasThruOn());
  EXPECT_TRUE(s->hasVelocityOn());
  EXPECT_EQ(s->virtualInputID(), 7813781309);
  EXPECT_EQ(s->virtualOutputID(), 7813781310);
  EXPECT_TRUE(s->savedSources().empty());
  EXPECT_TRUE(s->savedDestinations().empty());
  // Settings made from defaults are clean, so the autosave has no reason to write them.
  EXPECT_FALSE(s->doSave());
}

TEST_F(MidiTest, UnreadableRecordsGiveTheDefaults) {
  // The bytes begin with the proper signature of a binary plist, so a look at the header alone
  // would accept them.
  const std::vector<uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  std::vector<uint8_t> truncated =
      tarvo::KeyedArchiver::archivedData(RawRecord(MidiSession::kClassName, {{"channel", 9}}));
  truncated.resize(truncated.size() / 2);
  // This archive is well formed but holds a map. Under the settings key its class is wrong; under
  // the map key it is a map without "mappings", which loads as all empty.
  const std::vector<uint8_t> wrongClass = tarvo::KeyedArchiver::archivedData(RawRecord("MidiMap", {}));
  // Registering the class makes the map archive name a known class, so the settings have to turn
  // it down for being the wrong one, not for being unknown.
  MidiMap::registerArchiveClass();
  // The last value is a string and not data at all, so loading must check the kind before it tries
  // to unarchive.
  for (const Value& v : {Value(garbage), Value(truncated), Value(wrongClass), Value("text")}) {
    for (const char* key : {EngineSettingsKeys::kMidiSession, EngineSettingsKeys::kMidiMap})
      tarvo::UserDefaults::standard().setObject(key, v);
    auto s = MidiSession::loadSaved();
    EXPECT_EQ(s->channel(), 0);
    EXPECT_TRUE(s->hasThruOn());
    EXPECT_EQ(s->virtualOutputID(), 7813781310);
    auto m = MidiMap::loadSaved();
    for (int i = 0; i < MidiMap::kSlots; ++i) EXPECT_EQ(m->mapping(i), MidiMapStruct{});
  }
  // The controller comes up on them too.
  EXPECT_EQ(controller().status(), 0);
  EXPECT_EQ(controller().getChannel(), 0);
}

// An entry matches when either its reference or its name fits. The list is gone through in order
// and the first match decides alone; marks of later matches are not merged in. The source {0x1400,
// "Pads"} fits all three entries, by reference, by name and by reference again, and gets the notes
// mark of the first.
TEST_F(MidiTest, MatchingByReferenceOrNameFirstEntryWins) {
  store(EngineSettingsKeys::kMidiSession,
        RawRecord(MidiSession::kClassName,
                  {{"savedSources",
                    Value::ArrayType{entry(0x1400, "Keys", true, false), entry(0x2000, "Pads", false, true),
                                     entry(0x1400, "Other", false, true)}}}));
  auto s = MidiSession::loadSaved();
  // Old name under a new reference: the old flags.
  EXPECT_TRUE(s->getMidiConnectionNotes(source(0x3300, "Keys")));
  // The third entry has the clocks mark but neither the name nor the reference asked for, so it
  // does not count.
  EXPECT_FALSE(s->getMidiConnectionClocks(source(0x3300, "Keys")));
  // Reference of the first entry, name of the second: the first wins.
  EXPECT_TRUE(s->getMidiConnectionNotes(source(0x1400, "Pads")));
  // Name of the first entry, reference of the second: the first wins too.
  EXPECT_FALSE(s->getMidiConnectionClocks(source(0x2000, "Keys")));
  // Only the low 32 bits of a stored reference count.
  store(EngineSettingsKeys::kMidiSession,
        RawRecord(MidiSession::kClassName,
                  {{"savedSources", Value::ArrayType{entry(0x100001400ll, "X", true, true)}}}));
  // The stored 0x100001400 keeps 0x1400 in its low 32 bits. The names X and Y differ, so only the
  // reference can have matched.
  EXPECT_TRUE(MidiSession::loadSaved()->getMidiConnectionClocks(source(0x1400, "Y")));
  // A connection that is neither source nor destination: NO.
  MidiConnection neither;
  // The name is one that the sources do hold, so a NO can only mean that no list was searched.
  neither.name = "Keys";
  EXPECT_FALSE(s->getMidiConnectionNotes(neither));
}

TEST_F(MidiTest, AddsAndSetsThatChangeNothing) {
  MidiSession s;
  s.addConnection(source(0x1400, "Keys"));
  ASSERT_EQ(s.savedSources().size(), 1u);
  // A new entry starts with both marks off.
  EXPECT_EQ(s.savedSources()[0], entry(0x1400, "Keys", false, false));
  s.addConnection(source(0x1400, "Keys"));
  // The same name under a new reference counts as known: no entry is added, and the stored one
  // keeps its old reference 0x1400, as the check further down shows.
  s.addConnection(source(0x9999, "Keys"));
  EXPECT_EQ(s.savedSources().size(), 1u);
  MidiConnection neither;
  neither.endpoint = 7;
  // With neither direction set there is no list to add to, and the connection is dropped.
  s.addConnection(neither);
  EXPECT_TRUE(s.savedDestinations().empty());
  s.addConnection(MidiConnection::initAsDestination({0x1500, "Synth", "c"}));
  EXPECT_EQ(s.savedDestinations().size(), 1u);

  // Setting a mark changes entries that are already stored; for an unknown endpoint it does not
  // create one.
  s.setMidiSourceWithNotes(source(0x7777, "Nobody"), true);
  s.setMidiDestinationWithClocks(source(0x1400, "Keys"), true);  // not in the destinations' list
  EXPECT_EQ(s.savedSources()[0], entry(0x1400, "Keys", false, false));
  EXPECT_EQ(s.savedDestinations()[0], entry(0x1500, "Synth", false, false));
  s.setMidiSourceWithClocks(source(0x1400, "Keys"), true);
  EXPECT_EQ(s.savedSources()[0], entry(0x1400, "Keys", false, true));
  // The clocks mark did change just above, yet nothing is waiting to be saved. The session's own
  // add and mark calls do not raise doSave(), so a caller that relies on the autosave has to see
  // to that itself.
  EXPECT_FALSE(s.doSave());
}

TEST_F(MidiTest, PrintTracesTheSettingsOnlyWhenVerbose) {
  MidiSession session;
  session.setChannel(3);
  session.addConnection(source(0x1400, "Keys"));
  session.addConnection(source(0x1500, "Pads"));
  session.addConnection(MidiConnection::initAsDestination({0x1800, "Synth", "Module"}));

  // The verbose switch is global. It is set here so that the outcome does not depend on an earlier
  // test, and it is turned off again below for the ones that follow.
  tarvo::Log::setVerbose(false);
  testing::internal::CaptureStderr();
  session.print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  tarvo::Log::setVerbose(true);
  testing::internal::CaptureStderr();
  session.print();
  const std::string out = testing::internal::GetCapturedStderr();
  tarvo::Log::setVerbose(false);
  // The line breaks after the two name lists pin down their ends, so an extra endpoint or a
  // trailing comma would fail.
  for (const char* line : {"channel=3", "isRunning=0", "hasOmniOn=0", "hasThruOn=1",
                           "virtualInputID=7813781309", "virtualOutputID=7813781310",
                           "sources=Keys, Pads\n", "destinations=Synth\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  // One rule line first and one last.
  const std::string rule = "----------------------------------\n";
  EXPECT_LT(out.find(rule), out.find("channel=")) << out;
  // The last rule line must end exactly where the output ends, so nothing may be printed after it.
  EXPECT_EQ(out.rfind(rule), out.size() - rule.size()) << out;
}

TEST_F(MidiTest, RoundTripKeepsEveryStoredValue) {
  MidiSession s;
  s.setChannel(7);
  s.setIsRunning(true);
  s.setHasOmniOn(true);
  s.setHasThruOn(false);
  s.addConnection(source(0x1400, "Keys"));
  s.setMidiSourceWithNotes(source(0x1400, "Keys"), true);
  s.saveSession();
  auto back = MidiSession::loadSaved();
  // Comparing the two archives byte for byte covers every stored value, including those that have
  // no check of their own here.
  EXPECT_EQ(tarvo::KeyedArchiver::archivedData(*back), tarvo::KeyedArchiver::archivedData(s));
  EXPECT_EQ(back->channel(), 7);
  // Reference 1 was never stored, so the mark is found by name.
  EXPECT_TRUE(back->getMidiConnectionNotes(source(1, "Keys")));
}

TEST_F(MidiTest, AutosaveFollowsTheHandDrivenClock) {
  // The controller has to exist before the clock is moved, because the two seconds are counted
  // from its creation.
  MidiController& c = controller();
  // The map is marked by its creation: written 2 s after launch; the clean settings are not.
  advance(1.9);
  EXPECT_TRUE(stored(EngineSettingsKeys::kMidiMap).empty());
  // The clock is now at 2.1 s, just past the first tick.
  advance(0.2);
  EXPECT_EQ(MidiMap::loadSaved()->mappingsData(), MidiMap().mappingsData());
  EXPECT_TRUE(stored(EngineSettingsKeys::kMidiSession).empty());

  // Entering the background writes the clean settings and stops both timers.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAppDidEnterBackground);
  // Nothing was pending in the settings, so it is going into the background that writes them,
  // whether or not they have changed.
  EXPECT_FALSE(stored(EngineSettingsKeys::kMidiSession).empty());
  EXPECT_FALSE(c.session().autoSave().timerRunning());
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAppWillEnterForeground);
  EXPECT_TRUE(c.session().autoSave().timerRunning());

  // Step recording defers a pending change; the first tick after it writes.
  tarvo::UserDefaults::standard().removeObjectForKey(EngineSettingsKeys::kMidiSession);
  // The stored record was removed just before, so any write from here on can be seen. Setting the
  // channel through the controller marks the settings as changed.
  c.setChannel(5);
  stepsRecording = true;
  // Four seconds are long enough for ticks to come while the steps are being recorded. They must
  // neither write nor forget the change, which is why doSave() is still set afterwards.
  advance(4.0);
  EXPECT_TRUE(stored(EngineSettingsKeys::kMidiSession).empty());
  EXPECT_TRUE(c.session().doSave());
  stepsRecording = false;
  // No new change is made here: the tick after the recording writes the one that was held back,
  // and then clears the flag.
  advance(2.0);
  EXPECT_EQ(MidiSession::loadSaved()->channel(), 5);
  EXPECT_FALSE(c.session().doSave());

  // In the background a tick writes nothing; termination runs one tick.
  tarvo::UserDefaults::standard().removeObjectForKey(EngineSettingsKeys::kMidiSession);
  c.setChannel(6);
  // Only the flag is set and no notification is posted, so the timer keeps running and it is the
  // tick itself that must refuse to write.
  background = true;
  advance(2.0);
  EXPECT_TRUE(stored(EngineSettingsKeys::kMidiSession).empty());
  // The flag has to be off again first, since termination runs an ordinary tick, and a tick writes
  // nothing in the background.
  background = false;
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAppWillTerminate);
  EXPECT_EQ(MidiSession::loadSaved()->channel(), 6);
}

// Python's plistlib reads both records: the archive shape, the class names,
// every value an object, and the 784-byte blob.
TEST_F(MidiTest, PythonPlistlibReadsBothRecords) {
  MidiSession s;
  s.addConnection(source(0x1400, "Keys"));
  MidiMap m;
  // Slot 5 is used because its value and type then lie at bytes 80 and 88 of the blob, where the
  // script looks for them.
  m.setLearningMappingIndex(5);
  m.learnNote(60);
  const std::string dir = home + "/records";
  std::filesystem::create_directories(dir);
  // The archive is built once for its bytes and once for its length. Both temporaries last until
  // the end of the statement, and the same settings give the same bytes each time.
  std::ofstream(dir + "/session.plist", std::ios::binary)
      .write(reinterpret_cast<const char*>(tarvo::KeyedArchiver::archivedData(s).data()),
             std::streamsize(tarvo::KeyedArchiver::archivedData(s).size()));
  const std::vector<uint8_t> mapData = tarvo::KeyedArchiver::archivedData(m);
  std::ofstream(dir + "/map.plist", std::ios::binary)
      .write(reinterpret_cast<const char*>(mapData.data()), std::streamsize(mapData.size()));
  // In a keyed archive an object's fields are not values but UIDs, indexes into the $objects
  // table, so the script looks each one up there. It reads the blob as C++ wrote it: bytes 80 to
  // 87 as a signed number with the lowest byte first, then 88 to 95 as the type.
  const std::string script = R"PY(
import plistlib, sys
def root(path):
    p = plistlib.load(open(path, 'rb'))
    assert p['$archiver'] == 'NSKeyedArchiver' and p['$version'] == 100000
    objs = p['$objects']
    r = objs[p['$top']['root'].data]
    return objs, r
objs, r = root(sys.argv[1] + '/session.plist')
print(objs[r['$class'].data]['$classname'])
for k in ['savedSources','savedDestinations','channel','virtualInputID','virtualOutputID','isRunning','hasOmniOn','hasThruOn','hasVelocityOn']:
    assert isinstance(r[k], plistlib.UID), k
print(objs[r['virtualInputID'].data], objs[r['hasThruOn'].data])
src = objs[r['savedSources'].data]
e = objs[src['NS.objects'][0].data]
keys = [objs[k.data] for k in e['NS.keys']]
vals = [objs[v.data] for v in e['NS.objects']]
print(dict(zip(keys, vals))['name'])
objs, r = root(sys.argv[1] + '/map.plist')
print(objs[r['$class'].data]['$classname'])
blob = objs[r['mappings'].data]
print(len(blob), int.from_bytes(blob[80:88], 'little', signed=True), int.from_bytes(blob[88:96], 'little'))
)PY";
  std::ofstream(dir + "/read.py") << script;
  // Errors are sent to the same pipe as the output, so a failed assert in the script appears in
  // the test's message.
  FILE* p = popen(("python3 " + dir + "/read.py " + dir + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  // A failed assert also makes Python exit with a status other than 0, which pclose() hands back.
  EXPECT_EQ(pclose(p), 0) << out;
  // From the settings come the class name, the input identifier with thru on, and the first
  // source's name; from the map its class name, then 784 bytes with note 60 and type 1 in slot 5.
  EXPECT_EQ(out, "MidiSession\n7813781309 True\nKeys\nMidiMap\n784 60 1\n");
}

}  // namespace

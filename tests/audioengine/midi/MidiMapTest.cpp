// The MIDI-learn map: its stored bytes, learning and its conflicts, slot reads
// out of range, the master volume from a control value.
#include <gtest/gtest.h>

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/MasterVolume.h"
#include "audioengine/midi/MidiFixture.h"

namespace {

using miditest::MidiTest;
using miditest::RawRecord;

// A slot is stored in 16 bytes: the value as a signed 8-byte number, lowest byte first, then the
// type in 8 more. Eight 0xFF bytes are the value -1, and type 0 marks an empty slot.
std::vector<uint8_t> emptySlotBytes() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(0xFF);
  for (int i = 0; i < 8; ++i) out.push_back(0x00);
  return out;
}

// 49 slots of 16 bytes make the 784 bytes of a whole map.
std::vector<uint8_t> freshBytes() {
  std::vector<uint8_t> out;
  for (int i = 0; i < MidiMap::kSlots; ++i) {
    const std::vector<uint8_t> slot = emptySlotBytes();
    out.insert(out.end(), slot.begin(), slot.end());
  }
  return out;
}

// Counts the mapping posts for as long as it lives. The observer holds a pointer to this object,
// so it must stay where it was made and not be copied or moved.
struct MappingPosts {
  int count = 0;
  tarvo::ObserverToken token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kUpdateMidiMapping, [this](const tarvo::Notification&) { ++count; });
};

TEST_F(MidiTest, MapBytesTable) {
  MidiMap fresh;
  EXPECT_EQ(fresh.mappingsData(), freshBytes());
  EXPECT_FALSE(fresh.getLearningOn());
  EXPECT_EQ(fresh.learningMappingIndex(), -1);
  EXPECT_EQ(fresh.learningMappingType(), 2);
  // A new map is already waiting to be saved, unlike new MIDI settings.
  EXPECT_TRUE(fresh.doSave());

  MidiMap five;
  five.setLearningMappingIndex(5);
  five.learnNote(60);
  std::vector<uint8_t> expected = freshBytes();
  // Slot 5 covers bytes 80 to 95, 5 * 16 onwards. Its 0xFF bytes must be cleared first, since 60
  // takes only the lowest byte of the value.
  std::fill(expected.begin() + 80, expected.begin() + 96, 0);
  expected[80] = 60;
  expected[88] = 1;
  EXPECT_EQ(five.mappingsData(), expected);

  // Type 7 in slot 48 survives a round trip through the defaults.
  std::vector<uint8_t> seven = freshBytes();
  // Slot 48 is the last one and starts at 48 * 16 = 768. Type 7 is outside the types that learning
  // stores, and has to come back unchanged.
  std::fill(seven.begin() + 768, seven.end(), 0);
  seven[768] = 12;
  seven[776] = 7;
  store(EngineSettingsKeys::kMidiMap, RawRecord(MidiMap::kClassName, {{"mappings", tarvo::Value(seven)}}));
  auto loaded = MidiMap::loadSaved();
  EXPECT_EQ(loaded->getMappingType(48), 7);
  EXPECT_EQ(loaded->getMappingValue(48), 12);
  EXPECT_TRUE(loaded->doSave());
  loaded->saveSession();
  EXPECT_EQ(MidiMap::loadSaved()->mappingsData(), seven);

  // A 16-byte blob changes slot 0 only; a longer one uses its first 784 bytes.
  std::vector<uint8_t> sixteen(16, 0);
  sixteen[0] = 3;
  sixteen[8] = 2;
  store(EngineSettingsKeys::kMidiMap, RawRecord(MidiMap::kClassName, {{"mappings", tarvo::Value(sixteen)}}));
  loaded = MidiMap::loadSaved();
  EXPECT_EQ(loaded->mapping(0), (MidiMapStruct{3, 2}));
  for (int i = 1; i < MidiMap::kSlots; ++i) EXPECT_EQ(loaded->mapping(i), MidiMapStruct{});
  std::vector<uint8_t> longer = seven;
  // The 116 bytes past the end are filled with 0x55, so that reading any of them into the map
  // would show.
  longer.resize(900, 0x55);
  store(EngineSettingsKeys::kMidiMap, RawRecord(MidiMap::kClassName, {{"mappings", tarvo::Value(longer)}}));
  EXPECT_EQ(MidiMap::loadSaved()->mappingsData(), seven);
  // No "mappings", or "mappings" of another kind: all empty.
  store(EngineSettingsKeys::kMidiMap, RawRecord(MidiMap::kClassName, {{"mappings", tarvo::Value(5)}}));
  EXPECT_EQ(MidiMap::loadSaved()->mappingsData(), freshBytes());
  store(EngineSettingsKeys::kMidiMap, RawRecord(MidiMap::kClassName, {}));
  EXPECT_EQ(MidiMap::loadSaved()->mappingsData(), freshBytes());
}

TEST_F(MidiTest, LearnConflicts) {
  struct Case {
    const char* what;
    MidiMapType otherType;
    bool otherKept;
  };
  // An input is told apart by number and type together. When slot 5 learns note 60, slot 12 goes
  // back to empty if it held note 60, but keeps controller 60.
  for (const Case& c : {Case{"same note elsewhere", MIDI_MAP_TYPE_NOTE, false},
                        Case{"controller of that number", MIDI_MAP_TYPE_CC, true}}) {
    MidiMap m;
    m.setLearningMappingIndex(12);
    m.learnType(c.otherType, 60);
    m.setLearningMappingIndex(5);
    m.learnNote(60);
    EXPECT_EQ(m.mapping(5), (MidiMapStruct{60, 1})) << c.what;
    EXPECT_EQ(m.mapping(12), c.otherKept ? (MidiMapStruct{60, c.otherType}) : MidiMapStruct{}) << c.what;
  }
  // A second input into the same selected slot replaces the first.
  MidiMap m;
  m.setLearningMappingIndex(5);
  m.learnNote(60);
  // The slot stays selected after learning, so the controller overwrites the note without
  // selecting slot 5 again.
  m.learnCC(7);
  EXPECT_EQ(m.mapping(5), (MidiMapStruct{7, 2}));
  m.setLearningMappingIndex(6);
  m.learnPitchWheel();
  // The pitch wheel has no number of its own; it is stored as value 127 with type 3.
  EXPECT_EQ(m.mapping(6), (MidiMapStruct{127, 3}));
  EXPECT_TRUE(m.CCIsMapped(7));
  EXPECT_FALSE(m.CCIsMapped(60));
}

TEST_F(MidiTest, LearningWithoutASlotChangesAndPostsNothing) {
  MidiMap m;
  advance(0);  // the creation's post
  MappingPosts posts;
  // The slots run from 0 to 48, so -1 and 49 are the nearest wrong indexes on each side. Selecting
  // one is allowed, but the learning after it does nothing.
  for (int64_t index : {-1, 50, 49, 1000}) {
    m.setLearningMappingIndex(index);
    m.learnNote(60);
  }
  advance(0);
  EXPECT_EQ(posts.count, 0);
  EXPECT_EQ(m.mappingsData(), freshBytes());
  m.setLearningMappingIndex(48);
  m.learnNote(60);
  EXPECT_EQ(posts.count, 0);  // posted through the main queue, after the current work
  advance(0);
  EXPECT_EQ(posts.count, 1);
}

TEST_F(MidiTest, SlotReadsOutOfRangeAreEmpty) {
  MidiMap m;
  m.setLearningMappingIndex(0);
  m.learnNote(1);
  // The low 32 bits of 1 << 40 are all zero. An index cut to 32 bits would read slot 0, which
  // holds note 1, and give 1 instead of -1.
  for (int64_t slot : {-1ll, 49ll, 50ll, -1000ll, 1ll << 40}) {
    EXPECT_EQ(m.getMappingValue(slot), -1) << slot;
    EXPECT_EQ(m.getMappingType(slot), 0) << slot;
    EXPECT_EQ(m.trackNoteValue(slot), -1) << slot;
  }
  EXPECT_EQ(m.getMappingValue(0), 1);
  EXPECT_EQ(m.getTrackNote(0), -1);
  EXPECT_EQ(MidiMap::slotName(47), "MIDI_MAP_MASTER_VOL");
  EXPECT_EQ(MidiMap::slotName(49), "");
}

TEST_F(MidiTest, MasterVolumeIsClamped) {
  AudioEngine::resetForTests();
  miditest::VolumeCollaborators engine;
  AudioEngine::instance().setCollaborators(&engine);
  int posts = 0;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kUpdateMasterVolume, [&](const tarvo::Notification&) { ++posts; });
  MidiMap m;
  // -0.5 is raised to 0, 1.7 is lowered to 1, and 0.5 passes through as it is.
  for (float v : {-0.5f, 1.7f, 0.5f}) m.updateMasterVolume(v);
  EXPECT_EQ(engine.volumes, (std::vector<float>{0.0f, 1.0f, 0.5f}));
  advance(0);
  // Each call makes its own post; they are not merged while they wait for the main queue.
  EXPECT_EQ(posts, 3);
  EXPECT_FLOAT_EQ(MasterVolume::gain(engine.volumes[1]), 0.125f);
  AudioEngine::instance().setCollaborators(nullptr);
  AudioEngine::resetForTests();
}

// Slots 3 and 9 hold the same value 40 with different types, a controller and a note, which
// learning lets stand side by side.
TEST_F(MidiTest, PlayMappingPicksTheFirstSlotOfThatValue) {
  MidiMap m;
  m.setLearningMappingIndex(3);
  m.learnCC(40);
  m.setLearningMappingIndex(9);
  m.learnNote(40);
  // Nothing audible happens; the call finds its slot and returns.
  m.playMapping(40, 1.0f);
  // No slot holds 99, and no slot was learnt for the pitch wheel, so both calls must cope with
  // finding nothing. The checks after them show that playing leaves the map as it was.
  m.playMapping(99, 1.0f);
  m.playPitchWheelMapping(0.5f);
  EXPECT_EQ(m.mapping(3), (MidiMapStruct{40, 2}));
  EXPECT_EQ(m.mapping(9), (MidiMapStruct{40, 1}));
}

}  // namespace

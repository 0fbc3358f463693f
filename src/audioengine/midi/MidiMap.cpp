// MIDI-learn map: see MidiMap.h.
#include "audioengine/midi/MidiMap.h"

#include <algorithm>

#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/midi/MidiRecordLoader.h"
#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr const char* kMappings = "mappings";

// The position in this table is the slot number, and the stored blob holds bindings by number
// only. Moving a name would relabel bindings already saved, and MIDI_MAP_MASTER_VOL has to stay at
// index 47 to agree with kMasterVolumeSlot.
const char* const kSlotNames[MidiMap::kSlots] = {
    "MIDI_MAP_EFFECT0_ON",
    "MIDI_MAP_EFFECT1_ON",
    "MIDI_MAP_EFFECT2_ON",
    "MIDI_MAP_EFFECT3_ON",
    "MIDI_MAP_EFFECT0_PREV",
    "MIDI_MAP_EFFECT0_NEXT",
    "MIDI_MAP_EFFECT1_PREV",
    "MIDI_MAP_EFFECT1_NEXT",
    "MIDI_MAP_EFFECT2_PREV",
    "MIDI_MAP_EFFECT2_NEXT",
    "MIDI_MAP_EFFECT3_PREV",
    "MIDI_MAP_EFFECT3_NEXT",
    "MIDI_MAP_EFFECT0_PAD_H",
    "MIDI_MAP_EFFECT0_PAD_V",
    "MIDI_MAP_EFFECT1_PAD_H",
    "MIDI_MAP_EFFECT1_PAD_V",
    "MIDI_MAP_EFFECT2_PAD_H",
    "MIDI_MAP_EFFECT2_PAD_V",
    "MIDI_MAP_EFFECT3_PAD_H",
    "MIDI_MAP_EFFECT3_PAD_V",
    "MIDI_MAP_EFFECT0_ANIM_PARAM_0",
    "MIDI_MAP_EFFECT0_ANIM_PARAM_1",
    "MIDI_MAP_EFFECT0_ANIM_PARAM_2",
    "MIDI_MAP_EFFECT1_ANIM_PARAM_0",
    "MIDI_MAP_EFFECT1_ANIM_PARAM_1",
    "MIDI_MAP_EFFECT1_ANIM_PARAM_2",
    "MIDI_MAP_EFFECT2_ANIM_PARAM_0",
    "MIDI_MAP_EFFECT2_ANIM_PARAM_1",
    "MIDI_MAP_EFFECT2_ANIM_PARAM_2",
    "MIDI_MAP_EFFECT3_ANIM_PARAM_0",
    "MIDI_MAP_EFFECT3_ANIM_PARAM_1",
    "MIDI_MAP_EFFECT3_ANIM_PARAM_2",
    "MIDI_MAP_EFFECT0_ANIM",
    "MIDI_MAP_EFFECT1_ANIM",
    "MIDI_MAP_EFFECT2_ANIM",
    "MIDI_MAP_EFFECT3_ANIM",
    "MIDI_MAP_EFFECT0_DW",
    "MIDI_MAP_EFFECT1_DW",
    "MIDI_MAP_EFFECT2_DW",
    "MIDI_MAP_EFFECT3_DW",
    "MIDI_MAP_EFFECT0_SOLO",
    "MIDI_MAP_EFFECT1_SOLO",
    "MIDI_MAP_EFFECT2_SOLO",
    "MIDI_MAP_EFFECT3_SOLO",
    "MIDI_MAP_PRESET_PREV",
    "MIDI_MAP_PRESET_NEXT",
    "MIDI_MAP_REC",
    "MIDI_MAP_MASTER_VOL",
    "MIDI_MAP_BYPASS",
};

bool inRange(int64_t slot) {
  return slot >= 0 && slot < MidiMap::kSlots;
}

// Shifts an unsigned copy, so the bytes come out the same on any host byte order and for negative
// numbers: an empty slot's value of -1 becomes eight 0xFF bytes.
void putLittleEndian(uint8_t* out, int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

int64_t getLittleEndian(const uint8_t* in) {
  uint64_t u = 0;
  // The byte is widened before the shift; as a plain int it could not be shifted by 32 or more
  // without undefined behaviour.
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(in[i]) << (8 * i);
  return static_cast<int64_t>(u);
}

// The block captures nothing, so it does not depend on the map still being alive when it runs.
void postMappingChanged() {
  tarvo::RunLoop::main().performOnMain(
      [] { tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateMidiMapping); });
}

}  // namespace

// The save callback holds a raw this, which is sound because autoSave_ is a member and goes away
// with the map. The reset also marks the new map as changed and announces it.
MidiMap::MidiMap() : autoSave_([this] { saveSession(); }) {
  reset();
}

void MidiMap::registerArchiveClass() {
  tarvo::ArchiveRegistry::registerClass<MidiMap>(kClassName);
}

std::shared_ptr<MidiMap> MidiMap::loadSaved() {
  // The class has to be registered before the load, since the unarchiver turns the stored class
  // name back into a MidiMap through the registry.
  registerArchiveClass();
  return MidiRecordLoader::load<MidiMap>(EngineSettingsKeys::kMidiMap);
}

std::string MidiMap::slotName(int64_t slot) {
  return inRange(slot) ? kSlotNames[slot] : "";
}

void MidiMap::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeValue(kMappings, tarvo::Value(mappingsData()));
}

bool MidiMap::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  // A record without the key is accepted, and the slots stay as the constructor's reset left them.
  if (!coder.containsValueForKey(kMappings)) return true;
  const tarvo::Value blob = coder.decodeValue(kMappings);
  if (!blob.isData()) {
    TLOG("MIDI map: \"mappings\" is not data, the map stays empty");
    return true;
  }
  applyMappingsData(blob.asData());
  return true;
}

std::vector<uint8_t> MidiMap::mappingsData() const {
  std::vector<uint8_t> out(kBlobSize);
  for (int i = 0; i < kSlots; ++i) {
    putLittleEndian(&out[16 * i], mappings_[i].value);
    putLittleEndian(&out[16 * i + 8], mappings_[i].type);
  }
  return out;
}

void MidiMap::applyMappingsData(const std::vector<uint8_t>& bytes) {
  // Starts from the current slots so that a short blob replaces only what it covers. With 24
  // bytes, slot 0 is replaced whole and slot 1 gets a new value but keeps its type.
  std::vector<uint8_t> merged = mappingsData();
  std::copy_n(bytes.begin(), std::min(bytes.size(), kBlobSize), merged.begin());
  for (int i = 0; i < kSlots; ++i)
    storeSlot(i, {getLittleEndian(&merged[16 * i]), getLittleEndian(&merged[16 * i + 8])});
}

void MidiMap::saveSession() {
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kMidiMap,
                                            tarvo::Value(tarvo::KeyedArchiver::archivedData(*this)));
}

void MidiMap::reset() {
  // An empty MidiMapStruct is {-1, MIDI_MAP_TYPE_NONE}, so the value is -1 rather than 0, which is
  // a valid note or controller number.
  for (int i = 0; i < kSlots; ++i) storeSlot(i, {});
  doAutoSave();
  postMappingChanged();
}

void MidiMap::setLearningOn() {
  isLearning_ = true;
  // No slot is chosen yet, so learnType ignores input until an index is set.
  learningMappingIndex_ = -1;
}

void MidiMap::setLearningOff() {
  isLearning_ = false;
  learningMappingIndex_ = -1;
}

// Binds an input to the chosen slot. The index alone decides whether input is taken; isLearning_
// is not read here. With slot 5 chosen and controller 7 bound to slot 2, learning controller 7
// empties slot 2 and stores {7, 2} in slot 5. The index stays, so the next input rebinds slot 5.
void MidiMap::learnType(int32_t type, int32_t value) {
  if (!inRange(learningMappingIndex_)) return;
  // Mind the argument order: value comes first here, while learnType takes type first.
  checkPreviousMapping(value, type);
  storeSlot(static_cast<int>(learningMappingIndex_), {value, type});
  doAutoSave();
  postMappingChanged();
}

// Keeps each learned input on one slot by emptying the others that hold it. Type and value must
// both agree, so note 64 and controller 64 can be bound side by side.
void MidiMap::checkPreviousMapping(int32_t value, int64_t type) {
  for (int i = 0; i < kSlots; ++i)
    if (i != learningMappingIndex_ && mappings_[i].type == type && mappings_[i].value == value)
      storeSlot(i, {});
}

MidiMapStruct MidiMap::mapping(int64_t slot) const {
  return inRange(slot) ? mappings_[slot] : MidiMapStruct{};
}

bool MidiMap::CCIsMapped(int32_t controller) const {
  return std::any_of(mappings_.begin(), mappings_.end(), [&](const MidiMapStruct& m) {
    return m.type == MIDI_MAP_TYPE_CC && m.value == controller;
  });
}

int64_t MidiMap::trackNoteValue(int64_t slot) const {
  // Relaxed order is enough because the value is read by itself, with no other data depending on
  // it. A result of -1 means an empty slot or a number out of range.
  return inRange(slot) ? values_[slot].load(std::memory_order_relaxed) : -1;
}

void MidiMap::playMapping(int64_t number, float value) {
  for (int i = 0; i < kSlots; ++i)
    if (mappings_[i].value == number) return playMapIndex(i, value);
}

void MidiMap::playPitchWheelMapping(float value) {
  // Looks for the type alone, since the wheel has no number of its own; learnPitchWheel stores 127
  // for it.
  for (int i = 0; i < kSlots; ++i)
    if (mappings_[i].type == MIDI_MAP_TYPE_PITCH_WHEEL) return playMapIndex(i, value);
}

void MidiMap::updateMasterVolume(float v) {
  // The volume is set before the notification is queued, so observers find the new value. An input
  // of 1.4 is set as 1.0 and -0.2 as 0.
  AudioEngine::instance().setMasterVolume(v < 0 ? 0.0f : std::min(v, 1.0f));
  tarvo::RunLoop::main().performOnMain(
      [] { tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateMasterVolume); });
}

void MidiMap::printMappings() const {
  static const char* const kTypes[] = {"MIDI_MAP_TYPE_NONE", "MIDI_MAP_TYPE_NOTE", "MIDI_MAP_TYPE_CC",
                                       "MIDI_MAP_TYPE_PITCH_WHEEL"};
  for (int i = 0; i < kSlots; ++i) {
    const int64_t t = mappings_[i].type;
    // Types read from a stored blob are not limited to the enum, so the range is checked before
    // the table is indexed.
    TLOG("mappings[%d].type = %s", i, t >= 0 && t <= 3 ? kTypes[t] : "?");
  }
}

void MidiMap::printMapping(int64_t slot) const {
  if (inRange(slot)) TLOG("%s", kSlotNames[slot]);
}

// Every change to a slot goes through here, which keeps values_ in step with mappings_; writing
// mappings_ directly would leave the note output reading the old value. The slot is not checked,
// so callers must pass 0 to 48.
void MidiMap::storeSlot(int slot, MidiMapStruct m) {
  mappings_[slot] = m;
  values_[slot].store(m.value, std::memory_order_relaxed);
}

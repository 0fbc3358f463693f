// The MIDI-learn map: 49 slots, one per learnable control, each bound to at
// most one input (a note, a controller or the pitch wheel), each input bound
// to at most one slot. Kept in the user defaults as a keyed archive (class
// "MidiMap", one key "mappings": 784 bytes, slot n at byte 16n as two
// little-endian int64, value then type) under "MidiMapKey", written by
// MidiAutoSave. A new or loaded map is always marked as changed, so the record
// is rewritten by the first eligible tick. Main thread, except that the note
// output reads slot values (getTrackNote's low byte) from the render path's
// MIDI thread through trackNoteValue().
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/midi/MidiAutoSave.h"
#include "platform/foundation/Archivable.h"

enum MidiMapType : int64_t {
  MIDI_MAP_TYPE_NONE = 0,
  MIDI_MAP_TYPE_NOTE = 1,
  MIDI_MAP_TYPE_CC = 2,
  MIDI_MAP_TYPE_PITCH_WHEEL = 3,
};

struct MidiMapStruct {
  int64_t value = -1;
  int64_t type = MIDI_MAP_TYPE_NONE;
  bool operator==(const MidiMapStruct&) const = default;
};

class MidiMap : public tarvo::Archivable {
 public:
  static constexpr const char* kClassName = "MidiMap";
  static constexpr int kSlots = 49;
  static constexpr size_t kBlobSize = kSlots * 16;  // 784
  static constexpr int64_t kMasterVolumeSlot = 47;

  MidiMap();
  static void registerArchiveClass();
  // The record under "MidiMapKey", or a fresh map (logged when unreadable).
  static std::shared_ptr<MidiMap> loadSaved();
  // Slot names: "MIDI_MAP_EFFECT0_ON" ...; "" outside 0..48.
  static std::string slotName(int64_t slot);

  // Archivable
  std::string className() const override { return kClassName; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  // The 784-byte stored form, and copying a stored blob over the slots
  // (at most 784 bytes from its start; the rest keeps its slots).
  std::vector<uint8_t> mappingsData() const;
  void applyMappingsData(const std::vector<uint8_t>& bytes);

  void saveSession();
  void doAutoSave() { autoSave_.markChanged(); }
  bool doSave() const { return autoSave_.pending(); }
  MidiAutoSave& autoSave() { return autoSave_; }

  // Every slot empty, marked as changed, "UPDATE_MIDI_MAPPING" posted on the main queue.
  void reset();
  // Kept for the learn screen's set-up; the map's slots come from reset and
  // the stored record, so there is nothing to do here.
  void initMappings() {}

  // Learning.
  void setLearningOn();
  void setLearningOff();
  bool getLearningOn() const { return isLearning_; }
  void setLearningMappingIndex(int64_t index) { learningMappingIndex_ = index; }
  void setLearnTrackIndex(int64_t index) { learningMappingIndex_ = index; }
  int64_t learningMappingIndex() const { return learningMappingIndex_; }
  int64_t learningMappingType() const { return learningMappingType_; }
  void learnNote(int32_t note) { learnType(MIDI_MAP_TYPE_NOTE, note); }
  void learnCC(int32_t controller) { learnType(MIDI_MAP_TYPE_CC, controller); }
  void learnPitchWheel() { learnType(MIDI_MAP_TYPE_PITCH_WHEEL, 127); }
  void learnType(int32_t type, int32_t value);
  void checkPreviousMapping(int32_t value, int64_t type);

  // Queries; a slot outside 0..48 reads as {-1, 0}.
  MidiMapStruct mapping(int64_t slot) const;
  int64_t getMappingValue(int64_t slot) const { return mapping(slot).value; }
  int64_t getMappingType(int64_t slot) const { return mapping(slot).type; }
  bool CCIsMapped(int32_t controller) const;
  int64_t getTrackNote(int64_t) const { return -1; }
  // Any thread: the slot's value as the note output reads it.
  int64_t trackNoteValue(int64_t slot) const;

  // Playing: the first slot holding `number` (any type) would act; nothing does.
  void playMapping(int64_t number, float value);
  void playPitchWheelMapping(float value);
  void playMapIndex(int64_t, float) {}
  // The master volume from a control value, clamped to 0..1; posts "UPDATE_MASTERVOLUME".
  void updateMasterVolume(float v);

  void printMappings() const;
  void printMapping(int64_t slot) const;

 private:
  void storeSlot(int slot, MidiMapStruct m);
  std::array<MidiMapStruct, kSlots> mappings_{};
  // What other threads read of the values, kept beside the slots.
  std::array<std::atomic<int64_t>, kSlots> values_{};
  bool isLearning_ = false;
  int64_t learningMappingIndex_ = -1;
  int64_t learningMappingType_ = MIDI_MAP_TYPE_CC;
  MidiAutoSave autoSave_;
};

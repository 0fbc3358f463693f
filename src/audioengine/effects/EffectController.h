// EffectController: owns and runs the effects of the two effect slots. At
// start-up it builds two objects of each of the 13 effects for each slot (52
// objects, never freed) and afterwards only switches between them, so
// selecting an effect allocates nothing. Parameter changes go to the current
// Session's effect slot first (through EffectSlotSource) and then to the
// slot's active objects. CFilterRender is the render-thread entry the effect
// returns call.
//
// The active pair of a slot (first object for the left channel or for both,
// second for the right channel or null for a stereo effect) is published to
// the render thread as one atomic pointer to an immutable pair, read once per
// render call, so the render thread never sees half of a switch.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audioengine/effects/CFX.h"
#include "audioengine/effects/EffectSlotSource.h"

class EffectController {
 public:
  static constexpr int kSlotCount = 2;
  static constexpr int kEffectCount = 13;

  struct EffectPair {
    CFX* first = nullptr;
    CFX* second = nullptr;
  };
  struct FilterGroup {
    std::string name;
    std::vector<int64_t> indexes;
    std::vector<std::string> names;
  };
  // Render entry: processes left and right in place with the slot's effect.
  using RenderEntry = void (*)(EffectController& controller, float* left, float* right, int64_t slot,
                               uint32_t frames);

  static EffectController& instance();
  static void resetForTests();

  EffectController();
  ~EffectController();
  EffectController(const EffectController&) = delete;
  EffectController& operator=(const EffectController&) = delete;

  // The current Session's effect slots; nullptr means no current Session.
  void setSlotSource(EffectSlotSource* source) { source_ = source; }
  EffectSlotSource* slotSource() const { return source_; }

  void buildEngine() {}
  void teardownEngine() {}
  void play() {}
  void byPass(bool) {}
  void reset();

  // Choosing effects.
  void setEffectWithFilter(int64_t slot, int64_t filter);
  void updateWithSession();
  void setEffectIsLoading(int64_t slot, bool loading);
  void loadCEffectWithFilter(int64_t slot, int64_t filter);
  void updateEffectWithCurrentParams(int64_t slot);
  static std::unique_ptr<CFX> getCFilterForEffect(int64_t filter, int64_t slot);

  // Document and effect setters.
  void setEffectOn(int64_t slot, bool on);
  void setEffectParamX(int64_t slot, float value);
  void setEffectParamY(int64_t slot, float value);
  void setEffectDryWet(int64_t slot, float value);
  void setEffectTouched(int64_t slot, bool touched);
  void setEffectHold(int64_t slot, bool hold);
  void setEffectPulse(int64_t slot, bool pulse);
  void setEffectPulsePeriod(int64_t slot, int64_t period);
  void setEffectToPOST(int64_t slot);
  void setEffectToPRE(int64_t slot);
  void setEffectToMASTER(int64_t slot);
  void setEffectToAUX(int64_t slot);
  void setEffectTap(int64_t slot, bool tap) { setCFilterWithTap(slot, tap); }
  void setEffectAutomation(bool) {}
  void setCFilterWithParamX(int64_t slot, float value);
  void setCFilterWithParamY(int64_t slot, float value);
  void setCFilterWithDryWet(int64_t slot, float value);
  void setCFilterWithTap(int64_t slot, bool tap);
  void setCFilterWithOn(int64_t slot, bool on);
  void setCFilterWithValueAtValueIndex(int64_t slot, double value, int64_t index);
  void updateWithBPM();

  // Names and groups.
  void initFilterGroups();
  void initFilterNames();
  void checkFilterGroups() {}
  const std::vector<FilterGroup>& getGroups() const { return filterGroups; }
  std::string getGroupName(int64_t group) const;
  const std::vector<int64_t>* getFilterIndexesForGroup(int64_t group) const;
  const std::vector<std::string>* getFilterNamesForGroup(int64_t group) const;
  int64_t getEffectGroupIndex(int64_t slot) const;
  std::string getEffectFilterNameForSession(int64_t slot, const EffectSlotSource* session) const;
  std::string getCurrentPresetEffectFilterName(int64_t slot) const;
  std::optional<std::array<std::string, 2>> getParamNamesForEffect(int64_t slot) const;
  bool filterNeedsDrySignal(int64_t slot) const;
  bool filterIsSynth(int64_t slot) const;
  bool filterHasAnimation(int64_t slot) const;

  // State, for the interface and tests.
  int32_t currentFilterIndex(int64_t slot) const;
  EffectPair activePair(int64_t slot) const;
  CFX* preloadedEffect(int64_t slot, int64_t filter, int which) const;

  static void renderEntry(EffectController& controller, float* left, float* right, int64_t slot,
                          uint32_t frames);
  std::atomic<RenderEntry> CFilterRender{&renderEntry};

  std::vector<FilterGroup> filterGroups;
  std::vector<std::string> filterNames;

 private:
  static bool validSlot(int64_t slot) { return slot >= 0 && slot < kSlotCount; }
  static bool validFilter(int64_t filter) { return filter >= 0 && filter < kEffectCount; }
  EffectSlotSource* session() const { return source_ && source_->hasSession() ? source_ : nullptr; }
  void preloadCEffects();
  template <class Fn>
  void forActive(int64_t slot, Fn fn) const;

  EffectSlotSource* source_ = nullptr;
  int32_t currentFilterIndexes_[kSlotCount] = {-1, -1};
  std::unique_ptr<CFX> preloadedEffects_[kSlotCount][kEffectCount][2];
  EffectPair pairs_[kSlotCount][kEffectCount];  // immutable once built
  std::atomic<const EffectPair*> activeEffects_[kSlotCount];
};

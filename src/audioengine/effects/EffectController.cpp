// EffectController: the two effect slots, their 52 preloaded effects and the
// render entry.
#include "audioengine/effects/EffectController.h"

#include <cmath>

#include "audioengine/effects/CCompressor.h"
#include "audioengine/effects/CDalek.h"
#include "audioengine/effects/COverdrive.h"
#include "audioengine/effects/CResonantFilter.h"
#include "audioengine/effects/CTapDelay.h"
#include "audioengine/effects/DenormalFlush.h"
#include "audioengine/effects/EffectTempo.h"
#include "audioengine/effects/TALPhaser.h"
#include "audioengine/effects/TALReverb.h"
#include "audioengine/effects/stk/Chorus.h"
#include "audioengine/effects/stk/FormSwep.h"
#include "audioengine/effects/stk/Formant.h"
#include "audioengine/effects/stk/JCRev.h"
#include "audioengine/effects/stk/Phaser.h"
#include "audioengine/effects/stk/PitShift.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"

namespace {
// Parameters reach the effects within 0..1 (a NaN becomes 0).
float clampUnit(float v) {
  // The negated comparison is what catches NaN, since NaN > 0 is false. -0.2 becomes 0 and 1.5
  // becomes 1.
  if (!(v > 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}
}  // namespace

EffectController& EffectController::instance() {
  return tarvo::ServiceSlot<EffectController>::get([] { return std::make_unique<EffectController>(); });
}

void EffectController::resetForTests() {
  tarvo::ServiceSlot<EffectController>::dropMade();
}

EffectController::EffectController() {
  initFilterGroups();
  // Builds its table from filterGroups, so it has to follow initFilterGroups.
  initFilterNames();
  // A null entry means nothing is loaded: renderEntry then leaves the slot's audio untouched and
  // forActive does nothing.
  for (auto& active : activeEffects_) active.store(nullptr);
  preloadCEffects();
}

EffectController::~EffectController() = default;

// Maps a filter index to a new effect object. The slot argument is ignored, so both slots get the
// same set. The case numbers are also the indexes used in filterGroups, in the session's effect
// record and in getParamNamesForEffect, so renumbering one means changing them all.
std::unique_ptr<CFX> EffectController::getCFilterForEffect(int64_t filter, int64_t) {
  switch (filter) {
    case 0: return std::make_unique<stk::Phaser>();
    case 1: return std::make_unique<stk::PitShift>();
    case 2: return std::make_unique<stk::Chorus>(6000.0);
    case 3: return std::make_unique<CTapDelay>();
    case 4: return std::make_unique<COverdrive>();
    case 5: return std::make_unique<CResonantFilter>();
    case 6: return std::make_unique<CCompressor>();
    case 7: return std::make_unique<stk::JCRev>(1.0);
    case 8: return std::make_unique<stk::Formant>();
    case 9: return std::make_unique<CDalek>();
    case 10: return std::make_unique<stk::FormSwep>();
    case 11: return std::make_unique<TALReverb>();
    case 12: return std::make_unique<TALPhaser>();
    // preloadCEffects uses its result without a null check, so every index below kEffectCount
    // needs a case above.
    default: return nullptr;
  }
}

// Builds all effects up front, two instances for each slot and filter: 2 * 13 * 2 = 52. Changing
// an effect later is then a pointer swap with no allocation, which matters for effects with large
// buffers such as CTapDelay.
void EffectController::preloadCEffects() {
  for (int s = 0; s < kSlotCount; ++s) {
    for (int f = 0; f < kEffectCount; ++f) {
      preloadedEffects_[s][f][0] = getCFilterForEffect(f, s);
      preloadedEffects_[s][f][1] = getCFilterForEffect(f, s);
      CFX* first = preloadedEffects_[s][f][0].get();
      // A mono effect keeps history for one channel, so left and right need separate instances. A
      // stereo effect handles both channels itself, and the null second pointer tells forActive to
      // call just one object.
      pairs_[s][f] = {first, first->isStereo ? nullptr : preloadedEffects_[s][f][1].get()};
    }
  }
}

void EffectController::initFilterGroups() {
  // Indexes and names are parallel lists: the first entry pairs filter 4 with "Overdrive". An edit
  // to one list needs the same edit at the same position in the other.
  filterGroups = {{"KQ3",
                   {4, 3, 7, 0, 8, 2, 1, 9, 5, 6},
                   {"Overdrive", "Delay", "Reverb", "Phaser", "Formant", "Texturizer", "Robotizer", "Dalek",
                    "Filter", "Compressor"}}};
  checkFilterGroups();
}

// Turns the group lists around into a table indexed by filter, so filterNames[4] is "Overdrive".
// Filters that appear in no group, here 10 to 12, keep an empty name. If several groups name the
// same filter, the last one wins.
void EffectController::initFilterNames() {
  filterNames.assign(kEffectCount, std::string());
  for (const FilterGroup& group : filterGroups) {
    for (size_t j = 0; j < group.indexes.size(); ++j) {
      const int64_t index = group.indexes[j];
      if (validFilter(index) && j < group.names.size())
        filterNames[static_cast<size_t>(index)] = group.names[j];
    }
  }
}

// Runs fn on the one or two instances the slot is rendering and quietly does nothing for an
// invalid or unloaded slot. Effects that are not active are not reached, so a newly loaded effect
// has to be given the current parameters by updateEffectWithCurrentParams.
template <class Fn>
void EffectController::forActive(int64_t slot, Fn fn) const {
  if (!validSlot(slot)) return;
  const EffectPair* pair = activeEffects_[slot].load(std::memory_order_acquire);
  if (!pair) return;
  fn(pair->first);
  if (pair->second) fn(pair->second);
}

void EffectController::reset() {
  for (int s = 0; s < kSlotCount; ++s) forActive(s, [](CFX* fx) { fx->reset(); });
}

// Changes a slot's effect and records the choice in the session. Without a session nothing changes
// at all.
void EffectController::setEffectWithFilter(int64_t slot, int64_t filter) {
  if (!validSlot(slot) || !validFilter(filter)) {
    TLOG("Ignoring effect %lld for slot %lld", static_cast<long long>(filter), static_cast<long long>(slot));
    return;
  }
  EffectSlotSource* s = session();
  if (!s) return;
  // A slot that is already loading refuses a second change.
  if (s->getEffectIsLoading(static_cast<int>(slot))) return;
  if (filter == currentFilterIndexes_[slot]) return;
  setEffectIsLoading(slot, true);
  // The session records the filter first. Loading then swaps the effect, and the parameter update
  // comes last because it reaches only the active effect.
  s->setEffectWithFilter(static_cast<int>(slot), filter);
  loadCEffectWithFilter(slot, filter);
  updateEffectWithCurrentParams(slot);
  setEffectIsLoading(slot, false);
}

// Brings both slots in line with the current session. Both are marked as loading before the first
// is touched and released after the last, so setEffectWithFilter refuses changes to either slot in
// between.
void EffectController::updateWithSession() {
  EffectSlotSource* s = session();
  if (!s) return;
  for (int slot = 0; slot < kSlotCount; ++slot) setEffectIsLoading(slot, true);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!s->hasEffectSlot(slot)) continue;
    const int64_t filter = s->getEffectFX(slot);
    if (!validFilter(filter)) {
      TLOG("Effect slot %d names effect %lld, keeping the current effect", slot,
           static_cast<long long>(filter));
      continue;
    }
    loadCEffectWithFilter(slot, filter);
    // Needed even when the filter is the same and the load above returns early, because this
    // session may hold other parameter values.
    updateEffectWithCurrentParams(slot);
  }
  for (int slot = 0; slot < kSlotCount; ++slot) setEffectIsLoading(slot, false);
}

void EffectController::setEffectIsLoading(int64_t slot, bool loading) {
  if (EffectSlotSource* s = session(); s && validSlot(slot))
    s->setEffectIsLoading(static_cast<int>(slot), loading);
}

// Makes a preloaded effect the active one. If the slot already has this filter it returns before
// activate, so the running effect keeps its delay lines and envelopes.
void EffectController::loadCEffectWithFilter(int64_t slot, int64_t filter) {
  if (!validSlot(slot) || !validFilter(filter)) return;
  if (filter == currentFilterIndexes_[slot]) return;
  const EffectPair* pair = &pairs_[slot][filter];
  // Both instances are activated before the pointer is published. The release store pairs with the
  // acquire load in renderEntry, so the render thread sees them activated.
  pair->first->activate();
  if (pair->second) pair->second->activate();
  activeEffects_[slot].store(pair, std::memory_order_release);
  if (EffectSlotSource* s = session()) {
    // A change of effect overwrites the session's hold and pulse settings: hold goes on, and pulse
    // takes the new effect's own flag.
    s->setEffectHold(static_cast<int>(slot), true);
    s->setEffectPulse(static_cast<int>(slot), pair->first->pulse);
  }
  currentFilterIndexes_[slot] = static_cast<int32_t>(filter);
}

// Copies the session's values into the active effect without changing the session.
void EffectController::updateEffectWithCurrentParams(int64_t slot) {
  EffectSlotSource* s = session();
  if (!s || !validSlot(slot)) return;
  const int e = static_cast<int>(slot);
  setCFilterWithParamX(slot, s->getEffectParamX(e));
  setCFilterWithParamY(slot, s->getEffectParamY(e));
  setCFilterWithDryWet(slot, s->getEffectDryWet(e));
  // On comes last so that onSwitchedOn works with the new parameters: CTapDelay retimes its ring
  // there and CCompressor recomputes its make-up gain.
  setCFilterWithOn(slot, s->getEffectOn(e));
}

void EffectController::setEffectOn(int64_t slot, bool on) {
  EffectSlotSource* s = session();
  if (!s || !validSlot(slot)) return;
  s->setEffectOn(static_cast<int>(slot), on);
  setCFilterWithOn(slot, on);
}

// Drops changes of 0.01 or less. The comparison is with the stored value, not the last one
// received, so slow movement still gets through: with 0.50 stored, 0.505 is ignored and 0.512 is
// accepted. A NaN fails the comparison and is ignored too.
void EffectController::setEffectParamX(int64_t slot, float value) {
  EffectSlotSource* s = session();
  if (!s || !validSlot(slot)) return;
  if (std::fabs(s->getEffectParamX(static_cast<int>(slot)) - value) > 0.01f) {
    // The session stores the value as given; clamping to 0..1 happens on the way to the effect.
    s->setEffectParamX(static_cast<int>(slot), value);
    setCFilterWithParamX(slot, value);
  }
}

void EffectController::setEffectParamY(int64_t slot, float value) {
  EffectSlotSource* s = session();
  if (!s || !validSlot(slot)) return;
  if (std::fabs(s->getEffectParamY(static_cast<int>(slot)) - value) > 0.01f) {
    s->setEffectParamY(static_cast<int>(slot), value);
    setCFilterWithParamY(slot, value);
  }
}

// Unlike the X and Y parameters, this has no minimum change, so every call reaches the session and
// the effect.
void EffectController::setEffectDryWet(int64_t slot, float value) {
  EffectSlotSource* s = session();
  if (!s || !validSlot(slot)) return;
  s->setEffectDryWet(static_cast<int>(slot), value);
  setCFilterWithDryWet(slot, value);
}

// This setter and those below it, down to setEffectToAUX, change only the session and do not call
// the effect. Without a session or with an invalid slot they do nothing.
void EffectController::setEffectTouched(int64_t slot, bool touched) {
  if (EffectSlotSource* s = session(); s && validSlot(slot))
    s->setEffectTouched(static_cast<int>(slot), touched);
}
void EffectController::setEffectHold(int64_t slot, bool hold) {
  if (EffectSlotSource* s = session(); s && validSlot(slot)) s->setEffectHold(static_cast<int>(slot), hold);
}
void EffectController::setEffectPulse(int64_t slot, bool pulse) {
  if (EffectSlotSource* s = session(); s && validSlot(slot)) s->setEffectPulse(static_cast<int>(slot), pulse);
}
void EffectController::setEffectPulsePeriod(int64_t slot, int64_t period) {
  if (EffectSlotSource* s = session(); s && validSlot(slot))
    s->setEffectPulsePeriod(static_cast<int>(slot), period);
}
void EffectController::setEffectToPOST(int64_t slot) {
  if (EffectSlotSource* s = session(); s && validSlot(slot)) s->setEffectToPOST(static_cast<int>(slot));
}
void EffectController::setEffectToPRE(int64_t slot) {
  if (EffectSlotSource* s = session(); s && validSlot(slot)) s->setEffectToPRE(static_cast<int>(slot));
}
void EffectController::setEffectToMASTER(int64_t slot) {
  if (EffectSlotSource* s = session(); s && validSlot(slot)) s->setEffectToMASTER(static_cast<int>(slot));
}
void EffectController::setEffectToAUX(int64_t slot) {
  if (EffectSlotSource* s = session(); s && validSlot(slot)) s->setEffectToAUX(static_cast<int>(slot));
}

void EffectController::setCFilterWithParamX(int64_t slot, float value) {
  const float v = clampUnit(value);
  forActive(slot, [v](CFX* fx) { fx->setParam1(v); });
}

void EffectController::setCFilterWithParamY(int64_t slot, float value) {
  const float v = clampUnit(value);
  forActive(slot, [v](CFX* fx) { fx->setParam2(v); });
}

void EffectController::setCFilterWithDryWet(int64_t slot, float value) {
  const float v = clampUnit(value);
  forActive(slot, [v](CFX* fx) { fx->setDryWet(v); });
}

void EffectController::setCFilterWithTap(int64_t slot, bool tap) {
  forActive(slot, [tap](CFX* fx) { fx->setTap(tap); });
}

// Every call with on set runs onSwitchedOn again, even if the slot was already on. For CTapDelay
// that clears the echoes, and for CCompressor it resets the envelope.
void EffectController::setCFilterWithOn(int64_t slot, bool on) {
  // Switching off is a document change only: the return stops playing the slot.
  if (on) forActive(slot, [](CFX* fx) { fx->onSwitchedOn(); });
}

// The value is narrowed to float but not clamped, and the index is not checked here, so an effect
// that overrides setValueAtIndex has to handle both.
void EffectController::setCFilterWithValueAtValueIndex(int64_t slot, double value, int64_t index) {
  const float v = static_cast<float>(value);
  forActive(slot, [v, index](CFX* fx) { fx->setValueAtIndex(index, v); });
}

// Reads the tempo once so that both slots get the same value. CFX::setTempo does nothing by
// default, so only effects that override it respond.
void EffectController::updateWithBPM() {
  const float bpm = EffectTempo::bpm();
  for (int s = 0; s < kSlotCount; ++s) forActive(s, [bpm](CFX* fx) { fx->setTempo(bpm); });
}

std::string EffectController::getGroupName(int64_t group) const {
  if (group < 0 || group >= static_cast<int64_t>(filterGroups.size())) return "???";
  return filterGroups[static_cast<size_t>(group)].name;
}

// The pointer refers into filterGroups and stays usable only while that list is left unchanged. An
// unknown group gives null.
const std::vector<int64_t>* EffectController::getFilterIndexesForGroup(int64_t group) const {
  if (group < 0 || group >= static_cast<int64_t>(filterGroups.size())) return nullptr;
  return &filterGroups[static_cast<size_t>(group)].indexes;
}

const std::vector<std::string>* EffectController::getFilterNamesForGroup(int64_t group) const {
  if (group < 0 || group >= static_cast<int64_t>(filterGroups.size())) return nullptr;
  return &filterGroups[static_cast<size_t>(group)].names;
}

// Searches by the loaded filter, not the session's record. The scan does not stop at the first
// hit, so the last group containing the filter is returned; a filter in no group gives -1.
int64_t EffectController::getEffectGroupIndex(int64_t slot) const {
  if (!validSlot(slot)) return -1;
  const int32_t current = currentFilterIndexes_[slot];
  int64_t found = -1;
  for (size_t g = 0; g < filterGroups.size(); ++g) {
    for (int64_t index : filterGroups[g].indexes)
      if (index == current) found = static_cast<int64_t>(g);
  }
  return found;
}

// The name comes from the filter loaded in the slot; the session argument has no influence. A
// filter outside the groups gives an empty string.
std::string EffectController::getEffectFilterNameForSession(int64_t slot, const EffectSlotSource*) const {
  if (!validSlot(slot)) return std::string();
  const int32_t current = currentFilterIndexes_[slot];
  if (!validFilter(current)) return std::string();
  return filterNames[static_cast<size_t>(current)];
}

std::string EffectController::getCurrentPresetEffectFilterName(int64_t slot) const {
  return getEffectFilterNameForSession(slot, session());
}

std::optional<std::array<std::string, 2>> EffectController::getParamNamesForEffect(int64_t slot) const {
  EffectSlotSource* s = session();
  if (!s) return std::nullopt;
  // An invalid slot becomes filter -1 and ends in two empty names, whereas a missing session gives
  // no value at all.
  const int64_t filter = validSlot(slot) ? s->getEffectFX(static_cast<int>(slot)) : -1;
  if (filter == 3) return std::array<std::string, 2>{"Repeat", "Time"};
  if (filter == 4) return std::array<std::string, 2>{"Crush", "Distortion"};
  if (validFilter(filter)) return std::array<std::string, 2>{"Speed", "Mode"};
  return std::array<std::string, 2>{"", ""};
}

// A slot that was never loaded answers the base class's defaults.
bool EffectController::filterNeedsDrySignal(int64_t slot) const {
  const EffectPair pair = activePair(slot);
  return pair.first ? pair.first->needsDrySignal : false;
}
bool EffectController::filterIsSynth(int64_t slot) const {
  const EffectPair pair = activePair(slot);
  return pair.first ? pair.first->isSynth : false;
}
bool EffectController::filterHasAnimation(int64_t slot) const {
  const EffectPair pair = activePair(slot);
  return pair.first ? pair.first->hasAnimation : true;
}

int32_t EffectController::currentFilterIndex(int64_t slot) const {
  return validSlot(slot) ? currentFilterIndexes_[slot] : -1;
}

// Returns a copy of the pair, so a caller keeps two matching pointers even if the slot changes
// afterwards. An invalid or unloaded slot gives an empty pair.
EffectController::EffectPair EffectController::activePair(int64_t slot) const {
  if (!validSlot(slot)) return {};
  const EffectPair* pair = activeEffects_[slot].load(std::memory_order_acquire);
  return pair ? *pair : EffectPair{};
}

// Reads the full preload table instead of pairs_, so which = 1 also returns an object for a stereo
// effect, whose pair has no second entry.
CFX* EffectController::preloadedEffect(int64_t slot, int64_t filter, int which) const {
  if (!validSlot(slot) || !validFilter(filter) || which < 0 || which > 1) return nullptr;
  return preloadedEffects_[slot][filter][which].get();
}

// Processes one slot's buffers in place on the render thread. It does not look at the on state, so
// the caller decides whether the slot is heard.
void EffectController::renderEntry(EffectController& controller, float* left, float* right, int64_t slot,
                                   uint32_t frames) {
  if (!validSlot(slot)) return;
  // Loaded once and used for the whole call, so both channels run through the same effect even if
  // the main thread swaps it meanwhile.
  const EffectPair* pair = controller.activeEffects_[slot].load(std::memory_order_acquire);
  if (!pair) return;
  DenormalFlush flush;
  if (pair->first->isStereo) {
    pair->first->processStereo(left, right, frames);
    return;
  }
  pair->first->processMono(left, static_cast<int32_t>(frames));
  if (pair->second) pair->second->processMono(right, static_cast<int32_t>(frames));
}

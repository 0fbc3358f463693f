// A Session stand-in for the effect framework tests: two effect slots with the
// Session's defaults, counting the writes the framework makes.
#pragma once

#include <atomic>
#include <cstdint>

#include "audioengine/effects/EffectSlotSource.h"

// Keeps the state of two effect slots in memory and answers the EffectSlotSource calls from it. A
// setter stores into the same field the matching getter loads, so a value the framework writes is
// what it reads back next. Five of the setters also bump a counter after the store, whether or not
// the value changed, which lets a test tell a repeated write from none. The slot fields are
// atomic, so one thread may write a slot while another reads it. The slot index goes straight into
// a two-element array, so it must be 0 or 1.
class FakeEffectSlots : public EffectSlotSource {
 public:
  struct Slot {
    std::atomic<int64_t> filterIndex{0};
    std::atomic<bool> isOn{false};
    std::atomic<float> paramX{0.5f}, paramY{0.5f}, dryWet{1.0f};
    std::atomic<bool> isLoading{false}, isMaster{false}, hold{true}, pulse{false}, touched{false};
    std::atomic<int64_t> pulsePeriod{4};
    std::atomic<int> filterWrites{0}, loadingWrites{0}, xWrites{0}, yWrites{0}, dryWetWrites{0};
  };

  // Unlike the slot fields these two are plain bools, so set them before another thread starts
  // calling in.
  bool session = true;
  bool slotsExist = true;
  Slot slots[2];

  bool hasSession() const override { return session; }
  bool hasEffectSlot(int) const override { return slotsExist; }
  int64_t getEffectFX(int e) const override { return slots[e].filterIndex; }
  bool getEffectOn(int e) const override { return slots[e].isOn; }
  float getEffectParamX(int e) const override { return slots[e].paramX; }
  float getEffectParamY(int e) const override { return slots[e].paramY; }
  float getEffectDryWet(int e) const override { return slots[e].dryWet; }
  bool getEffectIsLoading(int e) const override { return slots[e].isLoading; }
  bool effectIsMASTER(int e) const override { return slots[e].isMaster; }
  bool effectIsAUX(int e) const override { return !slots[e].isMaster; }

  void setEffectWithFilter(int e, int64_t f) override {
    slots[e].filterIndex = f;
    ++slots[e].filterWrites;
  }
  void setEffectOn(int e, bool on) override { slots[e].isOn = on; }
  void setEffectParamX(int e, float v) override {
    slots[e].paramX = v;
    ++slots[e].xWrites;
  }
  void setEffectParamY(int e, float v) override {
    slots[e].paramY = v;
    ++slots[e].yWrites;
  }
  void setEffectDryWet(int e, float v) override {
    slots[e].dryWet = v;
    ++slots[e].dryWetWrites;
  }
  void setEffectIsLoading(int e, bool loading) override {
    slots[e].isLoading = loading;
    ++slots[e].loadingWrites;
  }
  void setEffectHold(int e, bool hold) override { slots[e].hold = hold; }
  void setEffectPulse(int e, bool pulse) override { slots[e].pulse = pulse; }
  void setEffectPulsePeriod(int e, int64_t p) override { slots[e].pulsePeriod = p; }
  void setEffectTouched(int e, bool t) override { slots[e].touched = t; }
  // There is no field for pre or post routing: both calls are accepted and leave the slot as it
  // was.
  void setEffectToPOST(int) override {}
  void setEffectToPRE(int) override {}
  void setEffectToMASTER(int e) override { slots[e].isMaster = true; }
  void setEffectToAUX(int e) override { slots[e].isMaster = false; }
};

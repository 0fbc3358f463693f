// CFX: base class of every audio effect. Holds the effect's name, its two
// parameter values and descriptive flags, and defines the operations the effect
// controller calls. Every operation defaults to doing nothing, or to passing the
// signal through, so an effect overrides only what it needs.
//
// Threads: setters run on the main thread, tick/processMono/processStereo on the
// render thread. Fields shared between them are RelaxedAtomic.
#pragma once

#include <cstdint>

#include "audioengine/effects/RelaxedAtomic.h"

class CFX {
 public:
  CFX() = default;
  virtual ~CFX() = default;
  CFX(const CFX&) = delete;
  CFX& operator=(const CFX&) = delete;

  virtual void activate() {}
  virtual void reset() {}
  virtual void spareHook() {}
  virtual void onSwitchedOn() {}
  virtual void setTap(bool) {}
  virtual void setValueAtIndex(int64_t, float) {}
  virtual void setParam1(float value) { param1 = value; }
  virtual void setParam2(float value) { param2 = value; }
  virtual void setDryWet(float) {}
  virtual void setTempo(float) {}
  virtual void switchOff() { on = 0; }
  virtual void switchOn() { on = 1; }
  virtual float tick(float sample) { return sample; }
  // Replaces every sample, in order, by tick of it.
  virtual void processMono(float* buffer, int32_t frames);
  virtual void processStereo(float*, float*, uint32_t) {}

  bool isStereo = false;
  float gain = 1.0f;
  const char* effectName = "CFX";
  const char* param1Name = nullptr;
  const char* param2Name = nullptr;
  RelaxedAtomic<float> param1{0.5f};
  RelaxedAtomic<float> param2{0.5f};
  RelaxedAtomic<int32_t> on{0};
  bool isSynth = false;
  bool pulse = false;
  bool hasAnimation = true;
  bool needsDrySignal = false;
};

// EffectSlotSource: what the effect framework and the effect returns need of
// the current Session's two effect slots. The Session side implements it (or
// an adapter forwarding to the session manager's current Session); tests use
// fakes. Slot indexes are 0..1; callers check the range before calling.
//
// The getters marked [render] are also called on the render thread, once per
// cycle: they must not lock, allocate or log, and the fields behind them must
// be atomic (the loading flag in particular).
#pragma once

#include <cstdint>

class EffectSlotSource {
 public:
  virtual ~EffectSlotSource() = default;

  virtual bool hasSession() const = 0;  // [render] a current Session exists
  virtual bool hasEffectSlot(int slot) const = 0;

  virtual int64_t getEffectFX(int slot) const = 0;  // the slot's effect index, as stored
  virtual bool getEffectOn(int slot) const = 0;     // [render]
  virtual float getEffectParamX(int slot) const = 0;
  virtual float getEffectParamY(int slot) const = 0;
  virtual float getEffectDryWet(int slot) const = 0;    // [render]
  virtual bool getEffectIsLoading(int slot) const = 0;  // [render]
  virtual bool effectIsMASTER(int slot) const = 0;      // [render]
  virtual bool effectIsAUX(int slot) const = 0;         // [render]

  virtual void setEffectWithFilter(int slot, int64_t filter) = 0;
  virtual void setEffectOn(int slot, bool on) = 0;
  virtual void setEffectParamX(int slot, float value) = 0;
  virtual void setEffectParamY(int slot, float value) = 0;
  virtual void setEffectDryWet(int slot, float value) = 0;
  virtual void setEffectIsLoading(int slot, bool loading) = 0;
  virtual void setEffectHold(int slot, bool hold) = 0;
  virtual void setEffectPulse(int slot, bool pulse) = 0;
  virtual void setEffectPulsePeriod(int slot, int64_t period) = 0;
  virtual void setEffectTouched(int slot, bool touched) = 0;
  virtual void setEffectToPOST(int slot) = 0;
  virtual void setEffectToPRE(int slot) = 0;
  virtual void setEffectToMASTER(int slot) = 0;
  virtual void setEffectToAUX(int slot) = 0;
};

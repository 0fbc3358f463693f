// SessionEffectSlots: the effect framework's and effect returns' view of the
// current Session's effect slots, taken from the session manager. It reads the
// Session through the manager's render pointer, which stays valid for the
// render thread across a Session swap and equals the current Session on the
// main thread; without a current Session every getter answers the Session's
// out-of-range defaults and the setters do nothing.
#pragma once

#include "audioengine/effects/EffectSlotSource.h"

class Session;
class SessionManager;

class SessionEffectSlots : public EffectSlotSource {
 public:
  explicit SessionEffectSlots(SessionManager& manager) : manager_(manager) {}

  bool hasSession() const override { return session() != nullptr; }
  bool hasEffectSlot(int slot) const override;
  int64_t getEffectFX(int slot) const override;
  bool getEffectOn(int slot) const override;
  float getEffectParamX(int slot) const override;
  float getEffectParamY(int slot) const override;
  float getEffectDryWet(int slot) const override;
  bool getEffectIsLoading(int slot) const override;
  bool effectIsMASTER(int slot) const override;
  bool effectIsAUX(int slot) const override;

  void setEffectWithFilter(int slot, int64_t filter) override;
  void setEffectOn(int slot, bool on) override;
  void setEffectParamX(int slot, float value) override;
  void setEffectParamY(int slot, float value) override;
  void setEffectDryWet(int slot, float value) override;
  void setEffectIsLoading(int slot, bool loading) override;
  void setEffectHold(int slot, bool hold) override;
  void setEffectPulse(int slot, bool pulse) override;
  void setEffectPulsePeriod(int slot, int64_t period) override;
  void setEffectTouched(int slot, bool touched) override;
  void setEffectToPOST(int slot) override;
  void setEffectToPRE(int slot) override;
  void setEffectToMASTER(int slot) override;
  void setEffectToAUX(int slot) override;

 private:
  Session* session() const;

  SessionManager& manager_;
};

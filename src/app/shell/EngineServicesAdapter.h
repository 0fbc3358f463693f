// The sound engine as the interface's controls use it (background audio,
// tempo, effect dry/wet), over the engine's singletons.
#pragma once

#include "app/services/EngineServices.h"

class EngineServicesAdapter : public EngineServices {
 public:
  bool getAudioBackgroundOn() const override;
  void setAudioBackgroundOn() override;
  void setAudioBackgroundOff() override;
  float bpm() const override;
  float getBpmUnitVal() const override;
  void setBpmUnitVal(float v) override;
  float getEffectDryWet(int slot) const override;
  void setEffectDryWet(int slot, float v) override;
};

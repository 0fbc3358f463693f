// What the interface's controls use of the sound engine: background audio,
// the sequencer's tempo as a unit value, and the effect slots' dry/wet. The
// engine side implements it and registers it with AppServices; tests use
// fakes.
#pragma once

class EngineServices {
 public:
  virtual ~EngineServices() = default;

  // The stored "backgroundmode" (false when never stored).
  virtual bool getAudioBackgroundOn() const = 0;
  // Store the choice and announce "UPDATE_AUDIOBACKGROUND".
  virtual void setAudioBackgroundOn() = 0;
  virtual void setAudioBackgroundOff() = 0;

  // Tempo: bpm, and its position 0..1 on the tempo bar.
  virtual float bpm() const = 0;
  virtual float getBpmUnitVal() const = 0;
  virtual void setBpmUnitVal(float v) = 0;

  // Dry/wet 0..1 of effect slot 0 or 1 of the current session (0 without one).
  virtual float getEffectDryWet(int slot) const = 0;
  virtual void setEffectDryWet(int slot, float v) = 0;
};

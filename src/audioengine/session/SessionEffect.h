// SessionEffect: one of a Session's two effect slots: effect type, on switch,
// pad parameters X/Y, dry/wet, routing flags and a few stored extras.
// The effect returns read isOn, isMASTER, isLoading and dryWet on the render
// thread every cycle, so those four are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/foundation/Archivable.h"

class SessionEffect : public tarvo::Archivable {
 public:
  static constexpr int kEffectTypeCount = 13;
  // An archived effect type outside 0..12 reads as this type.
  static constexpr int kFallbackEffectType = 7;

  explicit SessionEffect(long effectIndex = 0);  // initWithEffectIndex:
  void commonInit();
  void copyPropertiesToSessionEffect(SessionEffect& other) const;

  // Keyed coding. Decoding reads the older keys "currentFX", "tag" and "on"
  // when the current ones are missing, maps effect types outside 0..12 to 7,
  // keeps parameters and dry/wet in 0..1 and always routes to the aux return.
  std::string className() const override { return "SessionEffect"; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  long tag() const { return tag_; }
  void setTag(long v) { tag_ = v; }
  long filterIndex() const { return filterIndex_; }
  void setFilterIndex(long v) { filterIndex_ = v; }
  long effectIndex() const { return effectIndex_; }
  void setEffectIndex(long v) { effectIndex_ = v; }
  bool isOn() const { return isOn_.load(std::memory_order_relaxed); }
  void setIsOn(bool v) { isOn_.store(v, std::memory_order_relaxed); }
  bool hold() const { return hold_; }
  void setHold(bool v) { hold_ = v; }
  bool isPRE() const { return isPRE_; }
  void setIsPRE(bool v) { isPRE_ = v; }
  bool isPOST() const { return isPOST_; }
  void setIsPOST(bool v) { isPOST_ = v; }
  bool isMASTER() const { return isMASTER_.load(std::memory_order_relaxed); }
  void setIsMASTER(bool v) { isMASTER_.store(v, std::memory_order_relaxed); }
  bool isAUX() const { return isAUX_; }
  void setIsAUX(bool v) { isAUX_ = v; }
  float paramX() const { return paramX_; }
  void setParamX(float v) { paramX_ = v; }
  float paramY() const { return paramY_; }
  void setParamY(float v) { paramY_ = v; }
  float dryWet() const { return dryWet_.load(std::memory_order_relaxed); }
  void setDryWet(float v) { dryWet_.store(v, std::memory_order_relaxed); }
  bool isLoading() const { return isLoading_.load(std::memory_order_relaxed); }
  void setIsLoading(bool v) { isLoading_.store(v, std::memory_order_relaxed); }
  long status() const { return status_; }
  void setStatus(long v) { status_ = v; }
  long noSoloStatus() const { return noSoloStatus_; }
  void setNoSoloStatus(long v) { noSoloStatus_ = v; }
  bool hasHold() const { return hasHold_; }
  void setHasHold(bool v) { hasHold_ = v; }
  bool hasPulse() const { return hasPulse_; }
  void setHasPulse(bool v) { hasPulse_ = v; }
  bool hasAnimation() const { return hasAnimation_; }
  void setHasAnimation(bool v) { hasAnimation_ = v; }
  long pulsePeriod() const { return pulsePeriod_; }
  void setPulsePeriod(long v) { pulsePeriod_ = v; }
  bool touched() const { return touched_; }
  void setTouched(bool v) { touched_ = v; }
  long sendMode() const { return sendMode_; }
  void setSendMode(long v) { sendMode_ = v; }
  long touchMode() const { return touchMode_; }
  void setTouchMode(long v) { touchMode_ = v; }
  long animationType() const { return animationType_; }
  void setAnimationType(long v) { animationType_ = v; }

 private:
  std::atomic<bool> isOn_{false};
  bool hold_ = true;
  bool isPRE_ = false;
  bool isPOST_ = true;
  bool isAUX_ = true;
  std::atomic<bool> isMASTER_{false};
  long tag_ = 0;
  long filterIndex_ = 0;
  long effectIndex_ = 0;
  float paramX_ = 0.5f;
  float paramY_ = 0.5f;
  std::atomic<float> dryWet_{1.0f};
  std::atomic<bool> isLoading_{false};
  long status_ = 1;
  long noSoloStatus_ = 1;
  bool hasHold_ = false;
  bool hasPulse_ = false;
  bool hasAnimation_ = false;
  long pulsePeriod_ = 4;
  bool touched_ = false;
  long sendMode_ = 0;
  long touchMode_ = 0;
  long animationType_ = 0;
};

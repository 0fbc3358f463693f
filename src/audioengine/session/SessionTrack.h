// SessionTrack: the mixer state of one of a Session's four tracks (volume, pan,
// pitch, length, solo/mute status, reverse, choke, two effect-send flags).
//
// Pitch control x in 0..1 maps to a playback rate in semitone steps,
// 2^((floor(24x) - 12) / 12); the pitch effect maps v to quarter-tone steps,
// 2^((floor(48v) - 24) / 24). Length x maps to (e^x - 1) / (e - 1), 0.01..1.
//
// Status: 1 normal, -2 muted, 2 soloed, -1 silenced by another track's solo;
// noSoloStatus remembers normal/muted across a solo. The step-note sender reads
// `status` on the render thread, so it is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Archivable.h"

// Declared with the track; nothing fills it.
struct PlaySound {
  bool event = false;
  uint32_t sampleIndex = 0;
  uint64_t time = 0;
  bool isStarting = false;
  uint64_t framesOffset = 0;
  bool record = false;
  float volume = 0;
};

class SessionTrack : public tarvo::Archivable {
 public:
  static constexpr int kMuteStatus = -2;
  static constexpr int kSoloMuteStatus = -1;
  static constexpr int kAnyMuteStatus = 0;
  static constexpr int kNormalStatus = 1;
  static constexpr int kSoloStatus = 2;
  static constexpr int kMetronomeTrackIndex = 30;

  explicit SessionTrack(int trackIndex = 0);             // initWithTrackIndex:
  static std::shared_ptr<SessionTrack> makeMetronome();  // initWithMetronome

  void commonInit();
  void initEffectsOn();
  void reset();
  void resetMetronome();

  void setVolume(float v);
  void setPan(float v);
  void setPitch(float v);
  void calculateRealPitch(float x);
  void setLength(float v);
  void calculateRealLength(float x);
  void setPitchFXVal(float v);
  void setPitchFXFlag(bool on);
  void setEffect(long slot, bool on);
  bool getEffectOn(long slot) const;
  void startStepsRecording() { cleared_ = false; }

  // Status machine.
  void solo();
  void soloMute();
  void mute();
  void backToPreviousStatus();
  void setMuteOn();
  void setNormalOn();
  bool statusIsMute() const { return status() == kMuteStatus; }
  bool statusIsNormal() const { return status() == kNormalStatus; }
  static std::string getStatusName(int status);
  // Any value other than -2, -1, 1, 2 becomes 1 (archived statuses).
  static int validStatus(int64_t status);

  // Keyed coding. Decoding applies the values through the setters and repairs
  // out-of-range pans and statuses.
  std::string className() const override { return "SessionTrack"; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  // Accessors.
  float accent() const { return accent_; }
  void setAccent(float v) { accent_ = v; }
  float pan() const { return pan_; }
  float volume() const { return volume_; }
  float length() const { return length_; }
  float realLength() const { return realLength_; }
  float pitch() const { return pitch_; }
  float pitchInc() const { return pitchInc_; }
  void setPitchInc(float v) { pitchInc_ = v; }
  float realPitch() const { return realPitch_; }
  void setRealPitch(float v) { realPitch_ = v; }
  float newRealPitch() const { return newRealPitch_; }
  void setNewRealPitch(float v) { newRealPitch_ = v; }
  float storedPitch() const { return storedPitch_; }
  void setStoredPitch(float v) { storedPitch_ = v; }
  float storedLength() const { return storedLength_; }
  void setStoredLength(float v) { storedLength_ = v; }
  bool isLoading() const { return isLoading_; }
  void setIsLoading(bool v) { isLoading_ = v; }
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool v) { isSelected_ = v; }
  bool isReversed() const { return isReversed_; }
  void setIsReversed(bool v) { isReversed_ = v; }
  int trackIndex() const { return trackIndex_; }
  void setTrackIndex(int v) { trackIndex_ = v; }
  bool cleared() const { return cleared_; }
  void setCleared(bool v) { cleared_ = v; }
  bool touched() const { return touched_; }
  void setTouched(bool v) { touched_ = v; }
  bool isMetronome() const { return isMetronome_; }
  void setIsMetronome(bool v) { isMetronome_ = v; }
  bool pitchFXIsOn() const { return pitchFXIsOn_; }
  void setPitchFXIsOn(bool v) { pitchFXIsOn_ = v; }
  int noSoloStatus() const { return noSoloStatus_; }
  void setNoSoloStatus(int v) { noSoloStatus_ = v; }
  int status() const { return status_.load(std::memory_order_relaxed); }
  void setStatus(int v) { status_.store(v, std::memory_order_relaxed); }
  bool hasChokeOn() const { return hasChokeOn_; }
  void setHasChokeOn(bool v) { hasChokeOn_ = v; }

 private:
  float pan_ = 0.5f;
  float storedLength_ = 0;
  bool pitchFXIsOn_ = false;
  int noSoloStatus_ = kNormalStatus;
  bool isSelected_ = false;
  bool touched_ = false;
  bool cleared_ = false;
  bool isReversed_ = false;
  float accent_ = 1.0f;
  int trackIndex_ = 0;
  float volume_ = 0.666f;
  float pitch_ = 0.5f;
  float pitchInc_ = 0;
  float realPitch_ = 1.0f;
  float newRealPitch_ = 0;
  float storedPitch_ = 0;
  float length_ = 1.0f;
  float realLength_ = 1.0f;
  std::atomic<int32_t> status_{kNormalStatus};
  bool hasChokeOn_ = false;
  [[maybe_unused]] bool isChoked_ = false;  // declared with the track, not used
  bool isLoading_ = false;
  [[maybe_unused]] int effectStatus_ = 0;  // declared with the track, not used
  bool isMetronome_ = false;
  PlaySound sound_{};
  bool hasAuxEffect_[2] = {true, true};
};

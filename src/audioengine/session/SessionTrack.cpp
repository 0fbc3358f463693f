// SessionTrack: defaults, value formulas and the solo/mute state machine.
#include "audioengine/session/SessionTrack.h"

#include <algorithm>
#include <cmath>

#include "audioengine/session/SessionHost.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {
// Keeps control values in 0..1: 1.3 gives 1, -0.2 gives 0. The negated test matters because NaN
// fails every comparison.
float clamp01(float v) {
  if (!(v >= 0)) return 0;  // NaN too
  return std::min(v, 1.0f);
}
}  // namespace

SessionTrack::SessionTrack(int trackIndex) {
  commonInit();
  trackIndex_ = trackIndex;
  isMetronome_ = false;
}

std::shared_ptr<SessionTrack> SessionTrack::makeMetronome() {
  auto t = std::make_shared<SessionTrack>(kMetronomeTrackIndex);
  t->isMetronome_ = true;
  return t;
}

void SessionTrack::commonInit() {
  pan_ = 0.5f;
  setPitch(0.5f);
  setLength(1.0f);
  setVolume(0.666f);
  noSoloStatus_ = kNormalStatus;
  setStatus(kNormalStatus);
  accent_ = 1.0f;
  pitchFXIsOn_ = false;
  isSelected_ = false;
  isReversed_ = false;
  hasChokeOn_ = false;
  touched_ = false;
  cleared_ = false;
  initEffectsOn();
}

void SessionTrack::initEffectsOn() {
  hasAuxEffect_[0] = hasAuxEffect_[1] = true;
}

// Volume, pan, sends, reverse and choke stay as they are. The pitch also stays if the pitch effect
// is on, because setPitch then returns early.
void SessionTrack::reset() {
  setLength(1.0f);
  setPitch(0.5f);
  noSoloStatus_ = kNormalStatus;
  setStatus(kNormalStatus);
}

void SessionTrack::resetMetronome() {
  if (!isMetronome_) return;
  setStatus(kNormalStatus);
  noSoloStatus_ = kNormalStatus;
}

void SessionTrack::setVolume(float v) {
  volume_ = clamp01(v);
  if (auto* host = SessionHost::current()) host->engineSetMixerVolume(volume_, trackIndex_);
}

void SessionTrack::setPan(float v) {
  pan_ = clamp01(v);
  if (auto* host = SessionHost::current()) host->engineSetMixerPan(pan_, trackIndex_);
}

void SessionTrack::setPitch(float v) {
  if (pitchFXIsOn_) return;
  pitch_ = clamp01(v);
  // The rate follows the stored (clamped) control so that the two never disagree.
  calculateRealPitch(pitch_);
}

// x = 0.75 gives floor(18) - 12 = 6 semitones, a rate of about 1.414; x = 0.5 gives 1.0. While the
// pitch effect is on, realPitch_ belongs to setPitchFXVal.
void SessionTrack::calculateRealPitch(float x) {
  if (pitchFXIsOn_) return;
  realPitch_ = static_cast<float>(std::pow(2.0, (std::floor(24.0 * x) - 12.0) / 12.0));
}

// length_ keeps the value as given; only the derived realLength_ is limited.
void SessionTrack::setLength(float v) {
  length_ = v;
  calculateRealLength(v);
}

void SessionTrack::calculateRealLength(float x) {
  // The divisor is e - 1, so x = 1 gives exactly full length, x = 0.5 about 0.378, and x = 0 is
  // raised to 0.01.
  double r = (std::exp(static_cast<double>(x)) - 1.0) / 1.718281828459045;
  if (!(r >= 0.01)) r = 0.01;  // NaN too
  if (r > 1.0) r = 1.0;
  realLength_ = static_cast<float>(r);
}

// Changes only the rate and leaves pitch_ alone, so the control value survives the effect.
void SessionTrack::setPitchFXVal(float v) {
  const double c = clamp01(v);
  realPitch_ = static_cast<float>(std::pow(2.0, (std::floor(48.0 * c) - 24.0) / 24.0));
}

void SessionTrack::setPitchFXFlag(bool on) {
  // The flag must change first: setPitch does nothing while it is on, so the stored pitch could
  // not be restored. Switching off expects an earlier switch on, as storedPitch_ starts at 0.
  pitchFXIsOn_ = on;
  if (on)
    storedPitch_ = pitch_;
  else
    setPitch(storedPitch_);
}

void SessionTrack::setEffect(long slot, bool on) {
  if (slot >= 0 && slot < 2) hasAuxEffect_[slot] = on;
}

bool SessionTrack::getEffectOn(long slot) const {
  return slot >= 0 && slot < 2 && hasAuxEffect_[slot];
}

void SessionTrack::solo() {
  const int s = status();
  if (s == kNormalStatus || s == kMuteStatus) {
    // Saved only when entering the solo states. A move between soloed and silenced keeps the older
    // value, so muted, silenced, soloed still leads back to muted.
    noSoloStatus_ = s;
    setStatus(kSoloStatus);
  } else if (s == kSoloMuteStatus) {
    setStatus(kSoloStatus);
  }
}

void SessionTrack::soloMute() {
  const int s = status();
  if (s == kNormalStatus || s == kMuteStatus) {
    noSoloStatus_ = s;
    setStatus(kSoloMuteStatus);
  } else if (s == kSoloStatus) {
    setStatus(kSoloMuteStatus);
  }
}

// During a solo the audible status stays put; only the remembered one flips, and it takes effect
// in backToPreviousStatus.
void SessionTrack::mute() {
  const int s = status();
  if (s == kNormalStatus)
    setStatus(kMuteStatus);
  else if (s == kMuteStatus)
    setStatus(kNormalStatus);
  else if (s == kSoloStatus || s == kSoloMuteStatus)
    noSoloStatus_ = noSoloStatus_ == kNormalStatus ? kMuteStatus : kNormalStatus;
}

// Meant for the end of a solo. mute() on a normal track does not record the mute in noSoloStatus_,
// so calling this without a solo would unmute that track.
void SessionTrack::backToPreviousStatus() {
  setStatus(noSoloStatus_);
  noSoloStatus_ = kNormalStatus;
}

void SessionTrack::setMuteOn() {
  setStatus(kMuteStatus);
  // Recorded here as well, so the next backToPreviousStatus keeps the track muted.
  noSoloStatus_ = kMuteStatus;
}

void SessionTrack::setNormalOn() {
  setStatus(kNormalStatus);
  noSoloStatus_ = kNormalStatus;
}

std::string SessionTrack::getStatusName(int status) {
  switch (status) {
    case kMuteStatus: return "MUTE_STATUS";
    case kSoloMuteStatus: return "SOLO_MUTE_STATUS";
    case kAnyMuteStatus: return "ANY_MUTE_STATUS";
    case kNormalStatus: return "NORMAL_STATUS";
    case kSoloStatus: return "SOLO_STATUS";
    default: return "UNKNOWN STATUS";
  }
}

int SessionTrack::validStatus(int64_t status) {
  // Compared at 64 bits before narrowing, so 4294967294 becomes normal instead of wrapping to -2.
  return (status == -2 || status == -1 || status == 1 || status == 2) ? static_cast<int>(status)
                                                                      : kNormalStatus;
}

void SessionTrack::encodeWithCoder(tarvo::KeyedArchiver& c) const {
  c.encodeFloat("pan", pan_);
  // The control value is saved, not the rate, which decoding derives again. A running pitch effect
  // is therefore not archived.
  c.encodeFloat("pitch", pitch_);
  c.encodeFloat("volume", volume_);
  c.encodeFloat("length", length_);
  c.encodeInt("status", status());
  c.encodeInt("trackIndex", trackIndex_);
  c.encodeInt("noSoloStatus", noSoloStatus_);
  c.encodeBool("isReversed", isReversed_);
  c.encodeBool("hasChokeOn", hasChokeOn_);
  const uint8_t aux[2] = {static_cast<uint8_t>(hasAuxEffect_[0]), static_cast<uint8_t>(hasAuxEffect_[1])};
  c.encodeBytes("hasAuxEffect", aux, 2);
}

bool SessionTrack::initWithCoder(tarvo::KeyedUnarchiver& c) {
  // Must come first: setPan and setVolume send their values to the mixer channel trackIndex_
  // names.
  trackIndex_ = c.decodeInt("trackIndex", 0);
  float pan = c.decodeFloat("pan", 0.5f);
  // A bad pan goes to the centre, not the nearest edge: 1.3 becomes 0.5, where setPan alone would
  // give 1.
  if (!(pan >= 0 && pan <= 1)) pan = 0.5f;
  setPan(pan);
  setPitch(c.decodeFloat("pitch", 1.0f));
  // Archives without a "volume" key are read through "level", then fall back to 0.666.
  setVolume(c.containsValueForKey("volume") ? c.decodeFloat("volume", 0.666f)
                                            : c.decodeFloat("level", 0.666f));
  setLength(c.decodeFloat("length", 1.0f));
  setStatus(validStatus(c.decodeInt64("status", kNormalStatus)));
  noSoloStatus_ = validStatus(c.decodeInt64("noSoloStatus", kNormalStatus));
  if (c.containsValueForKey("hasAuxEffect")) {
    const auto aux = c.decodeBytes("hasAuxEffect");
    // Slots beyond a short array count as on, matching initEffectsOn.
    for (size_t i = 0; i < 2; ++i) hasAuxEffect_[i] = i < aux.size() ? aux[i] != 0 : true;
  } else {
    initEffectsOn();
  }
  isReversed_ = c.decodeBool("isReversed", false);
  accent_ = 1.0f;
  // None of these are archived, so a decoded track starts with them off, even one encoded from a
  // metronome.
  isSelected_ = isMetronome_ = touched_ = cleared_ = pitchFXIsOn_ = false;
  return true;
}

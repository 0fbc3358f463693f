// Host callback record: see HostCallbackInfo.h.
#include "audioengine/interapp/HostCallbackInfo.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/InterAppEndpoint.h"

namespace {

// The user data is the HostTransport that over() stored. Null counts as a failed query, which the
// procedures report as kHostCallbackUnavailable.
bool query(void* userData, tarvo::HostTransportPosition* pos) {
  return userData && static_cast<const tarvo::HostTransport*>(userData)->query(pos);
}

template <class T>
void put(T* out, T value) {
  if (out) *out = value;
}

int32_t beatAndTempo(void* userData, double* currentBeat, double* currentTempo) {
  tarvo::HostTransportPosition p;
  if (!query(userData, &p) || !p.bbtValid) return kHostCallbackUnavailable;
  // A tick count of zero or less falls back to 1, which keeps the division below defined.
  const double ticksPerBeat = p.ticksPerBeat > 0 ? p.ticksPerBeat : 1;
  // Bars and beats count from 1: with 4 beats per bar, bar 3, beat 2, tick 480 of 960 gives 2 * 4
  // + 1 + 0.5 = 9.5 beats.
  put(currentBeat, (p.bar - 1) * p.beatsPerBar + (p.beat - 1) + p.tick / ticksPerBeat);
  put(currentTempo, p.beatsPerMinute);
  return kHostCallbackNoError;
}

int32_t musicalTimeLocation(void* userData, uint32_t* deltaSampleOffsetToNextBeat, float* timeSigNumerator,
                            uint32_t* timeSigDenominator, double* currentMeasureDownBeat) {
  tarvo::HostTransportPosition p;
  if (!query(userData, &p) || !p.bbtValid) return kHostCallbackUnavailable;
  const double ticksPerBeat = p.ticksPerBeat > 0 ? p.ticksPerBeat : 1;
  const double beatFrames = p.beatsPerMinute > 0 ? 60.0 / p.beatsPerMinute * tarvo::kEngineSampleRate : 0;
  // At 120 bpm and 44,100 Hz a beat is 22,050 frames, so tick 480 of 960 leaves 11,025. Tick 0
  // gives a whole beat, not 0.
  const double toNext = (ticksPerBeat - p.tick) / ticksPerBeat * beatFrames;
  // A tick past the end of its beat makes the distance negative, and a negative double has no
  // defined conversion to uint32_t; hence the floor at 0.
  put(deltaSampleOffsetToNextBeat, static_cast<uint32_t>(std::max(0.0, toNext)));
  put(timeSigNumerator, static_cast<float>(p.beatsPerBar));
  put(timeSigDenominator, static_cast<uint32_t>(p.beatType));
  put(currentMeasureDownBeat, (p.bar - 1) * p.beatsPerBar);
  return kHostCallbackNoError;
}

int32_t transportState2(void* userData, bool* isPlaying, bool* isRecording, bool* transportStateChanged,
                        double* currentSampleInTimeLine, bool* isCycling, double* cycleStartBeat,
                        double* cycleEndBeat) {
  tarvo::HostTransportPosition p;
  // Rolling state and sample position do not depend on bar and beat, so bbtValid is not asked for
  // here.
  if (!query(userData, &p)) return kHostCallbackUnavailable;
  put(isPlaying, p.rolling);
  put(isRecording, false);
  put(transportStateChanged, false);
  put(currentSampleInTimeLine, p.sampleTime);
  put(isCycling, false);
  put(cycleStartBeat, 0.0);
  put(cycleEndBeat, 0.0);
  return kHostCallbackNoError;
}

int32_t transportState(void* userData, bool* isPlaying, bool* transportStateChanged,
                       double* currentSampleInTimeLine, bool* isCycling, double* cycleStartBeat,
                       double* cycleEndBeat) {
  return transportState2(userData, isPlaying, nullptr, transportStateChanged, currentSampleInTimeLine,
                         isCycling, cycleStartBeat, cycleEndBeat);
}

}  // namespace

std::shared_ptr<const HostCallbackInfo> HostCallbackInfo::over(const tarvo::HostTransport& transport) {
  auto info = std::make_shared<HostCallbackInfo>();
  // The field is a plain void*, so const is cast away here; query() puts it back before it uses
  // the transport.
  info->hostUserData = const_cast<tarvo::HostTransport*>(&transport);
  info->beatAndTempoProc = &beatAndTempo;
  info->musicalTimeLocationProc = &musicalTimeLocation;
  info->transportStateProc = &transportState;
  info->transportStateProc2 = &transportState2;
  return info;
}

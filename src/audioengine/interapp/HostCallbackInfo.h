// The host's callback record: its user data and four procedures in the
// platform's order (beat and tempo, musical time location, transport state,
// transport state 2), read over a HostTransport, which every procedure
// queries afresh. A record never changes once made; the controller publishes
// it through an atomic pointer and retires replaced ones. The procedures are
// render-thread safe: they neither block nor allocate.
#pragma once

#include <cstdint>
#include <memory>

namespace tarvo {
class HostTransport;
}

// 0 = answered; the host gives no such information now otherwise.
inline constexpr int32_t kHostCallbackNoError = 0;
inline constexpr int32_t kHostCallbackUnavailable = -1;

// Any output may be null.
using HostBeatAndTempoProc = int32_t (*)(void* hostUserData, double* currentBeat, double* currentTempo);
using HostMusicalTimeLocationProc = int32_t (*)(void* hostUserData, uint32_t* deltaSampleOffsetToNextBeat,
                                                float* timeSigNumerator, uint32_t* timeSigDenominator,
                                                double* currentMeasureDownBeat);
using HostTransportStateProc = int32_t (*)(void* hostUserData, bool* isPlaying, bool* transportStateChanged,
                                           double* currentSampleInTimeLine, bool* isCycling,
                                           double* cycleStartBeat, double* cycleEndBeat);
using HostTransportStateProc2 = int32_t (*)(void* hostUserData, bool* isPlaying, bool* isRecording,
                                            bool* transportStateChanged, double* currentSampleInTimeLine,
                                            bool* isCycling, double* cycleStartBeat, double* cycleEndBeat);

struct HostCallbackInfo {
  void* hostUserData = nullptr;
  HostBeatAndTempoProc beatAndTempoProc = nullptr;
  HostMusicalTimeLocationProc musicalTimeLocationProc = nullptr;
  HostTransportStateProc transportStateProc = nullptr;
  HostTransportStateProc2 transportStateProc2 = nullptr;

  // A record over `transport`, which must outlive it. Beat and tempo and the
  // musical time answer only while the host keeps bar and beat; the transport
  // states answer rolling or not and the sample position (frames at 44,100 Hz);
  // nobody records, cycles or reports a change through them.
  static std::shared_ptr<const HostCallbackInfo> over(const tarvo::HostTransport& transport);
};

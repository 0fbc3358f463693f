// The one audio format of the engine: two channels, non-interleaved 32-bit float,
// 44,100 frames per second. Every time/frame conversion uses this rate.
#pragma once

#include <cstdint>

namespace tarvo {

constexpr int kEngineChannels = 2;
constexpr double kEngineSampleRate = 44100.0;
// The graph renders in blocks of at most this many frames; longer buffers are split.
constexpr uint32_t kMaxRenderBlockFrames = 1024;
// Frames per buffer asked of a real device.
constexpr uint32_t kDeviceBufferFrames = 256;
// Frames per buffer of the silent device (SDL's dummy driver), which pauses
// whole milliseconds between buffers: 23 ms for these 23.2 ms of sound, where
// 256 frames get 5 ms for 5.8 (the clock and the sequencer ran a tenth fast,
// and the render thread woke 190 times a second for a device nobody hears).
constexpr uint32_t kSilentDeviceBufferFrames = 1024;

}  // namespace tarvo

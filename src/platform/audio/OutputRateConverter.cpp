// Output rate converter: see OutputRateConverter.h.
#include "platform/audio/OutputRateConverter.h"

#include <samplerate.h>

#include <algorithm>

#include "platform/audio/AudioFormat.h"

namespace tarvo {

OutputRateConverter::OutputRateConverter(double outputRate, Render render, void* context)
    : ratio_(outputRate / kEngineSampleRate),
      render_(render),
      context_(context),
      left_(kChunkFrames),
      right_(kChunkFrames),
      interleavedIn_(2 * kChunkFrames),
      interleavedOut_(2 * kOutFrames) {
  int error = 0;
  // The fastest band-limited converter: the output goes to a host or a device, not to a file.
  state_ = src_callback_new(&OutputRateConverter::pull, SRC_SINC_FASTEST, 2, &error, this);
}

OutputRateConverter::~OutputRateConverter() {
  if (state_) src_delete(state_);
}

// libsamplerate calls this from inside src_callback_read() when it needs more input, so the engine
// renders on the thread that runs process(). The returned pointer is to a member buffer, which
// stays valid after the return. A full chunk is handed over each time, so the stream never signals
// its end.
long OutputRateConverter::pull(void* self, float** data) {
  auto* c = static_cast<OutputRateConverter*>(self);
  c->render_(c->context_, c->left_.data(), c->right_.data(), kChunkFrames);
  float* in = c->interleavedIn_.data();
  for (uint32_t i = 0; i < kChunkFrames; ++i) {
    in[2 * i] = c->left_[i];
    in[2 * i + 1] = c->right_[i];
  }
  *data = in;
  return kChunkFrames;
}

void OutputRateConverter::process(float* left, float* right, uint32_t frames) {
  while (frames > 0) {
    // interleavedOut_ holds kOutFrames frames, so a request for 2,500 is served as 1,024, 1,024
    // and 452.
    const uint32_t n = std::min(frames, kOutFrames);
    long got = state_ ? src_callback_read(state_, ratio_, n, interleavedOut_.data()) : 0;
    if (got < 0) got = 0;
    const float* out = interleavedOut_.data();
    for (long i = 0; i < got; ++i) {
      left[i] = out[2 * i];
      right[i] = out[2 * i + 1];
    }
    // What the converter did not deliver becomes silence; without a converter that is the whole
    // piece.
    std::fill(left + got, left + n, 0.0f);
    std::fill(right + got, right + n, 0.0f);
    left += n;
    right += n;
    frames -= n;
  }
}

}  // namespace tarvo

// CTapDelay: tempo-synced multi-tap delay.
#include "audioengine/effects/CTapDelay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audioengine/effects/EffectTempo.h"

// Adds delayed copies of the input to itself, read from a ring buffer whose length follows the
// tempo. The setters and onSwitchedOn call retime, which recomputes the ring length and restarts
// all positions; tick then moves the taps and the write index together, one sample per call. The
// memory comes from calloc, so it has to go back through free, which is what this deleter does.
void CTapDelay::FreeDeleter::operator()(float* p) const {
  std::free(p);
}

CTapDelay::CTapDelay() {
  effectName = "Delay";
  param1Name = "Speed";
  param2Name = "Repeat";
  // calloc: the pages of a fresh large block come zeroed from the system.
  buffer_.reset(static_cast<float*>(std::calloc(kBufferSize, sizeof(float))));
  if (!buffer_) throw std::bad_alloc();
}

void CTapDelay::retime() {
  float bpm = EffectTempo::bpm();
  if (!(bpm >= kMinTempo)) bpm = kMinTempo;  // also catches NaN
  // Samples in one beat: 22,050 at 120 BPM.
  const uint32_t beat = static_cast<uint32_t>(120.0 / bpm * 44100.0 * 0.25 * 2.0);
  tapInterval_ = static_cast<float>(beat) * speedFactor_;
  const int32_t count = tapCount_;
  const float ring = tapInterval_ * static_cast<float>(count);
  ringLength_ = ring;
  const uint32_t interval = static_cast<uint32_t>(tapInterval_);
  // The taps start one interval apart, counted back from the ring's end. At 120 BPM with factor
  // 1/2 and three taps the interval is 11,025, the ring 33,075 and the positions 33,075, 22,050
  // and 11,025.
  if (count >= 1) tapPositions_[0] = static_cast<uint32_t>(ring);
  for (int32_t k = 1; k < count; ++k)
    tapPositions_[k] = static_cast<uint32_t>(ring - static_cast<float>(static_cast<uint64_t>(k) * interval));
  writeIndex_ = 0;
}

void CTapDelay::onSwitchedOn() {
  requestClear();
  retime();
}

void CTapDelay::setParam1(float x) {
  if (!(x > 0.0f)) x = 0.0f;
  if (x > 1.0f) x = 1.0f;
  speed_ = x;
  static constexpr float kFactors[7] = {1.0f / 16, 1.0f / 8, 3.0f / 16, 1.0f / 4,
                                        3.0f / 8,  2.0f / 3, 1.0f / 2};
  // The clamp above keeps the index within 0..6: 0.5 picks entry 3, a quarter beat, and only
  // exactly 1 picks the last entry.
  speedFactor_ = (x == 0.0f) ? 1.0f / 32 : kFactors[static_cast<int>(6.0f * x)];
  retime();
}

void CTapDelay::setParam2(float y) {
  // More than six taps would overrun the tap tables: Repeat stays within 0..1.
  if (!(y > 0.0f)) y = 0.0f;
  if (y > 1.0f) y = 1.0f;
  const int32_t n = static_cast<int32_t>(4.0f * y);
  // Set before retime, which sizes the ring from it. Repeat 0.5 gives n = 2, so four taps with
  // gains 0.8, 0.64, 0.48 and 0.32.
  tapCount_ = n + 2;
  for (int32_t i = 0; i < n + 2; ++i)
    tapGains_[i] = 0.8f - (0.8f / static_cast<float>(n + 3)) * static_cast<float>(i);
  retime();
}

float CTapDelay::tick(float s) {
  float* buffer = buffer_.get();
  const float ring = ringLength_;
  const int32_t count = std::min<int32_t>(tapCount_, kMaxTaps);
  float out = s;
  for (int32_t k = 0; k < count; ++k) {
    uint32_t p = tapPositions_[k];
    if (p < kBufferSize) out += buffer[p] * tapGains_[k];
    ++p;
    if (static_cast<float>(p) >= ring) p = 0;
    tapPositions_[k] = p;
  }
  uint64_t w = writeIndex_;
  if (w >= kUsedSize) w = 0;  // only reachable if the ring shrank under us
  // Stores the dry input rather than out, so echoes are not fed back and die out after the last
  // tap.
  buffer[w] = s;
  ++w;
  if (static_cast<float>(w) >= ring) w = 0;
  writeIndex_ = w;
  return out;
}

void CTapDelay::processMono(float* buffer, int32_t frames) {
  // The exchange consumes the request, so one request clears once, before any sample of this
  // buffer is read. Clearing kUsedSize samples is enough, because tick writes only below that
  // index.
  if (clearRequested_.exchange(false, std::memory_order_acquire))
    std::memset(buffer_.get(), 0, kUsedSize * sizeof(float));
  for (int32_t i = 0; i < frames; ++i) buffer[i] = CTapDelay::tick(buffer[i]);
}

// Varispeed group filter: linear interpolation over an input FIFO (see header).
#include "platform/audio/VarispeedFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvo {

VarispeedFilter::VarispeedFilter() : input_(kCapacity) {}

void VarispeedFilter::setPlaybackRate(float rate) {
  // std::clamp would let NaN through, since its comparisons with NaN are false, and the read
  // position would then be lost for good.
  if (std::isnan(rate)) return;
  rate_.store(std::clamp(rate, kMinRate, kMaxRate), std::memory_order_relaxed);
}

// 1,200 cents give rate 2, and the limits of -2,400 and 2,400 give exactly kMinRate and kMaxRate.
void VarispeedFilter::setPlaybackCents(float cents) {
  if (std::isnan(cents)) return;
  const float c = std::clamp(cents, kMinCents, kMaxCents);
  setPlaybackRate(static_cast<float>(std::exp2(static_cast<double>(c) / 1200.0)));
}

float VarispeedFilter::playbackCents() const { return static_cast<float>(1200.0 * std::log2(playbackRate())); }

// The rate is read once per call, so a change from another thread takes effect at the next call.
// The split into blocks matters because the FIFO has room for one block's input at the fastest
// rate.
void VarispeedFilter::filter(AudioSource& source, uint64_t, float* left, float* right, uint32_t frames) {
  const double rate = playbackRate();
  while (frames > 0) {
    const uint32_t n = std::min(frames, kMaxRenderBlockFrames);
    filterBlock(source, rate, left, right, n);
    left += n;
    right += n;
    frames -= n;
  }
}

void VarispeedFilter::filterBlock(AudioSource& source, double rate, float* left, float* right, uint32_t frames) {
  float* inL = input_.left();
  float* inR = input_.right();
  // The last output frame interpolates between input frames k and k + 1.
  const uint32_t needed = static_cast<uint32_t>(position_ + rate * (frames - 1)) + 2;
  // At position 0.5 and rate 2, four output frames read up to 6.5, hence input frames 0 to 7:
  // needed is 8. Frames left from the previous block count towards it.
  if (available_ < needed) {
    source.pull(inL + available_, inR + available_, needed - available_);
    available_ = needed;
  }
  double p = position_;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t k = static_cast<uint32_t>(p);
    const float frac = static_cast<float>(p - k);
    left[i] = inL[k] + (inL[k + 1] - inL[k]) * frac;
    right[i] = inR[k] + (inR[k + 1] - inR[k]) * frac;
    p += rate;
  }
  // Drop the frames the read position has passed; keep the rest at the front.
  const uint32_t passed = std::min(static_cast<uint32_t>(p), available_);
  // The read position can run past the input: at rate 4 from position 0, four frames need 14 but
  // end at 16. All 14 are dropped and position_ becomes 2, so the next block skips two more.
  available_ -= passed;
  if (available_ > 0) {
    std::memmove(inL, inL + passed, available_ * sizeof(float));
    std::memmove(inR, inR + passed, available_ * sizeof(float));
  }
  position_ = p - passed;
}

}  // namespace tarvo

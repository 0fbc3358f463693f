// Level meter: mean square -> dB -> one-pole smoothing.
#include "audioengine/engine/VUMeterFilter.h"

#include <cmath>

void VUMeterFilter::filter(uint64_t, float* left, float*, uint32_t frames) {
  if (frames == 0) return;
  double sum = 0;
  for (uint32_t i = 0; i < frames; ++i) sum += static_cast<double>(left[i]) * left[i];
  const double mean = sum / frames;
  // log10(0) is -inf; the clamp below turns it into -60.
  const float level = mean > 0 ? static_cast<float>(10.0 * std::log10(mean)) : -1e9f;
  float db = dbVal_.load(std::memory_order_relaxed);
  db += (level - db) * 0.2f;
  if (db > 0) db = 0;
  if (db < -60 || std::isnan(db)) db = -60;
  dbVal_.store(db, std::memory_order_relaxed);
  updated_.store(true, std::memory_order_relaxed);
}

// TALReverb: plate-style reverb of modulated combs and all-pass diffusers.
#include "audioengine/effects/TALReverb.h"

#include <algorithm>
#include <cmath>

#include "audioengine/effects/EaseCurve.h"

namespace {
std::atomic<uint32_t> g_seedCounter{0};

// Tries divisors up to the square root of each candidate. Values below 4 come back unchanged, so 0
// and 1 pass through. For the 1,000 ms pre-delay, 44,100 becomes 44,101.
int nextPrimeAtOrAbove(int n) {
  if (n < 4) return n;
  for (;; ++n) {
    bool prime = true;
    for (int d = 2; d * d <= n; ++d) {
      if (n % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return n;
  }
}
}  // namespace

int TALReverb::lengthForMs(float ms) {
  const int n = static_cast<int>(std::floor(44100.0f * ms / 1000.0f));
  return nextPrimeAtOrAbove(n);
}

TALReverb::TALReverb() {
  isStereo = true;
  // Each object gets its own seed; the sequence only needs to be noise-like.
  random_.state = 0x9E3779B9u ^ (g_seedCounter.fetch_add(1) * 0x85EBCA6Bu);
  // Zero is a fixed point of the generator's shift-and-xor steps, so a zero state would produce
  // nothing but zeros.
  if (random_.state == 0) random_.state = 1;
  for (int i = 0; i < kTimes; ++i) {
    // Times rise geometrically from about 42.6 ms at i = 0 to 80 ms at i = 10.
    delayTimes_[i] = 80.0f / std::pow(2.0f, static_cast<float>(10 - i) / 11.0f);
    delayGains_[i] = 1.0f;
  }
  // Must come last: it reads the times and gains set above, and clearNetwork() inside it draws
  // noise periods from the seeded generator.
  buildNetwork();
}

// Starts a fresh record with a random period of 22,188 to about 44,956 samples, roughly 0.5 to 1
// second at 44.1 kHz. The counter returns to 0, so the next slowRandom() call draws a target at
// once.
void TALReverb::initNoise(Noise& n) {
  n = Noise{};
  n.period = static_cast<int32_t>(random_.uniform() * 22768.0f) + 22188;
}

void TALReverb::buildNetwork() {
  auto makeLine = [](DelayLine& line, float ms, float gain) {
    line.length = lengthForMs(ms);
    line.samples.assign(static_cast<size_t>(line.length), 0.0f);
    line.gain = gain;
  };
  auto makeAllpass = [](Allpass& ap, float ms, float gain) {
    ap.timeMs = ms;
    ap.length = lengthForMs(ms);
    ap.samples.assign(static_cast<size_t>(ap.length), 0.0f);
    ap.gain = gain;
  };
  makeLine(preDelay_, 1000.0f, 0.0f);
  for (int i = 0; i < kCombs; ++i) {
    const float t = delayTimes_[i];
    const bool even = (i % 2) == 0;
    // The 0.5% stretch alternates between the banks, so paired combs differ slightly in length and
    // the two sides do not ring identically.
    makeLine(combsA_[i], even ? t * 1.005f : t, delayGains_[i]);
    makeLine(combsB_[i], even ? t : t * 1.005f, delayGains_[i]);
  }
  makeAllpass(diffuser_, 15.0f, 0.68f);
  for (int i = 0; i < kAllpasses; ++i) {
    makeAllpass(allpassesA_[i], delayTimes_[i + 4] * 0.21f, 0.68f);
    makeAllpass(allpassesB_[i], delayTimes_[i + 4] * 0.22f, 0.68f);
  }
  clearNetwork();
}

// Runs at construction and, after a reset request, on the render thread, so it only refills
// existing buffers. Lengths and gains must survive, because nothing recomputes them later.
void TALReverb::clearNetwork() {
  auto clearLine = [](DelayLine& line) {
    std::fill(line.samples.begin(), line.samples.end(), 0.0f);
    line.readNewer = line.readOlder = line.writePos = 0;
    line.interpolated = 0;
    line.store = 0;
  };
  auto clearAllpass = [](Allpass& ap) {
    std::fill(ap.samples.begin(), ap.samples.end(), 0.0f);
    ap.writePos = ap.readNewer = ap.readOlder = 0;
    ap.interpolated = 0;
  };
  clearLine(preDelay_);
  for (int i = 0; i < kCombs; ++i) {
    clearLine(combsA_[i]);
    clearLine(combsB_[i]);
    initNoise(jitterA_[i]);
    initNoise(jitterB_[i]);
    initNoise(wanderA_[i]);
    initNoise(wanderB_[i]);
  }
  clearAllpass(diffuser_);
  for (int i = 0; i < kAllpasses; ++i) {
    clearAllpass(allpassesA_[i]);
    clearAllpass(allpassesB_[i]);
  }
  // A fresh record has lastSetting -1, which makes twoPole() recompute its coefficients on the
  // next call instead of running with zeros.
  highCutFilter_ = TwoPole{};
  lowCutFilter_ = TwoPole{};
}

void TALReverb::setParam1(float x) {
  roomSize_ = static_cast<float>(easeCurve(easeCurve(easeCurve(easeCurve(x)))) * 0.3);
}

void TALReverb::setParam2(float y) {
  // The eased value is subtracted from 1, so as it grows the filter setting drops and more treble
  // is removed.
  highCut_ = static_cast<float>(1.0 - easeCurve(easeCurve(y)));
}

float TALReverb::slowRandom(Noise& n) {
  const uint32_t old = n.counter++;
  // The test is against the running counter, not the time since the last draw. If a draw at count
  // 30,000 picks period 25,000, the next one comes at 50,000.
  if (n.period > 0 && old % static_cast<uint32_t>(n.period) == 0) {
    n.target = random_.uniform();
    n.period = static_cast<int32_t>(random_.uniform() * 22768.0f) + 22188;
  }
  // One-pole glide: 5000 * 0.00019996 = 0.9998 of the old value is kept per call, so value
  // approaches target over roughly 5,000 samples without jumps.
  n.value = (n.target + n.value * n.smoothing) * n.norm;
  return n.value;
}

// All-pass interpolated read at fractional delay d behind the write position.
float TALReverb::readInterpolated(const std::vector<float>& s, int length, int writePos, float d,
                                  int& readNewer, int& readOlder, float& interpolated) {
  // Needs d from 1 to length - 1. Below 1, readNewer would land on the write position, whose slot
  // still holds the oldest sample; the single wraps below also rely on this range.
  const int whole = static_cast<int>(d);
  readNewer = writePos - whole;
  if (readNewer < 0) readNewer += length;
  readOlder = readNewer - 1;
  if (readNewer < 1) readOlder += length;
  const float eta = 1.0f - (d - static_cast<float>(whole));
  const float y =
      s[static_cast<size_t>(readOlder)] + eta * s[static_cast<size_t>(readNewer)] - eta * interpolated;
  interpolated = y;
  return y;
}

float TALReverb::twoPole(TwoPole& t, float v, float s) {
  // Coefficients, including the costly exp, are recomputed only when the setting changes. A
  // setting of 1 gives k = 1 and p = 1; 0.05 gives k of about -0.991 and p of about 0.0045.
  if (v != t.lastSetting) {
    t.lastSetting = v;
    t.f = (v * t.cutoffFactor) * (v * t.cutoffFactor);
    t.k = 3.6f * t.f - 1.6f * t.f * t.f - 1.0f;
    t.p = (t.k + 1.0f) * 0.5f;
    t.gainScale = std::exp((1.0f - t.p) * 1.3862489f);
  }
  const float x = std::clamp(s, -1.0f, 1.0f);
  t.input = x;
  t.stage1 = t.p * (x + t.prevInput) - t.k * t.stage1;
  // Uses both the new and the previous stage1, so prevStage1 may be updated only afterwards.
  t.stage2 = t.p * (t.stage1 + t.prevStage1) - t.k * t.stage2;
  t.prevInput = x;
  t.prevStage1 = t.stage1;
  return t.stage2;
}

void TALReverb::processStereo(float* left, float* right, uint32_t frames) {
  // The exchange clears the flag as it reads it, so several requests before one buffer cause a
  // single clear.
  if (resetRequested_.exchange(false, std::memory_order_acquire)) clearNetwork();
  const float roomSize = roomSize_;
  const float highCut = highCut_;
  // Room size 0.5 gives room = 1 - 0.125 = 0.875 and fb of about 0.849. For sizes in 0..1, fb
  // never exceeds 0.97, so the comb feedback stays below unity.
  const float room = 1.0f - (1.0f - roomSize) * (1.0f - roomSize) * (1.0f - roomSize);
  const float fb = room * 0.97f;
  for (uint32_t i = 0; i < frames; ++i) {
    // 1. Input, with a whisper of noise.
    const float u0 = random_.uniform();
    const float in = left[i] * 0.000030517578f + right[i] * 0.000030517578f + u0 * 1e-9f;

    // 2. Pre-delay.
    int readPos =
        preDelay_.writePos -
        static_cast<int>(preDelayAmount_ * preDelayAmount_ * static_cast<float>(preDelay_.length - 2) + 1.0f);
    // With preDelayAmount_ at 0 the offset is 1, so this reads the input stored one frame earlier.
    // The read comes before the write below.
    if (readPos < 0) readPos += preDelay_.length;
    const float pd = preDelay_.samples[static_cast<size_t>(readPos)];
    preDelay_.store = pd;
    preDelay_.samples[static_cast<size_t>(preDelay_.writePos)] = in;
    if (++preDelay_.writePos >= preDelay_.length) preDelay_.writePos = 0;

    // 3. Modulated input diffuser.
    const float g = 0.68f * (0.97f + 0.03f * u0);
    const float dd = (room * 0.99f + 0.01f) * static_cast<float>(diffuser_.length - 2) + 1.0f;
    const float y = readInterpolated(diffuser_.samples, diffuser_.length, diffuser_.writePos, dd,
                                     diffuser_.readNewer, diffuser_.readOlder, diffuser_.interpolated);
    diffuser_.samples[static_cast<size_t>(diffuser_.writePos)] = pd + g * y;
    const float a = y - g * (pd + g * y);
    if (++diffuser_.writePos >= diffuser_.length) diffuser_.writePos = 0;
    const float x = (pd + 0.2f * a) * 0.2f;

    // 4. Tone.
    const float h = twoPole(highCutFilter_, highCut, x);
    const float lo = twoPole(lowCutFilter_, lowCut_ * 0.95f + 0.05f, h);
    // Subtracting the low-passed part leaves the highs. h is clamped here just as twoPole() clamps
    // it, so both terms start from the same signal.
    const float ci = std::clamp(h, -1.0f, 1.0f) - lo;

    // 5. Damped, wandering combs.
    float sumA = 0.0f, sumB = 0.0f;
    for (int c = 0; c < kCombs; ++c) {
      for (int side = 0; side < 2; ++side) {
        DelayLine& comb = side == 0 ? combsA_[c] : combsB_[c];
        Noise& wander = side == 0 ? wanderA_[c] : wanderB_[c];
        // With damping_ and gain at 1, damp varies between 0.95 and 1, so store moves at most 5%
        // of the way towards out each frame.
        const float damp = (0.95f * damping_ * damping_ + 0.05f * random_.uniform()) * comb.gain;
        const float value = slowRandom(wander);
        // The read point as a fraction of the line. At most it is 0.582 + 0.398 + 0.012 = 0.992,
        // which keeps d inside the range readInterpolated() needs.
        const float m = 0.6f * fb + (side == 0 ? 0.395f : 0.398f) + value * 0.012f * room;
        const float d = m * static_cast<float>(comb.length - 2) + 1.0f;
        const float out = readInterpolated(comb.samples, comb.length, comb.writePos, d, comb.readNewer,
                                           comb.readOlder, comb.interpolated);
        comb.store = comb.store * damp + out * (1.0f - damp);
        // Only the damped store recirculates, while the bank sum takes the undamped out.
        comb.samples[static_cast<size_t>(comb.writePos)] = ci + fb * comb.store;
        if (++comb.writePos >= comb.length) comb.writePos = 0;
        (side == 0 ? sumA : sumB) += out;
      }
    }

    // 6. All-pass diffusion of each bank.
    for (int j = 0; j < kAllpasses; ++j) {
      for (int side = 0; side < 2; ++side) {
        Allpass& ap = side == 0 ? allpassesA_[j] : allpassesB_[j];
        float& sum = side == 0 ? sumA : sumB;
        // readNewer serves as both read and write index here: the slot holds the value from one
        // full length ago and is then overwritten. The write must precede the update of sum, as
        // both need the incoming sum.
        const float z = ap.samples[static_cast<size_t>(ap.readNewer)];
        ap.samples[static_cast<size_t>(ap.readNewer)] = sum + 0.68f * z;
        sum = z - 0.68f * (sum + 0.68f * z);
        if (++ap.readNewer >= ap.length) ap.readNewer = 0;
      }
    }

    // 327,680 is 32,768 times a gain of 10. The result replaces the input and contains no dry
    // signal.
    left[i] = (0.7f * sumA + 0.3f * sumB) * 327680.0f;
    right[i] = (0.7f * sumB + 0.3f * sumA) * 327680.0f;
  }
}

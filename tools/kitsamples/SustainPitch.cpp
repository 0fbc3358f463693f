// SustainPitch: pitch offset of a note's fundamental over its sustain (see the
// header).
#include "SustainPitch.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr size_t kLongestWindow = 8192, kShortestWindow = 2048;
constexpr size_t kFewestWindows = 3;     // a shorter note is read with shorter windows
constexpr double kAttackSeconds = 0.03;  // skipped: the onset has no steady pitch yet
constexpr double kSustainFloor = 0.001;  // -30 dB (in power) below the loudest window
constexpr double kLowestHz = 30, kHighestHz = 4000;
constexpr int kOctaves = 3;                 // searched either side of the key
constexpr double kFundamentalFloor = 0.01;  // -20 dB (in power) below the strongest octave, as heard
constexpr double kLeadFloor = 0.1;          // a fundamental heard 10 dB under the strongest does not lead
constexpr double kAgreeCents = 10;          // heard octaves further from the leading one are other sounds
constexpr double kProminence = 10;          // 10 dB over the spectrum a tritone away
constexpr size_t kOctaveWindows = 8;        // windows, spread over the sustain, that choose the octave
constexpr double kSearchCents = 60, kCoarseStep = 5, kFineCents = 0.02;
constexpr double kPi = 3.14159265358979323846;

using Windows = std::vector<std::vector<float>>;

// Squared magnitude at `hz` of the spectra of the windows, summed.
double power(const Windows& windows, double hz, double rate) {
  if (windows.empty()) return 0;
  // The complex exponential once, then one dot product per window.
  const size_t size = windows.front().size();
  std::vector<float> re(size), im(size);
  const std::complex<double> step = std::polar(1.0, -2 * kPi * hz / rate);
  std::complex<double> turn = 1;
  for (size_t i = 0; i < size; ++i, turn *= step) {
    re[i] = static_cast<float>(turn.real());
    im[i] = static_cast<float>(turn.imag());
  }
  double total = 0;
  for (const std::vector<float>& window : windows) {
    // Four independent sums (the window's size is a multiple of four) so the
    // additions do not wait on each other.
    double a[4] = {}, b[4] = {};
    for (size_t i = 0; i < size; i += 4)
      for (size_t k = 0; k < 4; ++k) {
        a[k] += double(window[i + k]) * re[i + k];
        b[k] += double(window[i + k]) * im[i + k];
      }
    const double sumA = a[0] + a[1] + a[2] + a[3], sumB = b[0] + b[1] + b[2] + b[3];
    total += sumA * sumA + sumB * sumB;
  }
  return total;
}

struct Peak {
  double cents;  // from the frequency searched around
  double power;
};

// How strongly the ear hears a partial at `hz` relative to one at 1 kHz, in
// power: the A-weighting curve (IEC 61672), which falls by 30 dB at 50 Hz.
double audibility(double hz) {
  const double f2 = hz * hz;
  const double r = 12194.0 * 12194.0 * f2 * f2 /
                   ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) *
                    (f2 + 12194.0 * 12194.0));
  return r * r * 1.585;  // +2 dB: unity at 1 kHz
}

// The maximum of the windows' summed spectrum within +-60 cents of `hz`, on a
// 5-cent grid, or nothing when it lies at the edge of that range (the slope of
// something outside it, not a peak).
std::optional<Peak> coarsePeak(const Windows& windows, double hz, double rate) {
  Peak best{0, -1};
  for (double c = -kSearchCents; c <= kSearchCents; c += kCoarseStep) {
    const double p = power(windows, hz * std::exp2(c / 1200), rate);
    if (p > best.power) best = {c, p};
  }
  if (std::fabs(best.cents) >= kSearchCents) return std::nullopt;
  return best;
}

// The coarse peak near `hz` when it stands 10 dB out of the spectrum a
// tritone below or above it (below it a pitched sound has no partial, above it
// the next is an octave up, though a thump may fill one side); noise does not.
std::optional<Peak> clearPeak(const Windows& windows, double hz, double rate) {
  const auto peak = coarsePeak(windows, hz, rate);
  if (!peak || peak->power <= 0) return std::nullopt;
  const double floor =
      std::min(power(windows, hz * std::exp2(-0.5), rate), power(windows, hz * std::exp2(0.5), rate));
  if (peak->power < kProminence * floor) return std::nullopt;
  return peak;
}

// The maximum near a coarse peak, by golden-section search within one grid step.
double finePeak(const Windows& windows, double hz, double rate, double coarseCents) {
  auto at = [&](double cents) { return power(windows, hz * std::exp2(cents / 1200), rate); };
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = coarseCents - kCoarseStep, b = coarseCents + kCoarseStep;
  double c = b - g * (b - a), d = a + g * (b - a);
  double pc = at(c), pd = at(d);
  while (b - a > kFineCents) {
    if (pc > pd) {
      b = d, d = c, pd = pc;
      c = b - g * (b - a), pc = at(c);
    } else {
      a = c, c = d, pc = pd;
      d = a + g * (b - a), pd = at(d);
    }
  }
  return (a + b) / 2;
}

// The sustain's windows, Hann-shaped and each scaled to unit energy so every
// window counts the same. Empty when the note is silent or too short.
Windows sustainWindows(const std::vector<float>& x, double rate) {
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  if (peak <= 0) return {};
  size_t onset = 0;
  while (onset < x.size() && std::fabs(x[onset]) < peak * 0.001f) ++onset;
  const size_t first = onset + static_cast<size_t>(kAttackSeconds * rate);

  // The longest window that still gives a few, overlapping by half.
  auto count = [&](size_t size) {
    return x.size() < first + size ? 0 : (x.size() - first - size) / (size / 2) + 1;
  };
  size_t size = kLongestWindow;
  while (size > kShortestWindow && count(size) < kFewestWindows) size /= 2;
  if (count(size) == 0) return {};
  const size_t hop = size / 2;

  std::vector<double> hann(size);
  for (size_t i = 0; i < size; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(size));
  std::vector<size_t> starts;
  std::vector<double> energy;
  for (size_t s = first; s + size <= x.size(); s += hop) {
    double e = 0;
    for (size_t i = 0; i < size; ++i) e += hann[i] * hann[i] * x[s + i] * x[s + i];
    starts.push_back(s);
    energy.push_back(e);
  }
  // The sustain ends where the level first falls 30 dB below the loudest window.
  const double loudest = *std::max_element(energy.begin(), energy.end());
  Windows windows;
  for (size_t w = 0; w < starts.size() && energy[w] >= kSustainFloor * loudest && energy[w] > 0; ++w) {
    const double scale = 1 / std::sqrt(energy[w]);
    std::vector<float> window(size);
    for (size_t i = 0; i < size; ++i) window[i] = static_cast<float>(hann[i] * x[starts[w] + i] * scale);
    windows.push_back(std::move(window));
  }
  return windows;
}

}  // namespace

std::optional<SustainPitch::Reading> SustainPitch::measure(const std::vector<float>& note, int key,
                                                           std::optional<int> octave) const {
  const Windows windows = sustainWindows(note, rate_);
  if (windows.empty()) return std::nullopt;
  const double keyHz = 440.0 * std::exp2((key - 69) / 12.0);
  auto octaveHz = [keyHz](int j) { return keyHz * std::exp2(j); };

  if (octave) {
    const auto coarse = clearPeak(windows, octaveHz(*octave), rate_);
    if (!coarse) return std::nullopt;
    return Reading{finePeak(windows, octaveHz(*octave), rate_, coarse->cents), *octave, windows.size()};
  }

  // The octaves of the key that are heard: a clear peak within 20 dB of the
  // strongest once weighted by the ear, read on a few windows spread over the
  // sustain. The lowest is the fundamental.
  Windows spread;
  const size_t n = std::min(kOctaveWindows, windows.size());
  for (size_t i = 0; i < n; ++i) spread.push_back(windows[n == 1 ? 0 : i * (windows.size() - 1) / (n - 1)]);
  std::vector<std::pair<int, double>> peaks;
  double strongest = 0;
  for (int j = -kOctaves; j <= kOctaves; ++j) {
    const double hz = octaveHz(j);
    if (hz < kLowestHz || hz > kHighestHz) continue;
    if (auto p = clearPeak(spread, hz, rate_)) {
      const double heard = p->power * audibility(hz * std::exp2(p->cents / 1200));
      peaks.push_back({j, heard});
      strongest = std::max(strongest, heard);
    }
  }
  std::vector<std::pair<int, double>> heard;
  for (auto [j, p] : peaks)
    if (p >= kFundamentalFloor * strongest) heard.push_back({j, p});
  if (heard.empty()) return std::nullopt;

  // Each heard octave read over the whole sustain. The pitch is led by the
  // fundamental, or by the strongest heard octave where the fundamental is
  // heard 10 dB less; the octaves that agree with the leading one give it, each
  // as loud as it is heard.
  struct Read {
    double cents, weight;
  };
  std::vector<Read> reads;
  size_t lead = 0;
  const bool fundamentalLeads = heard.front().second >= kLeadFloor * strongest;
  for (auto [j, p] : heard) {
    const auto coarse = clearPeak(windows, octaveHz(j), rate_);
    if (!coarse) continue;
    const double cents = finePeak(windows, octaveHz(j), rate_, coarse->cents);
    if (fundamentalLeads ? j == heard.front().first : p == strongest) lead = reads.size();
    reads.push_back({cents, coarse->power * audibility(octaveHz(j) * std::exp2(cents / 1200))});
  }
  if (reads.empty() || lead >= reads.size()) return std::nullopt;
  double sum = 0, weights = 0;
  for (const Read& r : reads)
    if (std::fabs(r.cents - reads[lead].cents) <= kAgreeCents) {
      sum += r.weight * r.cents;
      weights += r.weight;
    }
  return Reading{sum / weights, heard.front().first, windows.size()};
}

// A capture device a test drives: each drain hands over `perDrain` samples
// of a 440 Hz tone; it can refuse to open, be lost, and count overruns.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/CaptureSource.h"

namespace tarvo::testing {

struct FakeCapture : CaptureSource {
  struct Control {
    bool opens = true;
    bool lost = false;
    size_t perDrain = 1323;
    uint64_t overruns = 0;
    long delivered = 0;
  };
  explicit FakeCapture(Control& c) : c_(c) {}
  bool open(std::string* error) override {
    if (!c_.opens && error) *error = "no device";
    return c_.opens;
  }
  void close() override {}
  size_t drain(const Sink& sink) override {
    if (c_.lost) return 0;
    std::vector<int16_t> s(c_.perDrain);
    for (size_t i = 0; i < s.size(); ++i, ++c_.delivered)
      s[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * double(c_.delivered) / 44100));
    sink(s.data(), s.size());
    return s.size();
  }
  bool lost() const override { return c_.lost; }
  uint64_t overruns() const override { return c_.overruns; }
  Control& c_;
};

}  // namespace tarvo::testing

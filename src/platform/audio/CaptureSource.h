// A sound input: 44,100 Hz mono 16-bit samples, drained by the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarvo {

class CaptureSource {
 public:
  static constexpr int kRate = 44100;
  using Sink = std::function<void(const int16_t* samples, size_t count)>;

  virtual ~CaptureSource() = default;
  virtual bool open(std::string* error) = 0;
  virtual void close() = 0;
  // Hands every sample captured since the last drain to `sink`, in order.
  virtual size_t drain(const Sink& sink) = 0;
  // The device went away after it opened.
  virtual bool lost() const = 0;
  // Samples dropped because the main thread fell behind.
  virtual uint64_t overruns() const = 0;
};

}  // namespace tarvo

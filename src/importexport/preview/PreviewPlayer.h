// A preview of an audio file on a playback device of its own, apart from the
// engine, so that previews never reach a recording. A feeder thread streams
// the file through the decoder into a lock-free ring that the device's
// callback drains. A player exists only for a file that decodes; without a
// sound device it is silent but otherwise behaves the same (its position
// stays where it was put).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/services/AudioPlayer.h"

namespace tarvo {

class AudioDecoder;

class PreviewPlayer : public AudioPlayer {
 public:
  // Null when the file does not decode.
  static std::shared_ptr<PreviewPlayer> create(const std::string& path);
  // Tests run without any device: every player is silent.
  static void setSilentForTests(bool silent);

  ~PreviewPlayer() override;

  double currentTime() const override;
  double duration() const override { return duration_; }
  bool isPlaying() const override { return playing_.load(); }
  void play() override;
  void setCurrentTime(double t) override;
  void stop();
  const std::string& path() const { return path_; }
  bool hasDevice() const { return device_ != 0; }
  // Why no device opened for it; empty with a device, and for the silent players of tests.
  std::string deviceError() const override { return deviceError_; }

 private:
  static constexpr size_t kRingFloats = 1 << 16;  // stereo floats, about 0.74 s
  PreviewPlayer() = default;
  bool startFeeder(double from);
  void stopFeeder();
  void feed();
  static void deviceCallback(void* self, uint8_t* stream, int len);
  void render(float* out, size_t frames);

  std::string path_;
  double duration_ = 0;
  uint32_t device_ = 0;
  std::string deviceError_;
  std::unique_ptr<AudioDecoder> decoder_;
  std::thread feeder_;
  std::atomic<bool> stopFeeding_{false};
  std::atomic<bool> decoded_{false};  // the feeder reached the end of the file
  std::mutex feedMutex_;
  std::condition_variable feedCv_;

  std::vector<float> ring_ = std::vector<float>(kRingFloats);
  std::atomic<size_t> head_{0}, tail_{0};  // the callback reads at head, the feeder writes at tail

  std::atomic<bool> playing_{false};
  std::atomic<uint64_t> framesPlayed_{0};
  double base_ = 0;
};

}  // namespace tarvo

// An audio file writer the render thread can feed: append() copies the frames
// into a fixed lock-free ring of blocks and returns at once; a writer thread
// drains the ring into an AudioFileWriter. Appended frames are packed into
// whole blocks; finish() queues the last partial one. No allocation, lock, system call or
// file access on the appending side.
//
// A write error (or a ring overflow) sets an atomic failure flag: every later
// append answers a non-zero status, so the caller can end the recording. The
// thread is joined before the file is closed, and the owner must not destroy
// the writer while an append may still run (see AEExport's hand-over).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/AudioFileWriter.h"
#include "platform/foundation/SpscRing.h"

namespace tarvo {

class AsyncAudioFileWriter {
 public:
  static constexpr uint32_t kBlockFrames = 1024;
  static constexpr size_t kBlocks = 256;  // about 6 s of audio in flight

  AsyncAudioFileWriter();
  ~AsyncAudioFileWriter();
  AsyncAudioFileWriter(const AsyncAudioFileWriter&) = delete;
  AsyncAudioFileWriter& operator=(const AsyncAudioFileWriter&) = delete;

  // Main thread: creates the file and starts the writer thread.
  bool open(const std::string& path, AudioFileWriter::Type type, std::string* error);
  // Render thread: queues `frames` frames; 0 when accepted, else non-zero.
  int append(const float* left, const float* right, uint32_t frames);
  // Main thread: writes what is queued, joins the thread, closes the file.
  // Safe to call more than once.
  void finish();

  bool failed() const { return failed_.load(std::memory_order_acquire); }
  uint64_t framesQueued() const { return framesQueued_.load(std::memory_order_relaxed); }
  // Frames in the file (exact after finish()).
  uint64_t framesWritten() const { return framesWritten_.load(std::memory_order_relaxed); }
  // Tests: makes every following file write fail.
  void failWritesForTests() { failWrites_.store(true, std::memory_order_relaxed); }

 private:
  struct Block {
    uint32_t frames;
    float left[kBlockFrames];
    float right[kBlockFrames];
  };
  void run();
  bool writeAvailable();

  std::unique_ptr<SpscRing<Block, kBlocks>> ring_;
  AudioFileWriter file_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> failWrites_{false};
  std::atomic<uint64_t> framesQueued_{0};
  std::atomic<uint64_t> framesWritten_{0};
  Block scratch_{};     // render side: fills up to a whole block before it is queued
  Block readBuffer_{};  // writer thread side
};

}  // namespace tarvo

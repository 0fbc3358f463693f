// Base of the two recorders (live recording and offline export): the state
// flags and buffer counters the output receiver reads and writes on the render
// thread, and the file writer it appends to. Flags change on the main thread;
// every shared field is an atomic.
//
// The file writer is handed to the render thread through an atomic pointer.
// Before the main thread finishes and frees it, it clears the pointer and waits
// for an append in progress to end (renderUsesWriter), so a writer is never
// used after it is freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/AsyncAudioFileWriter.h"

class RecController {
 public:
  // File types of the recorders: 0 AIFF "aif", 1 WAVE "wav", 2 MPEG-4 audio "m4a", 3 CAF "caf".
  enum FileType { kAIFF = 0, kWAVE = 1, kM4A = 2, kCAF = 3 };

  virtual ~RecController();

  std::atomic<bool> isUp{false};
  std::atomic<bool> isRecording{false};
  std::atomic<bool> isEnding{false};
  std::atomic<bool> isCancelling{false};
  std::atomic<uint32_t> bufferIndex{0};
  std::atomic<uint32_t> bufferCount{0};
  std::atomic<uint32_t> lastBufferFramesCount{0};

  int fileType = kWAVE;
  std::string fileName;
  std::string filePath;

  bool isBusy() const { return isRecording.load() || isCancelling.load() || isEnding.load(); }
  // Resets the flags.
  virtual void stop();
  virtual void endFromCallback() = 0;
  virtual void cancelFromCallback() = 0;

  // Main thread: at 100 MiB or less free on the documents volume, shows the
  // alert and posts "OUT_OF_DISK_SPACE".
  static constexpr uint64_t kLowDiskSpaceBytes = 100ull * 1024 * 1024;
  virtual void checkLiveRecDiskSpace();
  // Free bytes of the documents volume (statvfs unless replaced, for tests).
  std::function<uint64_t()> freeSpace;
  // Shows the out-of-disk-space alert (the interface sets it).
  std::function<void()> showDiskSpaceAlert;

  // Render thread: appends to the current writer; non-zero when there is none
  // or it refuses the frames.
  int appendFromRender(const float* left, const float* right, uint32_t frames);
  bool hasFileWriter() const { return writer_.load(std::memory_order_acquire) != nullptr; }
  // Tests: makes the file writer's following writes fail.
  void failWritesForTests() {
    if (owned_) owned_->failWritesForTests();
  }

 protected:
  // Main thread: installs a new writer for the render thread.
  void setFileWriter(std::unique_ptr<tarvo::AsyncAudioFileWriter> writer);
  // Main thread: withdraws the writer from the render thread, finishes the file
  // (thread joined, file closed) and frees it. Returns the frames written.
  uint64_t finishFileWriter();

 private:
  std::unique_ptr<tarvo::AsyncAudioFileWriter> owned_;
  std::atomic<tarvo::AsyncAudioFileWriter*> writer_{nullptr};
  std::atomic<bool> renderUsesWriter_{false};
};

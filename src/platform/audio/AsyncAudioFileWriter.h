// An audio file writer the render thread can feed: append() copies the frames
// into a fixed lock-free ring of blocks and returns at once; a writer thread
// drains the ring into an AudioFileWriter. Appended frames are packed into
// whole blocks; finish() queues the last partial one. No allocation, lock, system call or
// file access on the appending side.
//
// A write error sets an atomic failure flag: every later append answers a
// non-zero status, so the caller can end the recording. A refused append (the
// ring overflowed, or the file would grow past its frame limit) also answers
// non-zero, but what was accepted before it is still written, so the file
// stays whole. The writer thread refreshes the file's header about once a
// second of audio: a process killed mid-recording leaves a file that plays up
// to the last refresh. The thread is joined before the file is closed, and the
// owner must not destroy the writer while an append may still run (see
// AEExport's hand-over).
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
  // Append statuses.
  static constexpr int kAccepted = 0;
  static constexpr int kFailed = 1;      // a file write failed earlier
  static constexpr int kOverflow = 2;    // the writer thread fell a whole ring behind
  static constexpr int kFrameLimit = 3;  // the file reached its frame limit
  // A 16-bit stereo WAVE file holds at most 4 GiB: stop one header's worth
  // (and a little more) short of it.
  static constexpr uint64_t kWaveFrameLimit = (0xFFFFFFFFull - 65536) / 4;
  static constexpr uint64_t kHeaderRefreshFrames = 44100;

  // Render thread: queues `frames` frames; kAccepted when accepted, else one of
  // the statuses above (nothing of a refused append is queued).
  int append(const float* left, const float* right, uint32_t frames);
  // Main thread: writes what is queued, joins the thread, closes the file.
  // Safe to call more than once.
  void finish();

  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // Main thread, before open: the most frames the file may hold.
  void setFrameLimit(uint64_t frames) { frameLimit_ = frames; }
  // Frames the header announced at its last refresh (or at the end).
  uint64_t framesAtLastHeaderRefresh() const { return refreshedFrames_.load(std::memory_order_acquire); }
  uint64_t framesQueued() const { return framesQueued_.load(std::memory_order_relaxed); }
  // Appending side: whether `frames` more would be accepted without the ring
  // overflowing (a failed writer answers yes: its next append reports the
  // failure). A producer that need not keep real time waits for this.
  bool hasRoomFor(uint32_t frames) const {
    if (failed() || refused_.load(std::memory_order_relaxed)) return true;
    const uint64_t inFlight =
        framesQueued_.load(std::memory_order_relaxed) - framesWritten_.load(std::memory_order_relaxed);
    // Two blocks of slack: the partly filled block and the one being written.
    return inFlight + frames + 2 * kBlockFrames <= uint64_t{kBlocks} * kBlockFrames;
  }
  // Frames in the file (exact after finish()).
  uint64_t framesWritten() const { return framesWritten_.load(std::memory_order_relaxed); }
  // Tests: makes every following file write fail.
  void failWritesForTests() { failWrites_.store(true, std::memory_order_relaxed); }
  // Tests: the append number `n` (from 1) and every later one is refused.
  void refuseAppendsFromForTests(uint64_t n) { refuseFrom_.store(n, std::memory_order_relaxed); }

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
  std::atomic<bool> refused_{false};
  std::atomic<uint64_t> refuseFrom_{0};
  uint64_t appends_ = 0;  // render side
  uint64_t frameLimit_ = kWaveFrameLimit;
  uint64_t framesSinceRefresh_ = 0;  // writer thread side
  std::atomic<uint64_t> refreshedFrames_{0};
  std::atomic<uint64_t> framesQueued_{0};
  std::atomic<uint64_t> framesWritten_{0};
  Block scratch_{};     // render side: fills up to a whole block before it is queued
  Block readBuffer_{};  // writer thread side
};

}  // namespace tarvo

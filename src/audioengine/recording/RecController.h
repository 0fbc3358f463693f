// Base of the two recorders (live recording and offline export): the state
// flags and buffer counters the output receiver reads and writes on the render
// thread, the file writer it appends to, the file type, the free-space check
// with its one alert per recording, the countdown preference, and a trim of
// the written file to AAC. Flags change on the main thread; every field the
// render thread touches is an atomic.
//
// The file writer is handed to the render thread through an atomic pointer.
// Before the main thread finishes and frees it, it clears the pointer and waits
// for an append in progress to end (renderUsesWriter), so a writer is never
// used after it is freed, and the hooks may be called from anywhere on the
// main thread (an alert's answer included).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audioengine/recording/RecorderAlerts.h"
#include "audioengine/recording/RecorderTrimmer.h"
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
  // Frames the current recording appended to its file (counted on the render
  // thread); zeroed when a recording begins.
  std::atomic<uint64_t> processedFramesCount{0};
  // Main thread only: a countdown runs (nothing waits on it), and the
  // countdown preference, mirrored from the user default "hasCountdown".
  bool isCounting = false;
  bool hasCountdown = false;
  // Which recorder alert is open.
  static constexpr int64_t kNoAlert = 0;
  static constexpr int64_t kOutOfDiskSpaceAlert = 8;
  int64_t alertType = kNoAlert;

  int fileType = kWAVE;
  std::string fileAudioExtension = "wav";
  std::string fileName;
  std::string filePath;

  // Any code other than 0, 2 and 3 selects WAVE.
  void setAudioType(int64_t code);
  // ".wav" by default.
  std::string getCurrentAudioFileExt() const { return "." + fileAudioExtension; }
  // Whether the name holds "wav", "aif", "m4a" or "caf" anywhere (case-sensitive).
  static bool fileTypeIsValid(const std::string& name);

  bool isBusy() const { return isRecording.load() || isCancelling.load() || isEnding.load(); }
  // Clears the request flags (isUp and hasCountdown keep their values).
  void resetFlags();
  // Resets the flags.
  virtual void stop();
  virtual void endFromCallback() = 0;
  virtual void cancelFromCallback() = 0;
  // Main thread: the user abandons the recording. The receiver serves the
  // cancel at its next buffer; when no buffer will come to serve it (nothing
  // renders yet, or the engine is stopped) it runs now. A pending end gives way.
  void cancelFromUI();
  // The answer to a recorder alert: with the out-of-disk-space alert open,
  // button 1 ("Yes") ends the recording and keeps it, button 0 ("No") drops
  // it. Afterwards no alert is open.
  virtual void alertView_clickedButtonAtIndex(int index);

  // The countdown preference: sets or clears hasCountdown and stores it in the
  // user default "hasCountdown" (written at once) unless it holds it already.
  void setCountdownOn();
  void setCountdownOff();

  // Main thread: trims the file at filePath, in place, to AAC in an MPEG-4
  // container holding its first `seconds` (in hundredths of a second); the
  // file keeps its name, and the original stays beside it as "_<name>".
  // Answers whether the conversion began; audioTrimCompleteSelector() follows
  // when it completed. A trim that cannot begin or fails puts the original
  // back. A file still being written, or one trim at a time: no.
  bool trimAudio(float seconds);
  // Called when a trim completed.
  virtual void audioTrimCompleteSelector() {}
  // What makes the AAC file (not owned; null: no trim can be made).
  static void setTrimmer(RecorderTrimmer* trimmer);
  // The output receiver could not append: the recording stops. The base drops it.
  virtual void failFromCallback(RecorderAlerts::StopReason reason);

  // Main thread: at 100 MiB or less free where the file is written, asks the
  // user (once per recording) whether to keep it and posts "OUT_OF_DISK_SPACE"
  // (once per recording). "Yes" ends the recording, "No" drops it.
  static constexpr uint64_t kLowDiskSpaceBytes = 100ull * 1024 * 1024;
  virtual void checkLiveRecDiskSpace();
  bool enoughFreeDiskSpace() const;
  // Free bytes of the volume that holds the recorder's file (statvfs unless
  // replaced, for tests).
  std::function<uint64_t()> freeSpace;

  // The user-facing side of the recorders (not owned; null: nothing shown).
  static void setAlerts(RecorderAlerts* alerts);
  static RecorderAlerts& alerts();

  // Render thread: appends to the current writer and counts the frames; non-zero
  // when there is none or it refuses the frames (an AsyncAudioFileWriter status).
  int appendFromRender(const float* left, const float* right, uint32_t frames);
  // Render side: whether the current writer would accept `frames` more now
  // (yes without a writer). The offline pass waits for it before each buffer.
  bool writerHasRoomFor(uint32_t frames);
  // Frames the current file's header announced at its last refresh.
  uint64_t framesAtLastHeaderRefresh() const { return owned_ ? owned_->framesAtLastHeaderRefresh() : 0; }
  // Files this recorder finished (each writer is finished once).
  uint64_t filesFinished() const { return filesFinished_; }
  bool hasFileWriter() const { return writer_.load(std::memory_order_acquire) != nullptr; }
  // Tests: makes the file writer's following writes fail, or refuses the
  // append number `n` (from 1) and those after it.
  void failWritesForTests() {
    if (owned_) owned_->failWritesForTests();
  }
  void refuseAppendsFromForTests(uint64_t n) {
    if (owned_) owned_->refuseAppendsFromForTests(n);
  }
  // The engine's stream format, which a new writer is made with; all zero
  // when the engine has no audio controller (the writer then cannot begin).
  struct StreamFormat {
    double sampleRate = 0;
    int channels = 0;
  };
  // Unset: the engine format (44,100 Hz, two channels).
  std::function<StreamFormat()> streamFormat;
  // Main thread: makes a writer in the engine format and begins the file;
  // null when it cannot begin (an all-zero format included).
  std::unique_ptr<tarvo::AsyncAudioFileWriter> beginWriter(const std::string& path) const;

  // Most frames a file may hold (the WAVE limit unless changed, for tests).
  uint64_t frameLimit = tarvo::AsyncAudioFileWriter::kWaveFrameLimit;

 protected:
  // At creation: hasCountdown takes the user default "hasCountdown". The first
  // creation of a recorder (nothing under `ranOnceKey` yet) stores that it ran
  // and, with `storeOffWhenUnset`, stores NO under "hasCountdown" unless it
  // holds YES. Written with the next save of the user defaults.
  void readCountdownPreference(const char* ranOnceKey, bool storeOffWhenUnset);
  // Whether a buffer will come to serve a pending end or cancel.
  virtual bool receiverServesRequests() const { return true; }
  // Main thread: installs a new writer for the render thread.
  void setFileWriter(std::unique_ptr<tarvo::AsyncAudioFileWriter> writer);
  // Main thread: withdraws the writer from the render thread, finishes the file
  // (thread joined, file closed) and frees it. Returns the frames written.
  uint64_t finishFileWriter();
  // Main thread: a new recording begins; its disk alert may be shown again,
  // and its frames are counted from 0.
  void beginRecordingSession();
  // The folder whose volume the free-space check reads.
  virtual std::string folderOfFile() const;

 private:
  void setCountdown(bool on);

  std::unique_ptr<tarvo::AsyncAudioFileWriter> owned_;
  std::atomic<tarvo::AsyncAudioFileWriter*> writer_{nullptr};
  std::atomic<bool> renderUsesWriter_{false};
  bool diskAlertShown_ = false;
  uint64_t filesFinished_ = 0;
  uint64_t session_ = 0;  // counts recordings, so a late answer leaves a newer one alone
  std::unique_ptr<RecorderTrimmer::Conversion> trim_;
  bool trimming_ = false;
};

// The engine's output receiver: sees the mixed output of every render cycle
// and feeds the active recorder. A live recording appends each buffer (the
// user hears what is recorded); the offline export appends a fixed number of
// buffers and has the device silenced meanwhile.
//
// Render thread only. Everything the recorders must do on the main thread
// (end, cancel, the disk-space check, export progress) and the messages to
// print are pushed as small records into a fixed lock-free ring and carried
// out by drainEvents() on the main loop. The disk-space check is requested at
// most once per second of recorded audio, not after every buffer.
#pragma once

#include <atomic>
#include <cstdint>

#include "audioengine/engine/EngineRenderHost.h"
#include "platform/audio/AudioNodes.h"
#include "platform/foundation/SpscRing.h"

class ExportRecController;
class RecController;
class Sequencer;

class AEExport : public tarvo::OutputReceiver {
 public:
  static constexpr uint32_t kDiskCheckFrames = 44100;

  AEExport(EngineRenderHost& engine, Sequencer& sequencer, ExportRecController& exportController,
           RecController& liveRecController);

  // tarvo::OutputReceiver. The buffers are read only; while exporting, the
  // receiver asks the engine to silence the device over the frames it took.
  void receive(uint64_t hostTime, const float* left, const float* right, uint32_t frames) override;
  void exportReceiverCallback(const float* left, const float* right, uint32_t frames);

  // Main thread: carries out the queued requests in order.
  size_t drainEvents();
  uint64_t droppedEvents() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  enum class Kind : uint8_t { End, Cancel, Fail, DiskCheck, Progress };
  enum class Note : uint8_t { None, Ending, Cancelling, WriteError, SizeLimit };
  struct Event {
    Kind kind;
    Note note;
    bool live;
    float value;
  };
  void emit(Kind kind, bool live, Note note = Note::None, float value = 0);
  void requestDiskCheck(uint32_t frames);

  EngineRenderHost& engine_;
  Sequencer& sequencer_;
  ExportRecController& export_;
  RecController& live_;
  tarvo::SpscRing<Event, 1024> events_;
  std::atomic<uint64_t> dropped_{0};
  uint64_t framesSinceDiskCheck_ = kDiskCheckFrames;  // the first written buffer checks
};

// Output receiver: see AEExport.h.
#include "audioengine/recording/AEExport.h"

#include <algorithm>

#include "audioengine/EngineNotifications.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

// Feeds the mixed output of each render cycle to a recorder and carries the recorder's follow-up
// work to the main thread. On the render thread, exportReceiverCallback() reads the recorders'
// flags, appends the buffer and pushes small records into events_; on the main thread,
// drainEvents() turns those records into recorder calls and notifications. The export takes
// precedence while it records and the sequencer plays, and a live take is fed otherwise.
AEExport::AEExport(EngineRenderHost& engine, Sequencer& sequencer, ExportRecController& exportController,
                   RecController& liveRecController)
    : engine_(engine), sequencer_(sequencer), export_(exportController), live_(liveRecController) {}

// A full ring loses the record and only counts it in dropped_, so the render thread does not wait
// for the main loop.
void AEExport::emit(Kind kind, bool live, Note note, float value) {
  if (!events_.push(Event{kind, note, live, value})) dropped_.fetch_add(1, std::memory_order_relaxed);
}

// Tests before it adds, and the counter starts full, so the first buffer asks. With 512-frame
// buffers the next request comes at buffer 88, when 87 × 512 = 44,544 frames have passed the limit
// of 44,100.
void AEExport::requestDiskCheck(uint32_t frames) {
  if (framesSinceDiskCheck_ >= kDiskCheckFrames) {
    framesSinceDiskCheck_ = 0;
    emit(Kind::DiskCheck, true);
  }
  framesSinceDiskCheck_ += frames;
}

void AEExport::receive(uint64_t, const float* left, const float* right, uint32_t frames) {
  exportReceiverCallback(left, right, frames);
}

void AEExport::exportReceiverCallback(const float* left, const float* right, uint32_t n) {
  if (!engine_.isRunning()) return;
  if (!export_.isUp && !live_.isUp) return;
  engine_.setBufferSize(n);

  if (export_.isRecording && sequencer_.isPlaying() && !sequencer_.isStarting()) {
    uint32_t w = n;
    const uint64_t total = export_.framesTotal.load(std::memory_order_relaxed);
    const uint64_t done = export_.framesDone.load(std::memory_order_relaxed);
    if (export_.isCancelling) {
      emit(Kind::Cancel, false);
    } else if (done < total) {
      // Each buffer writes min(F, frames left): the pass is exact whatever
      // the buffer sizes.
      w = static_cast<uint32_t>(std::min<uint64_t>(n, total - done));
      if (export_.appendFromRender(left, right, w) != 0) emit(Kind::Cancel, false);
      requestDiskCheck(w);
      export_.framesDone.store(done + w, std::memory_order_relaxed);
      export_.bufferIndex.fetch_add(1, std::memory_order_relaxed);
      emit(Kind::Progress, false, Note::None, static_cast<float>(double(done + w) / double(total)));
    } else {
      // Reached one cycle after the last frames were written: with 100 frames left and n = 512, w
      // is 100, and the next cycle finds done equal to total. Later cycles may push it again until
      // the main thread clears isRecording.
      emit(Kind::End, false);
    }
    engine_.silenceOutput(w);
    return;
  }

  if (!live_.isRecording || sequencer_.isStarting()) return;
  // An end wins over a cancel, and neither appends the buffer at hand.
  if (live_.isEnding) {
    emit(Kind::End, true, Note::Ending);
  } else if (live_.isCancelling) {
    emit(Kind::Cancel, true, Note::Cancelling);
  } else if (live_.hasFileWriter()) {
    const int status = live_.appendFromRender(left, right, n);
    if (status == tarvo::AsyncAudioFileWriter::kFrameLimit)
      emit(Kind::Fail, true, Note::SizeLimit);
    else if (status != 0)
      emit(Kind::Fail, true, Note::WriteError);
    requestDiskCheck(n);
  }
}

size_t AEExport::drainEvents() {
  return events_.drain([this](const Event& e) {
    RecController& rec = e.live ? live_ : export_;
    switch (e.note) {
      case Note::Ending: TLOG("liveRecController->isEnding"); break;
      case Note::Cancelling: TLOG("liveRecController->isCancelling"); break;
      case Note::WriteError: TLOG("LIVE REC::error while writing live file"); break;
      case Note::SizeLimit: TLOG("LIVE REC::the file reached its size limit"); break;
      case Note::None: break;
    }
    switch (e.kind) {
      case Kind::End: rec.endFromCallback(); break;
      case Kind::Cancel: rec.cancelFromCallback(); break;
      case Kind::Fail:
        // Fail covers both failures, so the note picks the reason passed on.
        rec.failFromCallback(e.note == Note::SizeLimit ? RecorderAlerts::StopReason::SizeLimit
                                                       : RecorderAlerts::StopReason::WriteFailed);
        break;
      case Kind::DiskCheck: rec.checkLiveRecDiskSpace(); break;
      case Kind::Progress:
        tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kExportProgress,
                                                        tarvo::Value(e.value));
        break;
    }
  });
}

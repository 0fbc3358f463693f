// Output receiver: see AEExport.h.
#include "audioengine/recording/AEExport.h"

#include <algorithm>

#include "audioengine/EngineNotifications.h"
#include "audioengine/recording/RecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

AEExport::AEExport(EngineRenderHost& engine, Sequencer& sequencer, RecController& exportController,
                   RecController& liveRecController)
    : engine_(engine), sequencer_(sequencer), export_(exportController), live_(liveRecController) {}

void AEExport::emit(Kind kind, bool live, Note note, float value) {
  if (!events_.push(Event{kind, note, live, value})) dropped_.fetch_add(1, std::memory_order_relaxed);
}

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
    if (export_.isCancelling) {
      emit(Kind::Cancel, false);
    } else if (export_.bufferIndex < export_.bufferCount) {
      const uint32_t index = export_.bufferIndex;
      if (index == export_.bufferCount - 1 && export_.lastBufferFramesCount != 0)
        w = std::min<uint32_t>(export_.lastBufferFramesCount, n);
      if (export_.appendFromRender(left, right, w) != 0) emit(Kind::Cancel, false);
      requestDiskCheck(w);
      const uint32_t done = export_.bufferIndex.fetch_add(1) + 1;
      emit(Kind::Progress, false, Note::None,
           static_cast<float>(done) / static_cast<float>(export_.bufferCount.load()));
    } else {
      emit(Kind::End, false);
    }
    engine_.silenceOutput(w);
    return;
  }

  if (!live_.isRecording || sequencer_.isStarting()) return;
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

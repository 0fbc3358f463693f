// Recorder base: flags and the hand-over of the file writer to the render
// thread (see RecController.h).
#include "audioengine/recording/RecController.h"

#include <sys/statvfs.h>

#include <thread>

#include "audioengine/EngineNotifications.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"

RecController::~RecController() {
  finishFileWriter();
}

void RecController::stop() {
  isUp = false;
  isRecording = false;
  isEnding = false;
  isCancelling = false;
}

int RecController::appendFromRender(const float* left, const float* right, uint32_t frames) {
  // Announce the use before reading the pointer; finishFileWriter() clears the
  // pointer before it waits for the announcement to end (both sequentially
  // consistent, so one of the two sides always sees the other).
  renderUsesWriter_.store(true, std::memory_order_seq_cst);
  tarvo::AsyncAudioFileWriter* w = writer_.load(std::memory_order_seq_cst);
  const int status = w ? w->append(left, right, frames) : -1;
  renderUsesWriter_.store(false, std::memory_order_release);
  return status;
}

void RecController::setFileWriter(std::unique_ptr<tarvo::AsyncAudioFileWriter> writer) {
  finishFileWriter();
  owned_ = std::move(writer);
  writer_.store(owned_.get(), std::memory_order_seq_cst);
}

uint64_t RecController::finishFileWriter() {
  writer_.store(nullptr, std::memory_order_seq_cst);
  while (renderUsesWriter_.load(std::memory_order_seq_cst)) std::this_thread::yield();
  if (!owned_) return 0;
  owned_->finish();
  const uint64_t frames = owned_->framesWritten();
  owned_.reset();
  return frames;
}

void RecController::checkLiveRecDiskSpace() {
  uint64_t free = UINT64_MAX;
  if (freeSpace) {
    free = freeSpace();
  } else {
    struct statvfs st {};
    if (statvfs(tarvo::AppPaths::documents().c_str(), &st) == 0)
      free = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  }
  if (free > kLowDiskSpaceBytes) return;
  if (showDiskSpaceAlert) showDiskSpaceAlert();
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kOutOfDiskSpace);
}

// Live recorder: see LiveRecController.h.
#include "audioengine/recording/LiveRecController.h"

#include <cstdio>
#include <memory>

#include "audioengine/EngineNotifications.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
std::unique_ptr<LiveRecController>& slot() {
  static std::unique_ptr<LiveRecController> s;
  return s;
}
}  // namespace

LiveRecController& LiveRecController::instance() {
  if (!slot()) slot() = std::make_unique<LiveRecController>();
  return *slot();
}

void LiveRecController::resetForTests() {
  slot() = std::make_unique<LiveRecController>();
}

std::string LiveRecController::temporaryFilePath() const {
  return tarvo::AppPaths::temporary() + "/session.wav";
}

bool LiveRecController::startRecording() {
  if (isBusy()) return false;
  fileType = kWAVE;
  fileName = "session.wav";
  filePath = temporaryFilePath();
  auto writer = std::make_unique<tarvo::AsyncAudioFileWriter>();
  std::string error;
  if (!writer->open(filePath, tarvo::AudioFileWriter::Type::WAV, &error)) {
    TLOG("Error opening live recording:%s", error.c_str());
    return false;
  }
  setFileWriter(std::move(writer));
  isEnding = false;
  isCancelling = false;
  isCounting_ = true;
  isRecording = true;
  isUp = true;
  return true;
}

void LiveRecController::endFromCallback() {
  isCounting_ = false;
  if (isRecording) {
    isRecording = false;
    lastFramesWritten_ = finishFileWriter();
  }
  isUp = false;
  isEnding = false;
  isRecording = false;
}

void LiveRecController::cancelFromCallback() {
  isCounting_ = false;
  if (isRecording) {
    tarvo::NotificationCenter::defaultCenter().postOnMain(EngineNotifications::kLiveRecCancelled);
    isCancelling = false;
    isRecording = false;
    lastFramesWritten_ = finishFileWriter();
    std::remove(filePath.c_str());
  }
  isUp = false;
}

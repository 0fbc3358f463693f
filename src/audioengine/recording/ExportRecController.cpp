// Export recorder flags: see ExportRecController.h.
#include "audioengine/recording/ExportRecController.h"

#include <memory>

#include "platform/foundation/Log.h"

namespace {
std::unique_ptr<ExportRecController>& slot() {
  static std::unique_ptr<ExportRecController> s;
  return s;
}
}  // namespace

ExportRecController& ExportRecController::instance() {
  if (!slot()) slot() = std::make_unique<ExportRecController>();
  return *slot();
}

void ExportRecController::resetForTests() {
  slot() = std::make_unique<ExportRecController>();
}

bool ExportRecController::arm(const std::string& path, uint32_t buffers, uint32_t lastBufferFrames) {
  if (isBusy()) return false;
  auto writer = beginWriter(path);
  if (!writer) return false;
  setFileWriter(std::move(writer));
  fileType = kWAVE;
  filePath = path;
  bufferIndex = 0;
  bufferCount = buffers;
  lastBufferFramesCount = lastBufferFrames;
  isEnding = false;
  isCancelling = false;
  isRecording = true;
  isUp = true;
  return true;
}

void ExportRecController::endFromCallback() {
  finishFileWriter();
  stop();
}

void ExportRecController::cancelFromCallback() {
  finishFileWriter();
  stop();
}

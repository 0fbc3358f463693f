/*
 * Keeps the last copied wave and its address in memory, and holds paste handlers until poll
 * answers them.
 */
#include "platform/ui/AudioClipboard.h"

namespace tarvo {

bool MemoryAudioClipboard::copyWave(std::vector<uint8_t> wave, const std::string& fileUri, std::string*) {
  content.kind = ClipboardPaste::Kind::WaveBytes;
  content.bytes = std::move(wave);
  content.uri = fileUri;
  return true;
}

bool MemoryAudioClipboard::requestPaste(PasteHandler handler, std::string*) {
  waiting_.push_back(std::move(handler));
  return true;
}

void MemoryAudioClipboard::poll() {
  // Emptied before the calls, so a paste requested by a handler waits for the next poll.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& h : waiting) h(content);
}

}  // namespace tarvo

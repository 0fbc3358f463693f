// The desktop clipboard as far as audio goes.
//
// Copy offers one WAVE file: its bytes as "audio/wav" and "audio/x-wav" and
// its address as "text/uri-list". Paste asks what the clipboard holds and
// hands over WAVE bytes or a file address (the first of a URI list).
// Everything happens on the main thread: answers arrive from poll(), which
// the run loop calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvo {

struct ClipboardPaste {
  enum class Kind { Nothing, WaveBytes, FileUri };
  Kind kind = Kind::Nothing;
  std::vector<uint8_t> bytes;  // WaveBytes
  std::string uri;             // FileUri: the first address of the list
};

class AudioClipboard {
 public:
  using PasteHandler = std::function<void(ClipboardPaste)>;
  static constexpr const char* kWaveType = "audio/wav";
  static constexpr const char* kWaveTypeAlias = "audio/x-wav";
  static constexpr const char* kUriListType = "text/uri-list";

  virtual ~AudioClipboard() = default;

  // Takes the clipboard with `wave`'s bytes and its file address.
  virtual bool copyWave(std::vector<uint8_t> wave, const std::string& fileUri, std::string* error) = 0;
  // Asks for the clipboard's audio; `handler` runs once, from a later poll().
  virtual bool requestPaste(PasteHandler handler, std::string* error) = 0;
  virtual void poll() = 0;
};

// A clipboard in memory, for tests: what was copied is what a paste gets,
// unless a test put something else there.
class MemoryAudioClipboard : public AudioClipboard {
 public:
  bool copyWave(std::vector<uint8_t> wave, const std::string& fileUri, std::string* error) override;
  bool requestPaste(PasteHandler handler, std::string* error) override;
  void poll() override;

  ClipboardPaste content;

 private:
  std::vector<PasteHandler> waiting_;
};

}  // namespace tarvo

// The import side of the audio clipboard: a paste for one track.
//
// What the clipboard hands over (WAVE bytes, or the address of a regular
// file of at most 2 GiB, which is copied, never moved) first lands in a paste
// folder of its own under a fixed name, then is moved to "pasteaudio.wav" in
// the temporary folder. Success is posted only when a non-empty regular file
// is there; a name another app chose ("session.wav", "../x") never becomes a
// path we write, so the live recording and the kit samples stay untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/AppPaths.h"
#include "platform/ui/AudioClipboard.h"

namespace tarvo {

class AudioPaste {
 public:
  static constexpr uint64_t kMaxBytes = uint64_t{2} << 30;
  static constexpr const char* kPasteFileName = "pasteaudio.wav";

  // `temporaryFolder` ends with a slash.
  AudioPaste(AudioClipboard& clipboard, std::string temporaryFolder);

  // Why a paste failed, for the alert.
  std::function<void(const std::string&)> onFailure;

  // Asks the clipboard; the answer arrives through receive().
  void paste();
  // Takes one answer of the clipboard. True when "pasteaudio.wav" was written
  // (and the success notification posted).
  bool receive(const ClipboardPaste& pasted);
  // The paste dialog closes: posts the menu notification when "pasteaudio.wav"
  // still holds audio frames (the import popup has usually taken it by then).
  void dismiss();

  // The audio frames of "pasteaudio.wav" (one frame a packet in PCM), 0 when
  // it is missing or not audio. The two differ only in the mono one's trace.
  uint64_t pasteAudioFileMonoLengthInPackets() const;
  uint64_t pasteAudioFileStereoLengthInPackets() const;
  // An empty "pasteaudio.wav" in the temporary folder, replacing what was
  // there: 16-bit PCM WAVE at 44,100 Hz, one or two channels.
  bool createPasteAudioFileMono() const { return createPasteAudioFile(1); }
  bool createPasteAudioFileStereo() const { return createPasteAudioFile(2); }

  std::string pasteFolder() const { return tarvo::AppPaths::scratchFile(temporaryFolder_, "paste/"); }
  std::string pasteFile() const { return tarvo::AppPaths::scratchFile(temporaryFolder_, kPasteFileName); }

 private:
  bool fail(const std::string& why);
  bool createPasteAudioFile(int channels) const;

  AudioClipboard& clipboard_;
  std::string temporaryFolder_;
};

}  // namespace tarvo

// Puts the kit sources on the stage popups mount: the microphone popup, the
// trim editor, the media-library picker, the paste dialog and the copy
// dialog the export popup's clipboard destination opens, with the
// desktop clipboard polled by the run loop (an in-memory one without a
// display, whose pastes then say there is nothing to paste).
#pragma once

#include <memory>

#include "importexport/microphone/MicrophoneRecorder.h"

class ViewController;
class ImportMicView;
class ImportTrimView;
class ImportAudioPasteView;
class AudioCopyView;
class MediaLibraryPickerView;
namespace tarvo {
class AudioClipboard;
}

struct KitSources {
  std::shared_ptr<tarvo::AudioClipboard> clipboard;
  std::shared_ptr<ImportMicView> mic;
  std::shared_ptr<ImportTrimView> trim;
  std::shared_ptr<ImportAudioPasteView> paste;
  std::shared_ptr<MediaLibraryPickerView> picker;
  std::shared_ptr<AudioCopyView> copy;
  ~KitSources();
};

class KitSourcesInstaller {
 public:
  // The sources live until the next install or uninstall().
  static KitSources& install(ViewController& vc);
  static void uninstall();
  // Tests: the clipboard the next install uses instead of the desktop's.
  static void useClipboardForTests(std::shared_ptr<tarvo::AudioClipboard> clipboard);
  // Tests: the microphone the next install opens instead of SDL's capture device; empty for SDL's.
  static void useCaptureForTests(tarvo::MicrophoneRecorder::CaptureFactory factory);
};

#include "importexport/kitsources/KitSourcesInstaller.h"

#include "app/shell/ViewController.h"
#include "importexport/clipboard/AudioPaste.h"
#include "importexport/clipboard/ImportAudioPasteView.h"
#include "importexport/medialibrary/MediaLibraryPickerView.h"
#include "importexport/microphone/ImportMicView.h"
#include "importexport/trim/ImportTrimView.h"
#include "platform/audio/SdlCaptureSource.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/X11AudioClipboard.h"

using namespace tarvo;

namespace {

std::unique_ptr<KitSources> installed;
RunLoop::ObserverId clipboardPoll = 0;

}  // namespace

KitSources::~KitSources() {
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{mic, trim, paste, picker})
    if (v) v->removeFromSuperview();
}

KitSources& KitSourcesInstaller::install(ViewController& vc) {
  uninstall();
  installed = std::make_unique<KitSources>();
  KitSources& s = *installed;
  const std::string tmp = AppPaths::temporary();
  std::string why;
  if (auto x11 = X11AudioClipboard::open(nullptr, &why)) {
    s.clipboard = std::move(x11);
    clipboardPoll = RunLoop::main().addPollSource([c = s.clipboard.get()] { c->poll(); });
  } else {
    TLOG("clipboard: %s", why.c_str());
    s.clipboard = std::make_shared<MemoryAudioClipboard>();
  }
  s.mic = std::make_shared<ImportMicView>(
      std::make_unique<MicrophoneRecorder>(tmp, [] { return std::make_unique<SdlCaptureSource>(); }));
  s.trim = std::make_shared<ImportTrimView>(tmp);
  s.paste = std::make_shared<ImportAudioPasteView>(std::make_unique<AudioPaste>(*s.clipboard, tmp));
  s.picker = std::make_shared<MediaLibraryPickerView>(tmp);
  View* popups = vc.mount(RootMount::StagePopups);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{s.mic, s.trim, s.paste, s.picker})
    popups->addSubview(v);
  return s;
}

void KitSourcesInstaller::uninstall() {
  if (clipboardPoll) RunLoop::main().removePollSource(clipboardPoll);
  clipboardPoll = 0;
  installed.reset();
}

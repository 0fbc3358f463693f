/*
 * Builds the import sources and the copy dialog around one shared clipboard, mounts their views
 * and wires them to the import popup and to notifications. One set exists at a time, held in
 * file-level state together with its observers and its clipboard poll. Those callbacks keep raw
 * pointers into the set, so uninstall() has to drop them before it destroys the set, and install()
 * starts by calling uninstall().
 */
#include "importexport/kitsources/KitSourcesInstaller.h"

#include "app/shell/AppAlert.h"
#include "app/shell/ViewController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/clipboard/AudioCopyView.h"
#include "importexport/clipboard/AudioPaste.h"
#include "importexport/clipboard/ImportAudioPasteView.h"
#include "importexport/import/ImportView.h"
#include "importexport/medialibrary/MediaLibraryPickerView.h"
#include "importexport/microphone/ImportMicView.h"
#include "importexport/trim/ImportTrimView.h"
#include "platform/audio/SdlCaptureSource.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/X11AudioClipboard.h"

using namespace tarvo;

namespace {

std::unique_ptr<KitSources> installed;
std::vector<ObserverToken> observers;
std::shared_ptr<AudioClipboard> testClipboard;
MicrophoneRecorder::CaptureFactory testCapture;
RunLoop::ObserverId clipboardPoll = 0;

}  // namespace

// Releasing the pointers alone would not take the views off the popups mount. The clipboard is
// declared first in KitSources and so is released last, after the paste and copy views built on
// it.
KitSources::~KitSources() {
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{mic, trim, paste, picker, copy})
    if (v) v->removeFromSuperview();
}

KitSources& KitSourcesInstaller::install(ViewController& vc) {
  uninstall();
  installed = std::make_unique<KitSources>();
  KitSources& s = *installed;
  // The sources append names directly; "" when this run has no scratch folder.
  const std::string tmp = AppPaths::temporaryFile("");
  std::string why;
  // Copied, not moved, so a test clipboard stays in force for later installs until it is replaced.
  // Only the X11 clipboard gets a poll source; otherwise clipboardPoll stays 0.
  if (testClipboard) {
    s.clipboard = testClipboard;
  } else if (auto x11 = X11AudioClipboard::open(nullptr, &why)) {
    s.clipboard = std::move(x11);
    clipboardPoll = RunLoop::main().addPollSource([c = s.clipboard.get()] { c->poll(); });
  } else {
    TLOG("clipboard: %s", why.c_str());
    s.clipboard = std::make_shared<MemoryAudioClipboard>();
  }
  MicrophoneRecorder::CaptureFactory capture = testCapture;
  if (!capture) capture = [] { return std::make_unique<SdlCaptureSource>(); };
  s.mic = std::make_shared<ImportMicView>(std::make_unique<MicrophoneRecorder>(tmp, std::move(capture)));
  s.trim = std::make_shared<ImportTrimView>(tmp);
  s.paste = std::make_shared<ImportAudioPasteView>(std::make_unique<AudioPaste>(*s.clipboard, tmp));
  s.picker = std::make_shared<MediaLibraryPickerView>(tmp);
  s.copy = std::make_shared<AudioCopyView>(std::make_unique<AudioCopy>(*s.clipboard));
  View* popups = vc.mount(RootMount::StagePopups);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{s.mic, s.trim, s.paste, s.picker, s.copy})
    popups->addSubview(v);

  // A picked song converts through the import popup, which labels its row once that succeeded.
  std::weak_ptr<ImportView> import;
  // This search runs once, so the import popup must already be on the mount. The lambdas copy the
  // weak pointer, which does not keep the popup alive; when it is empty or expired, a pick is
  // ignored.
  for (const auto& v : popups->subviews())
    if (auto found = std::dynamic_pointer_cast<ImportView>(v)) import = found;
  s.picker->configurePicker = [import](MediaLibraryPicker& picker) {
    picker.onImported = [import](int track, const std::string& title, const std::string& importtype) {
      auto view = import.lock();
      if (!view) return;
      Value label = Value::dictionary();
      label.set("trackindex", track);
      label.set("filename", title);
      label.set("importtype", importtype);
      view->startconversion(track, "", false, std::nullopt, label);
    };
  };
  namespace N = ImportExportNotifications;
  auto& nc = NotificationCenter::defaultCenter();
  observers.push_back(nc.addObserver(N::kPopupImportIpod, [picker = s.picker.get()](const Notification& n) {
    picker->ipodlibraryimport(static_cast<int>(n.object.asInt()), MediaLibrary::musicFolder());
  }));
  observers.push_back(nc.addObserver(N::kPopupImportIpodError, [](const Notification& n) {
    char text[160];
    // The text is about 80 characters and an int adds at most 11, so 160 bytes hold it.
    std::snprintf(text, sizeof text,
                  "Sorry, the file can't be imported (error %i). Please retry or contact support.",
                  static_cast<int>(n.object.asInt()));
    AppAlert::show("", text);
  }));
  return s;
}

void KitSourcesInstaller::useClipboardForTests(std::shared_ptr<AudioClipboard> clipboard) {
  testClipboard = std::move(clipboard);
}

void KitSourcesInstaller::useCaptureForTests(MicrophoneRecorder::CaptureFactory factory) {
  testCapture = std::move(factory);
}

void KitSourcesInstaller::uninstall() {
  // Observers and poll go first because they point into the set that reset() destroys. With
  // nothing installed each step does nothing, so a repeated call is harmless.
  observers.clear();
  if (clipboardPoll) RunLoop::main().removePollSource(clipboardPoll);
  clipboardPoll = 0;
  installed.reset();
}

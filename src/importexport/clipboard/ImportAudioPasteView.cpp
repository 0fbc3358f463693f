/*
 * Ties the paste dialog to an AudioPaste: the show notification puts the track in the title and
 * opens the panel, the paste button asks the clipboard, and the success notification that
 * AudioPaste posts hides the panel again. The track number serves the title only and is not handed
 * to the paste.
 */
#include "importexport/clipboard/ImportAudioPasteView.h"

#include "app/controls/MButton.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

ImportAudioPasteView::ImportAudioPasteView(std::unique_ptr<AudioPaste> paste)
    : ClipboardDialogView(Size{500, 330},
                          {N::kRoleImportaudiopasteCancel, Strings::localized("Common - Cancel Capital")},
                          {N::kRoleImportaudiopastePaste, Strings::localized("Userkit - Paste Capital")}),
      paste_(std::move(paste)) {
  hintlabel()->setText(Strings::localized("Userkit - Paste hint"));
  // Shows the reason and leaves the dialog open, so the user can press the paste button again.
  paste_->onFailure = [](const std::string& why) { AppAlert::showError(why); };
  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(N::kPopupImportaudiopasteShowtool, [this](const Notification& n) {
    showpastetool(static_cast<int>(n.object.asInt()));
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportaudiopastePaste, [this](const Notification&) {
    if (shown()) paste_->paste();
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportaudiopasteCancel, [this](const Notification&) {
    // A cancel while hidden must not reach dismiss(), which would post the menu notification if
    // the paste file still held frames. Hiding comes before dismiss(), so the panel is already
    // gone when that notification goes out.
    if (!shown()) return;
    hidepastetool();
    paste_->dismiss();
  }));
  // The import popup has taken the pasted file: the dialog's work is done.
  observers_.push_back(
      nc.addObserver(N::kPopupImportAudiopasteSucceed, [this](const Notification&) { hidepastetool(); }));
}

ImportAudioPasteView::~ImportAudioPasteView() = default;

void ImportAudioPasteView::showpastetool(int track) {
  titlelabel()->setText(Strings::localized("Userkit - Paste title") + " " +
                        UIController::instance().gettracktitle(track));
  showcentred();
}

void ImportAudioPasteView::hidepastetool() {
  setHidden(true);
}

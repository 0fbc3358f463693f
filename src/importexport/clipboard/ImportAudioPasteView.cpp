#include "importexport/clipboard/ImportAudioPasteView.h"

#include "app/controls/ControlsLook.h"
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
    : View(Rect{0, 0, 500, 700}), paste_(std::move(paste)) {
  setBackgroundColor(ControlsLook::slatedark);
  titlelabel_ = std::make_shared<Label>(Rect{20, 20, 460, 60});
  hintlabel_ = std::make_shared<Label>(Rect{20, 100, 460, 160});
  titlelabel_->setFont(Font(ControlsLook::fontMedium, 32));
  hintlabel_->setFont(Font(ControlsLook::fontRegular, 22));
  hintlabel_->setNumberOfLines(0);
  hintlabel_->setText(Strings::localized("Userkit - Paste hint"));
  for (auto& l : {titlelabel_, hintlabel_}) {
    l->setTextColor(ControlsLook::cream);
    l->setBackgroundColor(Color::clear());
    addSubview(l);
  }
  cancelbutton_ = std::make_shared<MButton>(Rect{0, 650, 250, 50}, N::kRoleImportaudiopasteCancel,
                                            Strings::localized("Common - Cancel Capital"), "",
                                            ControlsLook::wine, ControlsLook::winehigh);
  pastebutton_ = std::make_shared<MButton>(Rect{250, 650, 250, 50}, N::kRoleImportaudiopastePaste,
                                           Strings::localized("Userkit - Paste Capital"), "",
                                           ControlsLook::slate, ControlsLook::darkhigh);
  for (auto& b : {cancelbutton_, pastebutton_}) {
    b->updatefont(Font(ControlsLook::fontMedium, 24));
    addSubview(b);
  }
  setHidden(true);

  paste_->onFailure = [](const std::string& why) { AppAlert::showError(why); };
  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(N::kPopupImportaudiopasteShowtool, [this](const Notification& n) {
    showpastetool(static_cast<int>(n.object.asInt()));
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportaudiopastePaste, [this](const Notification&) {
    if (shown()) paste_->paste();
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportaudiopasteCancel, [this](const Notification&) {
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
  UIController& ui = UIController::instance();
  ui.audiopastetrackindex = track;
  titlelabel_->setText(Strings::localized("Userkit - Paste title") + " " + ui.gettracktitle(track));
  const Size screen = ui.screensize;
  setCenter({screen.width / 2, screen.height / 2});
  setHidden(false);
}

void ImportAudioPasteView::hidepastetool() {
  setHidden(true);
}

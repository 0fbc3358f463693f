#include "importexport/clipboard/AudioCopyView.h"

#include <filesystem>

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

namespace {

std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

AudioCopyView::AudioCopyView(std::unique_ptr<AudioCopy> copy)
    : View(Rect{0, 0, 400, 300}), copy_(std::move(copy)) {
  setBackgroundColor(ControlsLook::slatedark);
  titlelabel_ = std::make_shared<Label>(Rect{20, 20, 360, 50});
  hintlabel_ = std::make_shared<Label>(Rect{20, 80, 360, 150});
  titlelabel_->setFont(Font(ControlsLook::fontMedium, 32));
  titlelabel_->setText(Strings::localized("Export - Copy title"));
  hintlabel_->setFont(Font(ControlsLook::fontRegular, 22));
  hintlabel_->setNumberOfLines(0);
  for (auto& l : {titlelabel_, hintlabel_}) {
    l->setTextColor(ControlsLook::cream);
    l->setBackgroundColor(Color::clear());
    addSubview(l);
  }
  donebutton_ = std::make_shared<MButton>(Rect{0, 250, 200, 50}, N::kRoleAudiocopyDone,
                                          Strings::localized("Common - Done Capital"), "", ControlsLook::wine,
                                          ControlsLook::winehigh);
  copybutton_ = std::make_shared<MButton>(Rect{200, 250, 200, 50}, N::kRoleAudiocopyCopy,
                                          Strings::localized("Export - Copy Capital"), "",
                                          ControlsLook::slate, ControlsLook::darkhigh);
  for (auto& b : {donebutton_, copybutton_}) {
    b->updatefont(Font(ControlsLook::fontMedium, 24));
    addSubview(b);
  }
  setHidden(true);

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(N::kPopupAudiocopyShowtool, [this](const Notification& n) {
    copy_->audiocopysetfilepath(n.object.asString());
    showcopytool();
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupAudiocopyCopy, [this](const Notification&) {
    if (shown()) docopy();
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupAudiocopyDone, [this](const Notification&) {
    if (shown()) hidecopytool();
  }));
}

AudioCopyView::~AudioCopyView() = default;

void AudioCopyView::showcopytool() {
  copied_ = false;
  hintlabel_->setText(AppAlert::format("Export - Copy hint", fileName(copy_->audiocopyfilepath())));
  const Size screen = UIController::instance().screensize;
  setCenter({screen.width / 2, screen.height / 2});
  if (superview()) superview()->bringSubviewToFront(this);
  setHidden(false);
}

void AudioCopyView::hidecopytool() {
  setHidden(true);
}

bool AudioCopyView::docopy() {
  std::string why;
  if (!copy_->copy(&why)) {
    TLOG("audiocopy: %s", why.c_str());
    AppAlert::showError(why);
    return false;
  }
  copied_ = true;
  hintlabel_->setText(AppAlert::format("Export - Copy done", fileName(copy_->audiocopyfilepath())));
  return true;
}

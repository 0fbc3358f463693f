/*
 * Drives the copy dialog from notifications: the show notification stores path and name and opens
 * the panel, the copy button's runs the copy and rewrites the hint, the done button's hides the
 * panel. The file work is left to AudioCopy; the view keeps only the shown name, the copied flag
 * and its observer tokens.
 */
#include "importexport/clipboard/AudioCopyView.h"

#include <filesystem>

#include "app/controls/MButton.h"
#include "app/shell/AppAlert.h"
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
    : ClipboardDialogView(Size{400, 300},
                          {N::kRoleAudiocopyDone, Strings::localized("Common - Done Capital")},
                          {N::kRoleAudiocopyCopy, Strings::localized("Export - Copy Capital")}),
      copy_(std::move(copy)) {
  titlelabel()->setText(Strings::localized("Export - Copy title"));
  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(N::kPopupAudiocopyShowtool, [this](const Notification& n) {
    // Path and name are stored before the dialog opens, because showcopytool() builds the hint
    // from them.
    copy_->audiocopysetfilepath(n.object.stringFor("filepath"));
    shownname_ = n.object.stringFor("filename");
    showcopytool();
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupAudiocopyCopy, [this](const Notification&) {
    // Both button handlers act only while the dialog is shown, so a button notification that
    // arrives while it is hidden changes nothing.
    if (shown()) docopy();
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupAudiocopyDone, [this](const Notification&) {
    if (shown()) hidecopytool();
  }));
}

AudioCopyView::~AudioCopyView() = default;

void AudioCopyView::showcopytool() {
  // The flag starts over at each opening, so a success from an earlier showing does not carry
  // over.
  copied_ = false;
  hintlabel()->setText(AppAlert::format("Export - Copy hint", shownname()));
  showcentred();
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
  NotificationCenter::defaultCenter().post(N::kStagetoolsexportSent);
  hintlabel()->setText(AppAlert::format("Export - Copy done", shownname()));
  return true;
}

std::string AudioCopyView::shownname() const {
  // Shown without a name, "/tmp/take.wav" appears as "take.wav".
  return shownname_.empty() ? fileName(copy_->audiocopyfilepath()) : shownname_;
}

/*
 * Shows the scanned library as a scrolling list of buttons and passes the chosen row to a
 * MediaLibraryPicker. The view is built once and hidden; each ipodlibraryimport() call rescans the
 * folder, makes a new picker and rebuilds the rows. Button presses come back as notifications, and
 * a row's tag is its index in library_, so the rows and the library must be replaced together.
 */
#include "importexport/medialibrary/MediaLibraryPickerView.h"

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

// Every measure is multiplied by uiratio, read once here. The 532 units of height split into a 50
// unit title, a 432 unit list and a 50 unit cancel button.
MediaLibraryPickerView::MediaLibraryPickerView(std::string temporaryFolder)
    : View(Rect{0, 0, 800 * UIController::instance().uiratio, 532 * UIController::instance().uiratio}),
      temporaryFolder_(std::move(temporaryFolder)) {
  const double u = UIController::instance().uiratio;
  setBackgroundColor(ControlsLook::nearblack);
  titlelabel_ = std::make_shared<Label>(Rect{15 * u, 0, 770 * u, 50 * u});
  titlelabel_->setText(Strings::localized("Userkit - Library title"));
  titlelabel_->setFont(Font(ControlsLook::fontMedium, 26 * u));
  emptylabel_ = std::make_shared<Label>(Rect{15 * u, 60 * u, 770 * u, 50 * u});
  emptylabel_->setFont(Font(ControlsLook::fontRegular, 22 * u));
  // The text includes a folder path of unknown length, so the font may shrink, down to half its
  // size.
  emptylabel_->setAdjustsFontSizeToFitWidth(true);
  emptylabel_->setMinimumScaleFactor(0.5);
  for (auto& l : {titlelabel_, emptylabel_}) {
    l->setTextColor(ControlsLook::cream);
    l->setBackgroundColor(Color::clear());
    addSubview(l);
  }
  // Takes the same area the empty label lies in; buildrows() shows that label only when there are
  // no rows to cover it.
  scrollview_ = std::make_shared<ScrollView>(Rect{0, 50 * u, 800 * u, 432 * u});
  scrollview_->setScrollEnabled(true);
  scrollview_->setClipsToBounds(true);
  addSubview(scrollview_);
  cancelbutton_ = std::make_shared<MButton>(Rect{0, 482 * u, 800 * u, 50 * u}, N::kRoleImportipodCancel,
                                            Strings::localized("Common - Cancel Capital"), "",
                                            ControlsLook::wine, ControlsLook::winehigh);
  cancelbutton_->updatefont(Font(ControlsLook::fontMedium, 24 * u));
  addSubview(cancelbutton_);
  setHidden(true);

  // The handlers capture `this`, so their tokens are kept in observers_ for the life of the view.
  // Each handler checks shown() first, so a notification that arrives while the picker is hidden
  // does nothing.
  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportipodCancel, [this](const Notification&) {
    if (!shown()) return;
    dismiss();
    if (picker_) picker_->didCancel();
  }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportipodItem, [this](const Notification& n) {
    // Passes -1 as the fallback index, which pick() rejects.
    if (shown()) pick(static_cast<int>(n.object.asInt(-1)));
  }));
}

MediaLibraryPickerView::~MediaLibraryPickerView() = default;

// The order matters: the picker shares the library just scanned, and buildrows() reads library_.
// The scan runs synchronously, opening each collected file before the view appears.
void MediaLibraryPickerView::ipodlibraryimport(int track, const std::string& musicFolder) {
  library_ = std::make_shared<const MediaLibrary>(MediaLibrary::scan(musicFolder));
  emptylabel_->setText(AppAlert::format("Userkit - Library empty", AppPaths::forDisplay(musicFolder)));
  // Replacing the picker destroys the previous one, which waits for its running export and
  // discards a result not yet delivered.
  picker_ = std::make_unique<MediaLibraryPicker>(temporaryFolder_, library_);
  picker_->onAlert = [](const std::string& m) { AppAlert::show("", m); };
  // Runs after the default alert handler is set, so the callback may replace it, and before the
  // track is set or a row can be picked.
  if (configurePicker) configurePicker(*picker_);
  picker_->ipodlibraryimport(track);
  buildrows();
  const Size screen = UIController::instance().screensize;
  setCenter({screen.width / 2, screen.height / 2});
  setHidden(false);
}

void MediaLibraryPickerView::buildrows() {
  const double u = UIController::instance().uiratio;
  // Rows from the previous opening carry indexes into the old library, so their container is taken
  // out before new ones are built.
  if (contentview_) contentview_->removeFromSuperview();
  const auto& items = library_->items();
  contentview_ = std::make_shared<View>(Rect{0, 0, 800 * u, kRowHeight * u * double(items.size())});
  for (size_t i = 0; i < items.size(); ++i) {
    // Each row is one unit shorter than its slot, which leaves a thin line between rows. Row 3
    // starts at 150 units and is 49 high.
    auto row = std::make_shared<MButton>(Rect{0, kRowHeight * u * double(i), 800 * u, (kRowHeight - 1) * u},
                                         N::kRoleImportipodItem, items[i].title, "", ControlsLook::darkhigh,
                                         ControlsLook::slatedark);
    row->setTag(static_cast<int>(i));
    row->updatefont(Font(ControlsLook::fontMedium, 22 * u));
    row->updatealignment(TextAlignment::Left);
    row->addgap({15 * u, 0});
    contentview_->addSubview(row);
  }
  scrollview_->addSubview(contentview_);
  // The content height is 50 units a row, so nine songs need 450 and scroll within the 432
  // visible. The offset is reset so a shorter list does not open scrolled past its end.
  scrollview_->setContentSize(contentview_->frame().size);
  scrollview_->setContentOffset({0, 0});
  emptylabel_->setHidden(!items.empty());
}

void MediaLibraryPickerView::dismiss() {
  setHidden(true);
}

// The range check covers the -1 fallback as well as an index beyond the current library. The view
// hides first, so an alert raised by didPick() appears without the picker.
void MediaLibraryPickerView::pick(int row) {
  if (!library_ || row < 0 || row >= static_cast<int>(library_->items().size())) return;
  dismiss();
  // The pointer stays valid through the call because library_ still holds the items, and didPick()
  // copies the item before returning.
  picker_->didPick({&library_->items()[static_cast<size_t>(row)]});
}

/*
 * Builds a popup that lists the importable files of the Documents folder, plays previews of them
 * and posts the chosen name. A display notification toggles it: opening rebuilds the rows through
 * updatelist, and closing goes through the same notification, posted by onbgtouch. The rows carry
 * their data in the buttons themselves, the file name as title and a number as tag, and
 * previewfile and selectfile read it back from there. Both check the file again before using it
 * and rebuild the list when it no longer qualifies.
 */
#include "importexport/documents/ImportItunesView.h"

#include <algorithm>
#include <filesystem>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/documents/DocumentsListing.h"
#include "importexport/files/ImportFormats.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace names = ImportExportNotifications;
namespace look = ControlsLook;

namespace {

double ratio() {
  return UIController::instance().uiratio;
}

// The error_code overload keeps a failing lookup from throwing; it counts as a missing file.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

ImportItunesView::ImportItunesView()
    : StageToolsPopup(POPUP_DOCUMENTS_IMPORT, Rect{0, 0, 500 * ratio(), 600 * ratio()}) {
  const UIController& ui = UIController::instance();
  const double u = ui.uiratio;
  // k is taken off after scaling, so it lifts the hints by 69 whatever the ratio is.
  const double k = ui.plateform == 1 ? 69 : 0;
  setBackgroundColor(Color::rgb(0x111516));
  itunescontentview_ = std::make_shared<View>(Rect{17 * u, 0, 466 * u, 530 * u});
  itunescontentview_->setUserInteractionEnabled(false);
  addSubview(itunescontentview_);
  struct Hint {
    double y, h;
    const char* font;
    double size, ja;
  } hints[7] = {
      {340 * u - k + 10, 34 * u, look::fontMedium, 20, 16}, {385 * u - k, 25 * u, look::fontRegular, 16, 12},
      {410 * u - k, 20 * u, look::fontRegular, 16, 16},     {430 * u - k, 20 * u, look::fontRegular, 16, 16},
      {450 * u - k, 20 * u, look::fontRegular, 16, 16},     {470 * u - k, 20 * u, look::fontRegular, 16, 16},
      {490 * u - k, 40 * u, look::fontRegular, 16, 12}};
  // Counted from zero, so this is the string ending in "hint 7". It is given the file endings, the
  // other six the folder's path.
  const int kEndingsLine = 6;
  for (int i = 0; i < 7; ++i) {
    auto label = std::make_shared<Label>(Rect{(i == 0 ? 20 : 25) * u, hints[i].y, 466 * u, hints[i].h});
    // The folder's line names it: a long path is drawn smaller rather than cut.
    // The last line names the endings of the files the list shows, on two lines.
    label->setText(AppAlert::format(
        "Userkit - Itunes text hint " + std::to_string(i + 1),
        i == kEndingsLine ? ImportFormats::endings() : AppPaths::forDisplay(AppPaths::documents())));
    if (i == kEndingsLine) {
      label->setNumberOfLines(2);
      label->setLineBreakMode(LineBreakMode::WordWrap);
    }
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    label->setTextColor(Color::rgb(0xDBCAB5));
    label->setFont(Font(hints[i].font, (ui.language == "ja" ? hints[i].ja : hints[i].size) * u));
    itunescontentview_->addSubview(label);
    hintlabels_.push_back(label);
  }
  // The visible part is 300 high and a row 50, both times the ratio, so six rows show at once and
  // the eight of a short list already scroll.
  scrollview_ = std::make_shared<ScrollView>(Rect{17 * u, 17 * u, 466 * u, 300 * u});
  scrollview_->setClipsToBounds(true);
  contentview_ = std::make_shared<View>(Rect{0, 0, 466 * u, 400 * u});
  scrollview_->addSubview(contentview_);
  scrollview_->onDidScroll = [this](ScrollView&) { placescrollmark(); };
  addSubview(scrollview_);
  // The height of 0 is only a start: placescrollmark sizes the mark and decides whether it shows.
  scrollmark_ = std::make_shared<View>(Rect{488 * u, 17 * u, 6 * u, 0});
  scrollmark_->setBackgroundColor(Color::white().withAlpha(0.8));
  scrollmark_->setUserInteractionEnabled(false);
  scrollmark_->setHidden(true);
  addSubview(scrollmark_);
  close_ = std::make_shared<MButton>(Rect{0, 530 * u, 500 * u, 70 * u}, names::kRoleImportitunesClose,
                                     Strings::localized("Common - Cancel Capital"), "", Color::rgb(0x62131C),
                                     Color::rgb(0x900F1B));
  close_->updatefont(Font(look::fontMedium, 24 * u));
  addSubview(close_);

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(names::kPopupImportitunesDisplay, [this](const Notification& n) { display(n.object); }));
  observers_.push_back(
      nc.addObserver(names::kMbuttonTouchupImportitunesClose, [this](const Notification&) { onbgtouch(); }));
}

// Stops a preview that is still playing if the view goes before closed() has dropped the player.
ImportItunesView::~ImportItunesView() {
  if (audioplayer_) audioplayer_->stop();
}

// The object is the index of the track the import is for and counts only when opening. The closing
// post from onbgtouch carries none, and trackindex_ then keeps its value.
void ImportItunesView::display(const Value& object) {
  if (!visible_) {
    // Must be set before updatelist, which copies it into the tag of each file button.
    trackindex_ = int(object.asInt(0));
    updatelist();
    scrollview_->setContentOffset({0, 0});
    placescrollmark();
    // Listing indexes start at 0, so -1 matches no row. A tag kept from the last opening could
    // name a different file in the new listing.
    previewplaytag_ = -1;
    open(false);
    visible_ = true;
  } else {
    fadeout(0.2);
    visible_ = false;
  }
}

void ImportItunesView::closed() {
  while (!contentview_->subviews().empty()) contentview_->subviews().back()->removeFromSuperview();
  filebuttons_.clear();
  previewbuttons_.clear();
  fillers_.clear();
  if (audioplayer_) audioplayer_->stop();
  audioplayer_.reset();
}

// Replaces all rows from a fresh reading of the folder. Button pointers taken before the call may
// dangle afterwards, so callers return without touching the old rows again.
void ImportItunesView::updatelist() {
  while (!contentview_->subviews().empty()) contentview_->subviews().back()->removeFromSuperview();
  filebuttons_.clear();
  previewbuttons_.clear();
  fillers_.clear();
  const double u = ratio();
  const double w = contentview_->bounds().size.width;
  const auto entries = DocumentsListing::list(AppPaths::documents());
  // The view owns the buttons and the buttons own their handlers, so a shared pointer here would
  // keep the view alive for good. Locking it also holds the view for the length of a touch.
  std::weak_ptr<View> weak = weak_from_this();
  int r = 0;
  for (const auto& e : entries) {
    auto file = std::make_shared<Button>(Rect{0, 50 * u * r, w, 50 * u - 1});
    file->setBackgroundColor(Color::rgb(0x324247));
    file->setTitle(e.name);
    file->setTitleColor(Color::rgb(0xDBCAB5));
    file->titleLabel().setFont(Font(look::fontMedium, 22));
    file->titleLabel().setTextAlignment(TextAlignment::Center);
    // The name starts right of the preview button and ends before the row's
    // edge, cut with an ellipsis when it is longer.
    file->setTitleInsets((kPreviewWidth + kTextMargin) * u, kTextMargin * u);
    // The two tags of a row differ in meaning: the file button holds the track index, the preview
    // button the file's index in the folder listing.
    file->setTag(trackindex_);
    file->addTarget(ControlEvent::TouchUpInside, [weak](Control& c) {
      if (auto self = std::static_pointer_cast<ImportItunesView>(weak.lock()))
        self->selectfile(static_cast<Button&>(c));
    });
    auto preview = std::make_shared<Button>(Rect{0, 50 * u * r, kPreviewWidth * u, 50 * u - 1});
    preview->setImage(Image::named("previewplay"));
    // The title is drawn in a clear colour because it only carries the file name to previewfile.
    preview->setTitle(e.name);
    preview->setTitleColor(Color::clear());
    preview->setTag(e.listingindex);
    preview->addTarget(ControlEvent::TouchUpInside, [weak](Control& c) {
      if (auto self = std::static_pointer_cast<ImportItunesView>(weak.lock()))
        self->previewfile(static_cast<Button&>(c));
    });
    contentview_->addSubview(file);
    // Added after the file button so that it lies on top and takes the touches on the row's left
    // end.
    contentview_->addSubview(preview);
    filebuttons_.push_back(file);
    previewbuttons_.push_back(preview);
    ++r;
  }
  // r goes on from the last file: three files get fillers in rows 3 to 7, eight or more get none.
  for (; r < kMinRows; ++r) {
    auto filler = std::make_shared<View>(Rect{0, 50 * u * r, w, 50 * u - 1});
    filler->setBackgroundColor(Color::rgb(0x111516));
    filler->setUserInteractionEnabled(false);
    contentview_->addSubview(filler);
    fillers_.push_back(filler);
  }
  // At ratio 1, three files give the minimum of 400 and twelve give 600.
  const double height = 50 * u * std::max<size_t>(entries.size(), kMinRows);
  contentview_->setFrame(Rect{0, 0, w, height});
  scrollview_->setContentSize(Size{w, height});
  filerows_ = int(entries.size());
  placescrollmark();
}

void ImportItunesView::placescrollmark() {
  const Rect list = scrollview_->frame();
  const double content = scrollview_->contentSize().height;
  // Shown while some file is out of view; filler rows alone need no mark.
  const bool scrolls = 50 * ratio() * filerows_ > list.size.height + 0.5 && content > 0;
  // At ratio 1, six files fill exactly 300 of 300 and the mark stays hidden, although fillers make
  // the content 400 high; seven files need 350 and show it. The half point absorbs rounding.
  scrollmark_->setHidden(!scrolls);
  if (!scrolls) return;
  // The mark takes the share of the list's height that the list takes of the content. At ratio 1
  // with twelve files that is 300 * 300 / 600 = 150; scrolled by 150 of the 300 possible, its top
  // is at 17 + 0.5 * 150 = 92.
  const double height = list.size.height * list.size.height / content;
  const double travel = std::max(0.0, content - list.size.height);
  // The clamp keeps the mark inside the list when the offset runs past either end.
  const double offset = std::clamp(scrollview_->contentOffset().y, 0.0, travel);
  const double y = list.minY() + (travel > 0 ? offset / travel : 0) * (list.size.height - height);
  scrollmark_->setFrame(Rect{scrollmark_->frame().minX(), y, scrollmark_->frame().size.width, height});
}

// Null when no current row has that index, so callers must test the result.
Button* ImportItunesView::previewbutton(int listingindex) const {
  for (const auto& b : previewbuttons_)
    if (b->tag() == listingindex) return b.get();
  return nullptr;
}

void ImportItunesView::previewfile(Button& button) {
  if (button.tag() == previewplaytag_) {
    if (!audioplayer_) return;
    // The button's alpha doubles as the play state: 0.5 means started, 1.0 stopped. Changing the
    // look of the button therefore changes what the next touch does.
    if (button.alpha() == 0.5) {
      button.setAlpha(1.0);
      audioplayer_->stop();
    } else {
      button.setAlpha(0.5);
      audioplayer_->setCurrentTime(0);
      audioplayer_->play();
    }
    return;
  }
  const std::string path = AppPaths::documents() + "/" + button.title();
  // The row may be older than the folder's present state, so the same test that listed the file
  // runs again before it is opened.
  if (!DocumentsListing::listable(AppPaths::documents(), button.title()) || !exists(path)) {
    updatelist();
    return;
  }
  if (audioplayer_) audioplayer_->stop();
  audioplayer_ = PreviewPlayer::create(path);
  if (!audioplayer_) return;
  TLOG("previewplaytag=%i", previewplaytag_);
  // Has to come before previewplaytag_ is overwritten below, since the old tag is the only way
  // back to the button that was dimmed.
  if (previewplaytag_ >= 0)
    if (Button* old = previewbutton(previewplaytag_)) old->setAlpha(1.0);
  audioplayer_->play();
  previewplaytag_ = button.tag();
  button.setAlpha(0.5);
}

void ImportItunesView::selectfile(Button& button) {
  TLOG("selectfile");
  const std::string name = button.title();
  const std::string path = AppPaths::documents() + "/" + name;
  TLOG("filepath=%s", path.c_str());
  if (DocumentsListing::listable(AppPaths::documents(), name) && exists(path)) {
    Value payload = Value::dictionary();
    payload.set("trackindex", button.tag());
    payload.set("filename", name);
    // Posted before closing, so the choice is out before the popup starts to fade. The button's
    // tag is the track index here, not a listing index.
    NotificationCenter::defaultCenter().post(names::kPopupImportitunesProcess, payload);
    onbgtouch();
  } else {
    TLOG("fileExistsAtPath=false");
    updatelist();
  }
}

// The first post closes the popup only because display toggles and the popup is visible; called
// while hidden it would open it. The cancel button comes here directly, so no file name is sent.
void ImportItunesView::onbgtouch() {
  NotificationCenter::defaultCenter().post(names::kPopupImportitunesDisplay);
  NotificationCenter::defaultCenter().post(AppNotifications::kPopupImportDisplay);
}

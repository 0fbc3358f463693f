// Layout in points of the tablet popup scaled by uiratio (u); rows 50u high.
#include "importexport/cloud/ImportDropBoxView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/AppNotifications.h"
#include "app/services/CloudStorage.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/cloud/CloudFileNames.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

namespace {

// Design sizes before scaling: the list spans 20 to 380, which leaves 380 to 400 for the line
// about a cut listing and the hints below that.
const Color kText = Color::rgb(0xDBCAB5), kRow = Color::rgb(0x324247), kFiller = Color::rgb(0x111516);
const double kWidth = 512, kHeight = 540, kListTop = 20, kListHeight = 360;

// Goes through unsigned char because toupper takes only that range or EOF; a negative char would
// be undefined.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void post(const char* name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}

}  // namespace

ImportDropBoxView::ImportDropBoxView() = default;

namespace {

// Compares the last four characters in lower case, so "Kick.WAV" passes and "kick.aiff" does not,
// its last four being "aiff". A name that is just ".wav" passes too.
bool listedName(std::string_view name) {
  if (name.size() < 4) return false;
  char ext[4];
  for (size_t i = 0; i < 4; ++i)
    ext[i] = char(std::tolower(static_cast<unsigned char>(name[name.size() - 4 + i])));
  const std::string_view e(ext, 4);
  return e == ".wav" || e == ".aif" || e == ".m4a" || e == ".mp3";
}

}  // namespace

bool ImportDropBoxView::islisted(const std::string& name) {
  return listedName(name);
}

// Track index 0 gives tmpuserkit_1.wav. The path ends in .wav whatever the type of the chosen
// file, so its ending says nothing about the contents.
std::string ImportDropBoxView::sourcepath(int trackindex) {
  return AppPaths::temporaryFile("tmpuserkit_" + std::to_string(trackindex + 1) + ".wav");
}

// Asked for anew at each use instead of being kept, and null while there is no view controller, so
// callers have to test it.
CloudStorage* ImportDropBoxView::dropbox() const {
  ViewController* vc = UIController::instance().controller;
  return vc ? vc->dropbox() : nullptr;
}

// Unwraps the notification so that handlers see just its object. The token goes into observers_,
// which keeps the subscription tied to this view.
void ImportDropBoxView::observe(const char* name, std::function<void(const Value&)> handler) {
  observers_.push_back(NotificationCenter::defaultCenter().addObserver(
      name, [handler = std::move(handler)](const Notification& n) { handler(n.object); }));
}

// Builds the views once and leaves them hidden and transparent; show() fills them later. Has to
// run before any other method that touches a subview, since the constructor creates none. Views
// added later lie on top, so the status dot and label are drawn over the list.
void ImportDropBoxView::setup() {
  const UIController& ui = UIController::instance();
  // k moves the hints and the close button up by 83 points when plateform is 1; it is not scaled
  // by u.
  const double u = ui.uiratio, k = ui.plateform == 1 ? 83 : 0;
  visible_ = false;
  setFrame({0, 0, kWidth * u, kHeight * u});
  setCenter({ui.screensize.width / 2 + (ui.isiPhoneX() ? 62.5 : 0), ui.screensize.height / 2});
  setAlpha(0);
  setHidden(true);
  shadowimgview_ = std::make_shared<ImageView>();
  shadowimgview_->setFrame({-20 * u, -20 * u, (kWidth + 40) * u, (kHeight + 40) * u});
  addSubview(shadowimgview_);
  auto panel = std::make_shared<View>(Rect{0, 0, kWidth * u, kHeight * u});
  panel->setBackgroundColor(kFiller);
  addSubview(panel);

  dropboxcontentview_ = std::make_shared<View>(Rect{0, 0, kWidth * u, kHeight * u});
  addSubview(dropboxcontentview_);
  struct Hint {
    const char* key;
    Rect frame;
    const char* font;
    double size;
  };
  const std::string& lang = ui.language;
  // One entry per line of text, with smaller type for some languages. The entry without a key
  // makes an empty label.
  const Hint hints[] = {
      {"Userkit - Dropbox text hint 1", {20 * u, 400 * u - k, 466 * u, 34 * u}, "DINCond-Medium", (lang == "ja" ? 16 : 20) * u},
      {"Userkit - Dropbox text hint 2", {25 * u, 445 * u - k, 466, 25}, "DINCond-Regular",
       (lang == "ja" ? 14 : (lang == "de" || lang == "es") ? 16 : 18) * u},
      {nullptr, {25 * u, 470 * u - k, 466 * u, 20 * u}, "DINCond-Regular", 18 * u},
      {"Userkit - Dropbox text hint 3", {25 * u, 490 * u - k, 466 * u, 20 * u}, "DINCond-Regular", (lang == "ja" ? 14 : 18) * u},
  };
  for (const Hint& h : hints) {
    auto label = std::make_shared<Label>(h.frame);
    label->setTextColor(kText);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font(h.font, h.size));
    label->setText(h.key ? Strings::localized(h.key) : std::string());
    dropboxcontentview_->addSubview(label);
    hints_.push_back(label);
  }

  scrollview_ = std::make_shared<ScrollView>(Rect{20 * u, kListTop * u, (kWidth - 40) * u, kListHeight * u});
  scrollview_->setClipsToBounds(true);
  addSubview(scrollview_);
  contentview_ = std::make_shared<View>(Rect{0, 0, (kWidth - 40) * u, 400 * u});
  scrollview_->addSubview(contentview_);

  // A 12u square with a 6u corner radius is a round dot. Its top at 194u puts its middle at 200u,
  // the middle of the list and of the status label beside it.
  activityview_ = std::make_shared<View>(Rect{40 * u, (kListTop + kListHeight / 2 - 6) * u, 12 * u, 12 * u});
  activityview_->setBackgroundColor(kText);
  activityview_->layer().setCornerRadius(6 * u);
  activityview_->setHidden(true);
  addSubview(activityview_);
  activitylabel_ = std::make_shared<Label>(Rect{20 * u, (kListTop + kListHeight / 2 - 15) * u, (kWidth - 40) * u, 30 * u});
  activitylabel_->setFont(Font("DINCond-Medium", 20 * u));
  activitylabel_->setTextColor(kText);
  activitylabel_->setTextAlignment(TextAlignment::Center);
  activitylabel_->setAlpha(0);
  activitylabel_->setUserInteractionEnabled(false);
  addSubview(activitylabel_);
  cutlabel_ = std::make_shared<Label>(Rect{20 * u, (kListTop + kListHeight) * u, (kWidth - 40) * u, 20 * u});
  cutlabel_->setFont(Font("DINCond-Regular", 16 * u));
  cutlabel_->setTextColor(kText);
  cutlabel_->setBackgroundColor(Color::clear());
  cutlabel_->setTextAlignment(TextAlignment::Center);
  cutlabel_->setUserInteractionEnabled(false);
  addSubview(cutlabel_);
  // Rows are reused, so each scroll step has to move and rename the buttons.
  scrollview_->onDidScroll = [this](ScrollView&) { layoutrows(); };

  closebutton_ = std::make_shared<Button>(Rect{(kWidth - 44) * u, 400 * u - k, 36 * u, 36 * u});
  closebutton_->setTitle("×");
  closebutton_->setTitleColor(kText);
  closebutton_->titleLabel().setFont(Font("DINCond-Medium", 30 * u));
  closebutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { onbgtouch(); });
  addSubview(closebutton_);

  observe(N::kPopupImportdropboxDisplay, [this](const Value& v) { display(v); });
  // Taken only while the popup waits for a sign-in, so the same notification at another time does
  // not start a listing here.
  observe(AppNotifications::kDropboxImportGetfiles, [this](const Value&) {
    if (state_ == State::SigningIn) dropboxgetfiles();
  });
  observe(AppNotifications::kDropboxImportLogincancel, [this](const Value&) { dropboxlogincancel(); });
  observe(N::kDropboxImportGetfilesUpdate, [this](const Value& v) { dropboxgetfilesupdate(v); });
  // The state test keeps an error of a listing that is no longer awaited from raising an alert and
  // closing the popup.
  observe(N::kDropboxImportGetfilesError, [this](const Value&) {
    if (state_ == State::Listing) dropboxerror();
  });
  observe(N::kDropboxImportFileProgress, [this](const Value& v) { dropboxfileprogress(v.asReal()); });
  observe(N::kDropboxImportFileDownloaded, [this](const Value& v) { dropboxfiledownloaded(v.asString()); });
  observe(N::kDropboxImportFileError, [this](const Value&) {
    if (state_ == State::Downloading) dropboxerror();
  });
}

void ImportDropBoxView::display(const Value& object) {
  // Opens with a track index, closes without one; never the other way round.
  if (!visible_ && object.isNumber())
    show(int(object.asInt()));
  else if (visible_ && !object.isNumber())
    hide();
}

// Clears what the last visit left, then goes on by the account: a linked one is listed at once,
// otherwise the sign-in starts and its notification leads to dropboxgetfiles().
void ImportDropBoxView::show(int trackindex) {
  UIController::instance().currentpopup = POPUP_CLOUD_IMPORT;
  trackindex_ = trackindex;
  displayclean();
  activityhide();
  // Set before the cloud is looked at, because onbgtouch() and dropboxgetfiles() do nothing while
  // the popup is not visible.
  visible_ = true;
  setHidden(false);
  if (superview()) superview()->bringSubviewToFront(this);
  shadowimgview_->setImage(Image::named("uishadow_square"));
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseIn, {}}, [this] { setAlpha(0.9); });
  CloudStorage* cloud = dropbox();
  if (!cloud) {
    onbgtouch();
    return;
  }
  if (cloud->linked()) {
    dropboxgetfiles();
  } else {
    // The state changes before connect(), so that an answer arriving during the call already finds
    // it.
    state_ = State::SigningIn;
    cloud->connect();
  }
}

// The flags change at once, so late results are ignored during the fade; the rows are cleared only
// after it, so that they do not vanish from a popup still in view.
void ImportDropBoxView::hide() {
  visible_ = false;
  state_ = State::Hidden;
  activityview_->setHidden(true);
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseIn, {}}, [this] { setAlpha(0); }, [this](bool) {
    // The popup may have been opened again during the fade; hiding and clearing it then would wipe
    // the new visit.
    if (visible_) return;
    setHidden(true);
    displayclean();
  });
}

void ImportDropBoxView::displayclean() {
  shadowimgview_->setImage(nullptr);
  // Walks a copy, since removing a view changes the list of subviews.
  for (auto& v : std::vector<std::shared_ptr<View>>(contentview_->subviews())) v->removeFromSuperview();
  // With no buttons left layoutrows() returns early, so it does not reach for names_, which is
  // dropped next.
  rowbuttons_.clear();
  names_.reset();
  listed_.clear();
  listed_.shrink_to_fit();
  cutlabel_->setText("");
  activityhide();
}

// Dims the list and blocks touches on it, so no second file can be tapped while one is awaited.
// activityhide() undoes both.
void ImportDropBoxView::activityshow(const std::string& text) {
  activityview_->setHidden(false);
  activitylabel_->setAlpha(1);
  activitylabel_->setText(upper(text));
  scrollview_->setUserInteractionEnabled(false);
  scrollview_->setAlpha(0.3);
}

void ImportDropBoxView::activityhide() {
  activityview_->setHidden(true);
  activitylabel_->setAlpha(0);
  scrollview_->setUserInteractionEnabled(true);
  scrollview_->setAlpha(1);
}

// Reached from show() and from the end of a sign-in. The state is set before the request, because
// dropboxgetfilesupdate() drops a listing that arrives in any other state.
void ImportDropBoxView::dropboxgetfiles() {
  if (!visible_) return;
  CloudStorage* cloud = dropbox();
  if (!cloud) return;
  state_ = State::Listing;
  activityshow(Strings::localized("Userkit - Dropbox files list"));
  cloud->getfilelist();
}

void ImportDropBoxView::dropboxlogincancel() {
  if (state_ == State::SigningIn) onbgtouch();
}

// At least eight rows, so that a short list still fills the view: 8 rows of 50u make 400u against
// a height of 360u.
size_t ImportDropBoxView::rowcount() const {
  return std::max<size_t>(listed_.size(), 8);
}

// Turns the listing into rows. The names stay in names_ and listed_ holds only the indexes of
// those with an accepted ending, so both have to be replaced together.
void ImportDropBoxView::dropboxgetfilesupdate(const Value& names) {
  if (state_ != State::Listing) return;
  state_ = State::Choosing;
  activityhide();
  names_ = CloudFileNames::from(names);
  listed_.clear();
  for (size_t i = 0; i < names_->size(); ++i)
    if (listedName(names_->at(i))) listed_.push_back(uint32_t(i));
  listed_.shrink_to_fit();
  if (names_->cut()) {
    char text[256];
    std::snprintf(text, sizeof text, Strings::localized("Userkit - Dropbox list cut").c_str(),
                  int(names_->size()));
    cutlabel_->setText(text);
  }
  const double u = UIController::instance().uiratio;
  const double width = contentview_->bounds().size.width;
  const double height = 50 * u * double(rowcount());
  contentview_->setFrame({0, 0, width, height});
  scrollview_->setContentSize({width, height});
  scrollview_->setContentOffset({0, 0});
  // Enough buttons for the rows that can show at once, a partly shown one at
  // each end included.
  const size_t onscreen = size_t(std::ceil(scrollview_->bounds().size.height / (50 * u))) + 1;
  for (size_t i = 0; i < std::min(onscreen, rowcount()); ++i) {
    auto button = std::make_shared<Button>(Rect{0, 0, width, 50 * u - 1});
    button->setTitleColor(kText);
    button->titleLabel().setFont(Font("DINCond-Medium", 22 * u));
    Button* raw = button.get();
    button->addTarget(ControlEvent::TouchUpInside, [this, raw](Control&) { selectfile(*raw); });
    contentview_->addSubview(button);
    rowbuttons_.push_back(button);
  }
  layoutrows();
}

// Runs after each scroll and once after a new listing. It places the buttons on consecutive rows
// starting at the one the offset falls in.
void ImportDropBoxView::layoutrows() {
  if (rowbuttons_.empty()) return;
  const double pitch = 50 * UIController::instance().uiratio;
  const double width = contentview_->bounds().size.width;
  const size_t rows = rowcount();
  // An offset pulled above the top is negative and would not convert to a row number, so it counts
  // as 0.
  const double top = std::max(0.0, scrollview_->contentOffset().y);
  // Held back so that the last button never passes the last row. With u = 1, 100 rows and 9
  // buttons, an offset of 120 gives row 2, while the end at 4640 gives 92, held to 91 so that rows
  // 91 to 99 are used.
  const size_t first = std::min(size_t(top / pitch), rows - std::min(rows, rowbuttons_.size()));
  for (size_t k = 0; k < rowbuttons_.size(); ++k) {
    Button& button = *rowbuttons_[k];
    const size_t row = first + k;
    button.setHidden(row >= rows);
    // One point less than the pitch leaves a thin line between rows.
    button.setFrame({0, pitch * double(row), width, pitch - 1});
    const bool named = row < listed_.size();
    button.setBackgroundColor(named ? kRow : kFiller);
    button.setTitle(named ? std::string(names_->at(listed_[row])) : std::string());
    button.setTag(named ? trackindex_ : 0);
    button.setUserInteractionEnabled(named);
  }
}

// The button's title is the file name, as layoutrows() set it. Only the first tap counts, because
// the state leaves Choosing at once.
void ImportDropBoxView::selectfile(Button& button) {
  CloudStorage* cloud = dropbox();
  if (state_ != State::Choosing || !cloud) return;
  state_ = State::Downloading;
  downloadname_ = button.title();
  char text[256];
  std::snprintf(text, sizeof text, Strings::localized("Userkit - Dropbox download progress").c_str(), 0);
  activityshow(text);
  // The previous source stays until the new file has fully arrived.
  cloud->downloadfile(downloadname_, sourcepath(trackindex_));
}

void ImportDropBoxView::dropboxfileprogress(double fraction) {
  if (state_ != State::Downloading) return;
  char text[256];
  // Rounded to a whole percentage: a fraction of 0.426 shows 43.
  std::snprintf(text, sizeof text, Strings::localized("Userkit - Dropbox download progress").c_str(),
                int(std::lround(100 * fraction)));
  activitylabel_->setText(upper(text));
}

void ImportDropBoxView::dropboxfiledownloaded(const std::string& name) {
  // The name is compared as well, so that a late answer for another file is not taken for this
  // one.
  if (state_ != State::Downloading || name != downloadname_) return;
  activityhide();
  Value::DictionaryType info;
  info["trackindex"] = Value(trackindex_);
  info["filename"] = Value(name);
  // Leaving Downloading first keeps onbgtouch() from cancelling on account of the state, now that
  // the file has arrived.
  state_ = State::Choosing;
  post(N::kPopupImportdropboxProcess, Value(std::move(info)));
  onbgtouch();
}

// The state is still Listing or Downloading when onbgtouch() runs, so closing also cancels what is
// left of the request.
void ImportDropBoxView::dropboxerror() {
  if (!visible_) return;
  AppAlert::show("", Strings::localized("Common - Error"));
  onbgtouch();
}

// The one way out for the close button, errors, a cancelled sign-in and a finished download. A
// second call finds the popup hidden and does nothing.
void ImportDropBoxView::onbgtouch() {
  if (!visible_) return;
  CloudStorage* cloud = dropbox();
  // The state is tested besides downloading(), so that a listing under way is cancelled too.
  if (cloud && (cloud->downloading() || state_ == State::Listing || state_ == State::Downloading))
    cloud->downloadcancel();
  state_ = State::Hidden;
  // Posted without an object, which display() takes as the order to hide.
  post(N::kPopupImportdropboxDisplay);
  post(AppNotifications::kPopupImportDisplay);
}

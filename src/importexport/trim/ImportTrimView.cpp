/*
 * Shows a track's sound as a scrolling strip of waveform tiles on which the user marks the part to
 * keep while it plays. One notification both opens and closes the popup: show() makes the player
 * and starts the renderer, and waveformdisplay() later builds the tiles, the geometry and the
 * touch handling. Until then touches_ is null, which keeps the strip and the cursor idle.
 * Afterwards touches and frame ticks go through touches_, and placeselection() draws what
 * geometry_ holds. save() posts the chosen times, onbgtouch() none; both then post the toggle that
 * leads to hide().
 */
#include "importexport/trim/ImportTrimView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Strings.h"
#include "platform/ui/Touch.h"

using namespace tarvo;
namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

namespace {

// Works byte by byte. The lambda takes an unsigned char because toupper is undefined for a
// negative value, which a byte of a UTF-8 letter can be as a plain char.
std::string uppercase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

}  // namespace

// The preview player as the selection rules see it. Without its sound device it
// never starts (it would only look as if it played): the editor says so once.
class ImportTrimView::Playback : public TrimPlayback {
 public:
  Playback(PreviewPlayer& p, ImportTrimView& owner) : p_(p), owner_(owner) {}
  bool playing() const override { return p_.isPlaying(); }
  void play() override {
    if (p_.deviceError().empty())
      p_.play();
    else
      owner_.saynosound(p_.deviceError());
  }
  void stop() override { p_.stop(); }
  double currentTime() const override { return p_.currentTime(); }
  void setCurrentTime(double s) override { p_.setCurrentTime(s); }

 private:
  // Borrowed, not owned: the player must outlive this object, which is why hide() drops playback_
  // before audioplayer_.
  PreviewPlayer& p_;
  ImportTrimView& owner_;
};

// The tile strip: its touches move the handles, the band and the cursor.
class ImportTrimView::Strip : public View {
 public:
  Strip(ImportTrimView& owner) : View(Rect{0, 0, 0, 0}), owner_(owner) {}
  // A handle at either end is taken by the whole of its area, also where that passes the strip's ends.
  bool pointInside(Point p) const override {
    const Rect b = bounds();
    return p.y >= b.minY() && p.y < b.maxY() && p.x >= b.minX() - kHandleWidth / 2 &&
           p.x <= b.maxX() + kHandleWidth / 2;
  }
  void touchesBegan(const TouchSet& t, const Event&) override {
    // touches_ exists only once waveformdisplay() has laid out at least one tile; before that a
    // touch does nothing.
    if (t.empty() || !owner_.touches_) return;
    const Point p = t.front()->locationInView(this);
    owner_.touches_->began(float(p.x), float(p.y));
    // A touch that took hold of something must not scroll the strip as well, or the strip would
    // slide away under the finger. With kNone scrolling stays on.
    if (owner_.touches_->touchmode() != TrimTouches::kNone) owner_.scrollview_->setScrollEnabled(false);
  }
  void touchesMoved(const TouchSet& t, const Event&) override {
    if (t.empty() || !owner_.touches_) return;
    owner_.touches_->moved(float(t.front()->locationInView(this).x));
    owner_.placeselection();
  }
  void touchesEnded(const TouchSet& t, const Event&) override {
    if (!owner_.touches_) return;
    if (!t.empty()) owner_.touches_->ended(float(t.front()->locationInView(this).x), RunLoop::main().now());
    owner_.scrollview_->setScrollEnabled(true);
    owner_.placeselection();
  }
  void touchesCancelled(const TouchSet&, const Event&) override {
    owner_.scrollview_->setScrollEnabled(true);
  }

 private:
  ImportTrimView& owner_;
};

// Builds all views once, hidden by alpha 0, in design units times uiratio: a strip 300 high above
// a row of buttons 50 high, 900 wide. Nothing is loaded here; show() does that for each track.
ImportTrimView::ImportTrimView(std::string temporaryFolder)
    : StageToolsPopup(POPUP_TRIM, Rect{0, 0, 900 * UIController::instance().uiratio,
                                       350 * UIController::instance().uiratio}),
      temporaryFolder_(std::move(temporaryFolder)) {
  const double a = UIController::instance().uiratio;
  shadowimgview_ = std::make_shared<ImageView>(Rect{-10 * a, -10 * a, 920 * a, 370 * a});
  addSubview(shadowimgview_);
  auto back = std::make_shared<View>(Rect{0, 0, 900 * a, 300 * a});
  back->setBackgroundColor(ControlsLook::nearblack);
  addSubview(back);
  scrollview_ = std::make_shared<ScrollView>(Rect{0, 0, 900 * a, 300 * a});
  scrollview_->setScrollEnabled(true);
  scrollview_->setClipsToBounds(true);
  scrollview_->setDelaysContentTouches(false);
  scrollview_->onDidScroll = [this](ScrollView&) {
    // Scrolling can report far more often than tiles need choosing: at most one update goes out
    // every 0.05 s, so 20 a second.
    if (RunLoop::main().now() - scrollupdatetime_ >= 0.05) {
      waveformupdate();
      scrollupdatetime_ = RunLoop::main().now();
    }
  };
  addSubview(scrollview_);
  contentview_ = std::make_shared<Strip>(*this);
  scrollview_->addSubview(contentview_);
  // Handles, band and cursor lie over the strip in its coordinates, outside its tiles.
  trimview_ = std::make_shared<View>(Rect{0, 0, 0, 300 * a});
  trimview_->setBackgroundColor(Color{219 / 255.0, 202 / 255.0, 181 / 255.0, 0.25});
  trimview_->setUserInteractionEnabled(false);
  triminimgview_ = std::make_shared<TrimHandleView>(300 * a, TrimHandleView::Side::Right);
  trimoutimgview_ = std::make_shared<TrimHandleView>(300 * a, TrimHandleView::Side::Left);
  cursorview_ = std::make_shared<View>(Rect{0, 0, 2, 300 * a});
  cursorview_->setBackgroundColor(ControlsLook::cream);
  for (const std::shared_ptr<View>& v : {trimview_, cursorview_, std::shared_ptr<View>(triminimgview_),
                                         std::shared_ptr<View>(trimoutimgview_)}) {
    // These views lie over the strip but take no touches, so the touches reach Strip, where
    // touches_ decides what was hit.
    v->setUserInteractionEnabled(false);
    scrollview_->addSubview(v);
  }
  progresslabel_ = std::make_shared<Label>(Rect{0, 125 * a, 900 * a, 50 * a});
  progresslabel_->setFont(Font(ControlsLook::fontMedium, 20 * a));
  progresslabel_->setTextColor(ControlsLook::cream);
  progresslabel_->setTextAlignment(TextAlignment::Center);
  progresslabel_->setBackgroundColor(Color::clear());
  addSubview(progresslabel_);

  const Font font(ControlsLook::fontMedium, 24 * a);
  // On plateform 1 the hint is 186 narrower and both buttons move left by the same amount, so the
  // three still meet edge to edge: the hint ends at 700 * a - h, where Cancel begins. The 186 is
  // not scaled by uiratio.
  const double h = UIController::instance().plateform == 1 ? 186 : 0;
  tracknamebutton_ = std::make_shared<MButton>(Rect{0, 300 * a, 50 * a, 50 * a}, N::kRoleImporttrimTrackname,
                                               UIController::instance().gettracktitle(0), "",
                                               ControlsLook::darkhigh, ControlsLook::darkhigh);
  hintbutton_ = std::make_shared<MButton>(
      Rect{50 * a, 300 * a, 650 * a - h, 50 * a}, N::kRoleImporttrimTrackhint,
      Strings::localized("Userkit - Trim loop hint"), "", ControlsLook::slatedark, ControlsLook::slatedark);
  cancelbutton_ = std::make_shared<MButton>(
      Rect{700 * a - h, 300 * a, 100 * a, 50 * a}, N::kRoleImporttrimCancel,
      Strings::localized("Common - Cancel Capital"), "", ControlsLook::wine, ControlsLook::winehigh);
  savebutton_ = std::make_shared<MButton>(Rect{800 * a - h, 300 * a, 100 * a, 50 * a}, N::kRoleImporttrimSave,
                                          Strings::localized("Common - Submit Capital"), "",
                                          ControlsLook::slate, ControlsLook::slatedark);
  for (auto& b : {tracknamebutton_, hintbutton_, cancelbutton_, savebutton_}) {
    b->updatefont(font);
    addSubview(b);
  }
  hintbutton_->updatealignment(TextAlignment::Left);
  hintbutton_->addgap({15 * a, 1});
  tracknamebutton_->addgap({0, 1});
  // The track name and the hint are buttons only for their look; disabled, they serve as labels.
  tracknamebutton_->setDisabled(true, false);
  hintbutton_->setDisabled(true, false);
  centreonpage();
  setAlpha(0);

  auto& nc = NotificationCenter::defaultCenter();
  // The view listens from its construction on, also while it is closed, so the handlers for the
  // waveform, Save and Cancel test visible_ before they act.
  observers_.push_back(
      nc.addObserver(N::kPopupImporttrimDisplay, [this](const Notification& n) { display(n.object); }));
  observers_.push_back(
      nc.addObserver(N::kMbuttonTouchupImporttrimCancel, [this](const Notification&) { onbgtouch(); }));
  observers_.push_back(
      nc.addObserver(N::kMbuttonTouchupImporttrimSave, [this](const Notification&) { save(); }));
  observers_.push_back(
      nc.addObserver(N::kPopupImporttrimWaveformDisplay, [this](const Notification&) { waveformdisplay(); }));
  observers_.push_back(nc.addObserver(N::kPopupImporttrimWaveformProgress,
                                      [this](const Notification& n) { waveformprogress(n.object); }));
  observers_.push_back(
      nc.addObserver(N::kPopupImporttrimWaveformUpdate, [this](const Notification&) { waveformupdate(); }));
  observers_.push_back(
      nc.addObserver(N::kPopupImporttrimWaveformError, [this](const Notification&) { waveformerror(); }));
  observers_.push_back(
      nc.addObserver(N::kPopupImporttrimWaveformReleaseifneeded, [this](const Notification&) {
        // With renderer_ gone, waveformdisplay() and waveformupdate() return early until the next
        // show() makes a new one.
        if (renderer_) renderer_->cancel();
        renderer_.reset();
      }));
  // The second function tells when the tick is wanted: only while the popup is open with a player,
  // so a closed popup costs no cursor work.
  displaylink_ = RunLoop::main().addFrameObserver([this](double) { audioplayertimeraction(); },
                                                  [this] { return visible_ && audioplayer_ != nullptr; });
}

ImportTrimView::~ImportTrimView() {
  // The observer's functions hold a bare this and must be gone before the object is.
  RunLoop::main().removeFrameObserver(displaylink_);
  if (renderer_) renderer_->cancel();
}

View* ImportTrimView::contentview() const {
  return contentview_.get();
}

int ImportTrimView::loadedTiles() const {
  return int(
      std::count_if(tiles_.begin(), tiles_.end(), [](const auto& t) { return t->image() != nullptr; }));
}

// The track number is read only when opening, so save() and onbgtouch() can post the same
// notification without a payload to close.
void ImportTrimView::display(const Value& object) {
  if (visible_)
    hide();
  else
    show(static_cast<int>(object.asInt()));
}

void ImportTrimView::show(int track) {
  trackindex_ = track;
  tracknamebutton_->updatetext(UIController::instance().gettracktitle(track));
  if (renderer_) renderer_->cancel();
  renderer_.reset();
  tileloader_.reset();
  // Track numbers start at 0 and file names at 1: track 0 reads "tmpuserkit_1.wav".
  const std::string source =
      tarvo::AppPaths::scratchFile(temporaryFolder_, "tmpuserkit_" + std::to_string(track + 1) + ".wav");
  audioplayer_ = PreviewPlayer::create(source);
  // visible_ is still false here, so after a failed load the next toggle tries to open again
  // instead of closing. The import popup is called back, as after Save and Cancel.
  if (!audioplayer_) {
    TLOG("WARNING ImportTrimView display audioplayer == nil");
    AppAlert::showError(Strings::localized("Userkit - Trim error"));
    NotificationCenter::defaultCenter().post(AppNotifications::kPopupImportDisplay);
    return;
  }
  playback_ = std::make_unique<Playback>(*audioplayer_, *this);
  // Reset for each opening, so the missing sound device is mentioned again the next time.
  nosoundsaid_ = false;
  const float duration = float(audioplayer_->duration());
  // The folder is removed and made anew before the renderer starts, so tiles of an earlier track
  // cannot be taken for this one's.
  OwnEntries::remove(waveformFolder());
  AppPaths::makeFolders(waveformFolder());
  // The width is not known yet; this geometry only carries the duration over to waveformdisplay(),
  // which builds the real one.
  geometry_ = TrimGeometry(0, duration);
  touches_.reset();
  showselection(false);
  progresslabel_->setText(uppercase(Strings::localized("Userkit - Trim analyze")));
  scrollview_->setHidden(true);
  savebutton_->setDisabled(true);
  // The renderer takes a whole number of pixels per point, and a fractional scale is rounded to
  // the nearest: 1.5 gives 2.
  renderer_ = WaveformRender::create(waveformFolder(), int(std::lround(Screen::scale())));
  renderer_->start(source, duration);
  shadowimgview_->setImageNamed("uishadow_square");
  open(false);
  visible_ = true;
}

// The order matters: tileloader_ goes before tiles_, because its callback indexes them, and
// playback_ before the player it refers to. The cancelled renderer_ stays until the release
// notification or the next show().
void ImportTrimView::hide() {
  close();
  if (renderer_) renderer_->cancel();
  tileloader_.reset();
  for (auto& t : tiles_) t->removeFromSuperview();
  tiles_.clear();
  OwnEntries::remove(waveformFolder());
  if (audioplayer_) audioplayer_->stop();
  touches_.reset();
  playback_.reset();
  audioplayer_.reset();
  visible_ = false;
}

void ImportTrimView::closed() {
  // Frees the shadow's picture while the popup is closed; show() sets it again by name.
  shadowimgview_->setImage(nullptr);
}

void ImportTrimView::waveformprogress(const Value& object) {
  if (!visible_) return;
  const std::string key = object.stringFor("action") == "analyzing" ? "Userkit - Trim analyze progress"
                                                                    : "Userkit - Waveform progress";
  char text[128];
  // The localized text is the format itself and gets a single int, so every translation of these
  // two keys must hold one conversion for an int and no other. Longer text is cut at 127 bytes.
  std::snprintf(text, sizeof text, Strings::localized(key).c_str(), int(object.intFor("value")));
  progresslabel_->setText(uppercase(text));
}

void ImportTrimView::waveformerror() {
  if (!visible_) return;
  progresslabel_->setText(uppercase(Strings::localized("Userkit - Trim error")));
}

void ImportTrimView::waveformdisplay() {
  if (!visible_ || !renderer_) return;
  const double a = UIController::instance().uiratio, height = 300 * a;
  const WaveformTileLayout& layout = renderer_->layout();
  double width = 0;
  for (int i = 0; i < layout.imgcount; ++i) {
    // The last tile counts one less than its image width. With imageWidth 500, three tiles and a
    // last one of 121, the tiles stand at 0, 500 and 1000, and the strip is 500 + 500 + 120 = 1120
    // wide.
    const double w = i == layout.imgcount - 1 ? layout.lastImageWidth - 1 : layout.imageWidth;
    auto tile = std::make_shared<ImageView>(
        Rect{double(layout.imageWidth) * i, (height - 200) / 2,
             double(i == layout.imgcount - 1 ? layout.lastImageWidth : layout.imageWidth), 200});
    tile->setTag(i);
    tile->setUserInteractionEnabled(false);
    contentview_->addSubview(tile);
    tiles_.push_back(tile);
    width += w;
  }
  // The loader holds its own share of the renderer, so tile paths can still be asked for after
  // renderer_ is reset. Its second callback indexes tiles_, which must therefore be filled before
  // the first scrollTo().
  tileloader_ = std::make_unique<WaveformTileLoader>(
      layout.imgcount, Screen::scale(), [renderer = renderer_](int i) { return renderer->tilePath(i); },
      [this](int i, ImageRef image) { tiles_[size_t(i)]->setImage(std::move(image)); });
  contentview_->setFrame(Rect{0, 0, width, height});
  scrollview_->setContentSize(Size{width, height});
  scrollview_->setContentOffset({0, 0});
  scrollview_->setHidden(false);
  geometry_ = TrimGeometry(float(width), geometry_.duration());
  // Without tiles touches_ stays null and Save stays disabled, so the message remains and Cancel
  // is the way out.
  if (layout.imgcount == 0) {
    progresslabel_->setText(uppercase(Strings::localized("Userkit - Trim no audio")));
    return;
  }
  playback_->setCurrentTime(0);
  playback_->play();
  waveformupdate();
  progresslabel_->setText("");
  // Laid out before touches_ is made and the selection drawn, as both work from this geometry.
  geometry_.layout(float(scrollview_->bounds().size.width));
  touches_ =
      std::make_unique<TrimTouches>(geometry_, float(kHandleWidth), float(height), RunLoop::main().now());
  touches_->setPlayback(playback_.get());
  showselection(true);
  placeselection();
  // This sets the button for the first selection; save() asks canSave() again, since the handles
  // may have moved by then.
  savebutton_->setDisabled(!geometry_.canSave());
}

void ImportTrimView::saynosound(const std::string& why) {
  // Playback reports the missing device at every attempt to play; one alert per opening is enough.
  if (nosoundsaid_) return;
  nosoundsaid_ = true;
  AppAlert::show("", AppAlert::format("Preview - No sound device", why));
}

void ImportTrimView::showselection(bool shown) {
  for (View* v : {static_cast<View*>(triminimgview_.get()), static_cast<View*>(trimoutimgview_.get()),
                  trimview_.get(), cursorview_.get()})
    v->setHidden(!shown);
}

void ImportTrimView::placeselection() {
  const double h = trimview_->frame().size.height;
  // The handles are centred on the selection's ends, so half of each lies outside the band, which
  // spans exactly from in to out.
  triminimgview_->setCenter({geometry_.in(), h / 2});
  trimoutimgview_->setCenter({geometry_.out(), h / 2});
  trimview_->setFrame(Rect{geometry_.in(), 0, geometry_.bandWidth(), h});
}

void ImportTrimView::waveformupdate() {
  if (!visible_ || tiles_.empty() || !renderer_ || !tileloader_) return;
  const int count = int(tiles_.size());
  // The offset is rounded to the nearest tile: 1.6 image widths give tile 2. Pulled past the left
  // end, -0.6 gives -1 and is clamped to 0. The test for empty tiles_ above matters here, as clamp
  // needs an upper bound no lower than 0.
  tileloader_->scrollTo(std::clamp(
      int(std::lround(scrollview_->contentOffset().x / WaveformTileLayout::kImageWidth)), 0, count - 1));
}

void ImportTrimView::audioplayertimeraction() {
  if (!audioplayer_ || !touches_) return;
  const float cx = touches_->cursorTick();
  cursorview_->setCenter({cx, cursorview_->center().y});
  const double width = scrollview_->bounds().size.width;
  // When the cursor leaves the view on the right, the strip turns a page to put it at the left
  // edge, but never past the strip's end. In a view 900 wide on a strip of 2000, a cursor at 901
  // scrolls to 901, and one at 1802 to 2000 - 900 = 1100. A drag or the user's own scrolling is
  // not disturbed.
  if (cx - scrollview_->contentOffset().x > width && touches_->touchmode() == TrimTouches::kNone &&
      !touches_->isscrolling())
    scrollview_->setContentOffset({std::min<double>(cx, geometry_.width() - width), 0}, true);
}

void ImportTrimView::save() {
  // visible_ must be tested because the display notification below is a toggle: posted while
  // closed, it would open the popup.
  if (!visible_ || !geometry_.canSave() || !touches_) return;
  TLOG("save");
  const auto [start, end] = geometry_.selectionTimes();
  Value payload = Value::dictionary();
  payload.set("trackindex", trackindex_);
  payload.set("starttime", start);
  payload.set("endtime", end);
  auto& nc = NotificationCenter::defaultCenter();
  // The selection is read and handed over before the toggle, which makes hide() delete the
  // waveform folder and drop the player. The import popup is called back last.
  nc.post(N::kPopupImporttrimProcess, payload);
  nc.post(N::kPopupImporttrimDisplay);
  nc.post(AppNotifications::kPopupImportDisplay);
}

void ImportTrimView::onbgtouch() {
  // Without this test a late Cancel would open the popup, since closing is done by the toggle.
  if (!visible_) return;
  if (renderer_) renderer_->cancel();
  auto& nc = NotificationCenter::defaultCenter();
  nc.post(N::kPopupImporttrimDisplay);
  nc.post(AppNotifications::kPopupImportDisplay);
}

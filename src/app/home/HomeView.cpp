// Home page. Tile i sits at x = leftgap + step * i with
//   tile = 470hr x 353hr, step = 470hr + 40u, leftgap = (sw - 470hr + 20hr) / 2,
// and the content is leftgap + step * n + (sw - 470hr) / 2 - 40u wide and
// 353hr + 27hr high (the tile row and its shadow). Names are filtered before
// they are numbered, so a skipped folder entry leaves no hole in the strip.
#include "app/home/HomeView.h"

#include <algorithm>
#include <filesystem>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/services/SongServices.h"
#include "app/shell/AppAlert.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"
#include "platform/ui/Window.h"

using namespace tarvo;
namespace look = ControlsLook;

namespace {
// Matched against the whole entry name in listsongfiles, so a song whose name merely contains it
// is still listed.
const char* const kSkippedEntry = "CompatibleAppsCache";
// The touch that replays a click kept during the launch fade: apart from the
// mouse's (0 and below) and the touch screen's fingers (1 and up).
constexpr long kHeldClickTouch = -100;

}  // namespace

// Builds the page with an empty strip: names and tiles come with updatesongs, which launchsequence
// calls. Subviews added later lie above earlier ones, so the order of the addSubview calls is the
// stacking order. Callbacks and observers capture this, which is why the destructor undoes them.
HomeView::HomeView() {
  const auto& ui = UIController::instance();
  const double u = ui.uiratio;
  const double sw = ui.screensize.width;
  layout_ = HomeLayout::forDevice(ui.plateform);
  setFrame(layout_.page);
  // Centred in the window on every device class.
  setCenter({ui.screensize.width / 2, ui.screensize.height / 2});
  setBackgroundColor(look::nearblack);

  stageview_ = std::make_shared<View>(layout_.stage);
  stageview_->setTransform(AffineTransform::scale(ui.stageratio, ui.stageratio));
  stageview_->setCenter({layout_.page.size.width / 2, layout_.page.size.height / 2});
  addSubview(stageview_);
  overlayimgview_ = std::make_shared<ImageView>(layout_.overlay);
  overlayimgview_->setImage(Image::named("home_overlay"));
  overlayimgview_->setAlpha(0);
  addSubview(overlayimgview_);
  titleimgview_ = std::make_shared<ImageView>(layout_.logo);
  titleimgview_->setContentMode(ContentMode::ScaleAspectFit);
  addSubview(titleimgview_);
  aboutbutton_ = std::make_shared<Button>(layout_.aboutcontrol);
  aboutbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { about(); });
  addSubview(aboutbutton_);

  songsscrollview_ = std::make_shared<CustomScrollView>(layout_.strip);
  songsscrollview_->setClipsToBounds(true);
  if (ui.isiPhoneX()) {
    // The wide phone: the page spans 693 points, logo and bar move right, the
    // strip runs the page's width and shows tiles beyond its edges.
    setFrame({0, 0, 693, 320});
    titleimgview_->setCenter(titleimgview_->center() + Point{62, 0});
    aboutbutton_->setCenter(aboutbutton_->center() + Point{62, 0});
    songsscrollview_->setFrame({0, layout_.strip.minY(), 693, layout_.strip.size.height});
    songsscrollview_->setClipsToBounds(false);
  }
  // Every scroll and fling comes to rest with a tile where the row shows its last one.
  songsscrollview_->setStops(10 * ui.homeratio - (ui.isiPhoneX() ? 62.5 : 0), step());
  // Scrolling makes and drops tiles at once; their pictures follow from the timer's
  // updatescreenshots.
  songsscrollview_->onDidScroll = [this](ScrollView&) { layouttiles(); };
  // Has no size until resizecontent gives it the width for the number of songs.
  songscontentview_ = std::make_shared<View>(Rect{0, 0, 0, 0});
  songsscrollview_->addSubview(songscontentview_);
  addSubview(songsscrollview_);

  buttonsview_ = std::make_shared<View>(layout_.bar);
  if (ui.isiPhoneX()) buttonsview_->setCenter(buttonsview_->center() + Point{62, 0});
  buttonsshadowimgview_ = std::make_shared<ImageView>(layout_.barbackground);
  buttonsshadowimgview_->setImage(Image::named("home_buttonsbg"));
  buttonsview_->addSubview(buttonsshadowimgview_);
  addSubview(buttonsview_);

  // Buttons.
  const Font font(look::fontMedium, 26 * u);
  newbutton_ =
      std::make_shared<MButton>(Rect{0, 0, 170 * u, 50 * u}, AppNotifications::kRoleHomeNew,
                                Strings::localized("Home - New"), "home_new", look::slate, look::slatedark);
  newbutton_->updatefont(font);
  // Per-language shift of the New button's content; a language not in the table gets none.
  static const std::pair<const char*, double> kNewGap[] = {
      {"de", -4}, {"fr", 4}, {"it", 12}, {"es", 12}, {"ko", 8}, {"zh-Hans", 16}, {"zh-Hant", 8}};
  for (const auto& [lang, dx] : kNewGap)
    if (ui.language == lang) newbutton_->addgap({dx, 0});
  buttonsview_->addSubview(newbutton_);
  helpbutton_ =
      std::make_shared<MButton>(Rect{170 * u, 0, 170 * u, 50 * u}, AppNotifications::kRoleHomeHelp,
                                Strings::localized("Home - Help"), "", look::nearblack, look::darkhigh);
  helpbutton_->updatefont(font);
  buttonsview_->addSubview(helpbutton_);
  settingsbutton_ =
      std::make_shared<MButton>(Rect{sw - 50 * u, 0, 50 * u, 50 * u}, AppNotifications::kRoleHomeSettings, "",
                                "settings", look::nearblack, look::darkhigh);
  settingsbutton_->setAlpha(0.25);
  settingsbutton_->setHidden(true);
  addSubview(settingsbutton_);

  // A page-sized button that starts invisible; a tap on it runs help_close.
  helpmainbutton_ = std::make_shared<Button>(layout_.page);
  helpmainbutton_->setAlpha(0);
  helpmainbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { help_close(); });
  addSubview(helpmainbutton_);
  titleimgview_->setImage(Image::named("home_logo"));

  // These start transparent so that the launch can fade them in: launchsequence raises the stage,
  // launchshow the others. The casts give the braced list one element type, without which the loop
  // would not compile.
  for (View* v :
       {static_cast<View*>(titleimgview_.get()), stageview_.get(), static_cast<View*>(songsscrollview_.get()),
        buttonsview_.get(), static_cast<View*>(settingsbutton_.get())})
    v->setAlpha(0);
  // Called after the other views are added, so the intro plate lies on top of them.
  quillmarkpresents();

  auto& nc = NotificationCenter::defaultCenter();
  // A tile posts these two once its work on the files has succeeded, so the handlers change just
  // the list and the strip and touch no file.
  observers_.push_back(nc.addObserver(AppNotifications::kHomeDuplicatesong,
                                      [this](const Notification& n) { duplicatesong(n.object.asString()); }));
  observers_.push_back(nc.addObserver(AppNotifications::kHomeDeletesong,
                                      [this](const Notification& n) { deletesong(n.object.asString()); }));
  observers_.push_back(
      nc.addObserver(AppNotifications::kMbuttonTouchupHomeNew, [this](const Notification&) { newsong(); }));
  observers_.push_back(
      nc.addObserver(AppNotifications::kMbuttonTouchupHomeHelp, [this](const Notification&) { help(); }));
  observers_.push_back(nc.addObserver(AppNotifications::kMbuttonTouchupHomeSettings,
                                      [this](const Notification&) { settings(); }));
  // Posted when a popup closes, to bring back what fade() took away.
  observers_.push_back(
      nc.addObserver(AppNotifications::kHomeShowui, [this](const Notification&) { show_UI(); }));
}

// The timer, the scroll callback and the button targets hold a raw this. They are cut here because
// the views are shared: a running animation or a delayed call can keep one alive a little longer
// than the page.
HomeView::~HomeView() {
  stoptimer();
  observers_.clear();
  songsscrollview_->onDidScroll = nullptr;
  aboutbutton_->removeTargets(ControlEvent::TouchUpInside);
  helpmainbutton_->removeTargets(ControlEvent::TouchUpInside);
}

double HomeView::tilewidth() const {
  return 470 * UIController::instance().homeratio;
}
double HomeView::tileheight() const {
  return 353 * UIController::instance().homeratio;
}
// Distance between the left edges of neighbouring tiles: a tile's width plus a gap of 40u. With
// homeratio and uiratio both 1 it is 510.
double HomeView::step() const {
  const auto& ui = UIController::instance();
  return 470 * ui.homeratio + 40 * ui.uiratio;
}

// Builds the two-coloured intro plate, centred on the page. It takes no touches, and
// launchsequence fades it out before the strip appears.
void HomeView::quillmarkpresents() {
  const auto& ui = UIController::instance();
  const double u = ui.uiratio;
  introtitleview_ = std::make_shared<View>(Rect{0, 0, 300 * u, 50 * u});
  introtitleview_->setCenter({bounds().size.width / 2, bounds().size.height / 2});
  introtitleview_->setAlpha(0.95);
  introtitleview_->setUserInteractionEnabled(false);
  // Reaches 4u past the plate on both sides and 9u below it, so its edge shows around the two
  // halves.
  auto bg = std::make_shared<ImageView>(Rect{-4 * u, 0, 308 * u, 59 * u});
  bg->setImage(Image::named("home_buttonsbg"));
  introtitleview_->addSubview(bg);
  auto left = std::make_shared<View>(Rect{0, 0, 150 * u, 50 * u});
  left->setBackgroundColor(look::nearblack);
  introtitleview_->addSubview(left);
  auto right = std::make_shared<View>(Rect{150 * u, 0, 150 * u, 50 * u});
  right->setBackgroundColor(look::wine);
  introtitleview_->addSubview(right);
  auto makeLabel = [&](double x, const std::string& text) {
    auto l = std::make_shared<Label>(Rect{x, -u, 150 * u, 50 * u});
    l->setText(text);
    l->setBackgroundColor(Color::clear());
    l->setTextColor(look::cream);
    l->setTextAlignment(TextAlignment::Center);
    l->setFont(Font(look::fontMedium, 28 * u));
    introtitleview_->addSubview(l);
  };
  makeLabel(0, "QUILLMARK");
  // On this model the word is fixed text; other models take it from the localized strings.
  makeLabel(150 * u, ui.model == "iPhone 4" ? "PRESENTS" : Strings::localized("Common - Presents"));
  addSubview(introtitleview_);
}

// The content view's subviews are the one record of which tiles exist. They are sorted by index
// because layouttiles adds tiles in whatever order scrolling asks for them. The pointers own
// nothing: one is good just while its tile stays in the strip.
std::vector<HomeSongView*> HomeView::tiles() const {
  std::vector<HomeSongView*> out;
  for (const auto& v : songscontentview_->subviews())
    if (auto* t = dynamic_cast<HomeSongView*>(v.get())) out.push_back(t);
  std::stable_sort(out.begin(), out.end(), [](HomeSongView* a, HomeSongView* b) { return a->index() < b->index(); });
  return out;
}

// Makes the tile for songfiles_[index] without adding it; index must be below the list's size. The
// lock comes from the list of locks, or is off without song services; the tile reads the file's
// own flag later, with its first picture.
std::shared_ptr<HomeSongView> HomeView::maketile(size_t index) const {
  SongServices* songs = AppServices::songs();
  const std::string& name = songfiles_[index];
  return std::make_shared<HomeSongView>(int(index), name,
                                        Rect{leftgap_ + step() * double(index), 0, tilewidth(), tileheight()},
                                        songs && songs->songsislocked(name));
}

// Keeps tiles whose centre lies within two screen widths either side of the visible screen, so a
// long library needs few views. Example with both ratios 1, sw 1024 and leftgap_ 287: centre is
// 522 and s is 510. At offset 5110, first is ceil(2540 / 510) = 5 and last is floor(7660 / 510) =
// 15, given at least 16 songs.
void HomeView::layouttiles() {
  const double ox = songsscrollview_->contentOffset().x;
  const double sw = UIController::instance().screensize.width;
  const double s = step(), centre = leftgap_ + tilewidth() / 2;  // tile i's centre: centre + s * i
  const long count = long(songfiles_.size());
  const long first = std::max(0L, long(std::ceil((ox - 2 * sw - centre) / s)));
  // With no songs count - 1 is -1, so last falls below first, made is empty and the loop at the
  // end does nothing.
  const long last = std::min(count - 1, long(std::floor((ox + 3 * sw - centre) / s)));
  // One flag for each index in the range. A tile already there is kept together with its picture,
  // and the loop below makes just the missing ones.
  std::vector<char> made(size_t(std::max(0L, last - first + 1)), 0);
  // tiles() returns a list of its own, so taking views out of the strip does not disturb this
  // loop.
  for (HomeSongView* t : tiles()) {
    if (t->index() < first || t->index() > last)
      t->removeFromSuperview();
    else
      made[size_t(t->index() - first)] = 1;
  }
  for (long i = first; i <= last; ++i)
    if (!made[size_t(i - first)]) songscontentview_->addSubview(maketile(size_t(i)));
}

void HomeView::initoverlay() {
  overlayimgview_->setAlpha(0.25);
}

// Shows the strip but shuts off touches on it and the bar until launchdone. Meanwhile
// launchfading_ makes touchesEnded keep a click on either.
void HomeView::launchprepare() {
  songsscrollview_->setHidden(false);
  songscontentview_->setHidden(false);
  songsscrollview_->setUserInteractionEnabled(false);
  buttonsview_->setUserInteractionEnabled(false);
  launchfading_ = true;
}

// Runs inside the launch animation, so these are the values the fade ends on.
void HomeView::launchshow() {
  titleimgview_->setAlpha(0.9);
  songsscrollview_->setAlpha(0.95);
  buttonsview_->setAlpha(0.9);
  settingsbutton_->setAlpha(0.25);
}

// The order matters for the kept click: touches must be on again before it is replayed, and
// launchfading_ must be off, or touchesEnded could keep it a second time. The exchange empties
// heldclick_ before the tap, so it goes through once.
void HomeView::launchdone() {
  songsscrollview_->setUserInteractionEnabled(true);
  buttonsview_->setUserInteractionEnabled(true);
  TLOG("the home page takes clicks");
  UIController::instance().launching = false;
  launchfading_ = false;
  starttimer();
  // The click kept during the fade goes through now, where it landed.
  if (heldclick_ && window()) window()->tap(*std::exchange(heldclick_, std::nullopt), kHeldClickTouch);
}

void HomeView::touchesEnded(const TouchSet& touches, const Event& event) {
  // The strip and the bar show from the start of the fade but take touches
  // only at its end; on a busy start the fade can last a while, and a click
  // on a tile the user already sees must not be lost.
  if (launchfading_ && touches.size() == 1) {
    // Taken in window coordinates, the form launchdone hands back to the window's tap; the null
    // view in the conversion stands for the window. A later click on the strip or bar replaces the
    // one kept, while a click elsewhere leaves it.
    const Point p = touches.front()->windowLocation;
    auto inside = [p](const View& v) { return !v.isHidden() && v.pointInside(v.convertPointFrom(p, nullptr)); };
    if (inside(*songsscrollview_) || inside(*buttonsview_)) heldclick_ = p;
    return;
  }
  View::touchesEnded(touches, event);
}

// Fills the strip and scrolls it to the newest song while it is still transparent, then chains two
// animations: the intro fades out, and its completion starts the fade-in that ends in launchdone.
// The completions hold the page weakly, so a page that has gone by then ends the chain.
void HomeView::launchsequence() {
  initoverlay();
  updatesongs();
  updatescrolloffset(false);
  auto intro = introtitleview_;
  std::weak_ptr<View> weak = weak_from_this();
  Animator::shared().animate(
      AnimationOptions::easeOut(0.3, "intro", 1.0), [intro] { intro->setAlpha(0); },
      [weak](bool) {
        auto self = std::static_pointer_cast<HomeView>(weak.lock());
        if (!self) return;
        self->launchprepare();
        // Asks for the pictures before the fade-in starts, so that decoding is under way as the
        // tiles appear.
        self->updatescreenshots();
        Animator::shared().animate(
            AnimationOptions::easeOut(0.4, "launch"),
            [self] {
              self->stageview_->setAlpha(0.4);
              self->launchshow();
            },
            [weak](bool) {
              if (auto s = std::static_pointer_cast<HomeView>(weak.lock())) s->launchdone();
            });
      });
}

// Ten times a second, loads and drops pictures to follow the scrolling, and looks for songs
// without a screenshot. The old timer is cancelled first, so repeated calls leave one running.
void HomeView::starttimer() {
  stoptimer();
  timer_ = RunLoop::main().scheduleTimer(0.1, true, [this] {
    updatescreenshots();
    makemissingscreenshot();
  });
}

// Walks the list from its end, where the newest names are after a rebuild. missingchecked_ counts
// the songs already looked at: with 3 songs, 0 gives index 2, then 1, then 0. When the service
// answers true the tick ends there, and the next tick goes on with the following song. Once the
// count reaches the list's size there is nothing to do until updatesongs resets it.
void HomeView::makemissingscreenshot() {
  SongServices* songs = AppServices::songs();
  // A look costs two file checks; a library of 1,000 songs is looked through in 2 s.
  constexpr size_t kLooksPerTick = 50;
  for (size_t looks = 0; songs && looks < kLooksPerTick && missingchecked_ < songfiles_.size(); ++looks)
    if (songs->song_screenshotifmissing(songfiles_[songfiles_.size() - 1 - missingchecked_++])) return;
}

// 0 stands for no timer, so a second call does nothing.
void HomeView::stoptimer() {
  if (timer_) RunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}

void HomeView::show() {
  songsscrollview_->setHidden(false);
  songscontentview_->setHidden(false);
  starttimer();
  // Loads the pictures now instead of waiting for the first tick.
  updatescreenshots();
}

// Stops the timer with the strip, so loading and dropping pauses; pictures already loaded stay in
// memory until the page is shown again.
void HomeView::hide() {
  songsscrollview_->setHidden(true);
  songscontentview_->setHidden(true);
  stoptimer();
}

// Sets the content size for n tiles; leftgap_ must be set before. With both ratios 1, sw 1024 and
// n 3, w is 287 + 1530 + 277 - 40 = 2054. In a strip as wide as the screen that leaves a largest
// offset of 1030, exactly where updatescrolloffset puts the last tile in the middle.
void HomeView::resizecontent(size_t n) {
  const auto& ui = UIController::instance();
  const double hr = ui.homeratio, u = ui.uiratio, sw = ui.screensize.width;
  const double w = leftgap_ + step() * double(n) + (sw - 470 * hr) / 2 - 40 * u;
  songscontentview_->setFrame({0, 0, w, 353 * hr + 27 * hr});
  songsscrollview_->setContentSize({w, 353 * hr + 27 * hr});
}

// Lists the song folder by name. Song names are date stamps, so this order runs from the oldest to
// the newest.
std::vector<std::string> HomeView::listsongfiles() {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code forms do not throw: a folder that cannot be opened gives an empty list, and an
  // error on the way ends the listing with the names found so far.
  for (std::filesystem::directory_iterator it(AppPaths::documents() + "/.data/tarvo", ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Hidden names are temporaries of writes in progress (or left by a crash), not songs.
    if (name != kSkippedEntry && !name.empty() && name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the names alone: tile indexes and the content width are left as they are, where
// updatesongs renews them too.
void HomeView::getsongfileslist() {
  songfiles_ = listsongfiles();
}

// Scrolls, without animation, to put the song's tile 100 points from the strip's left edge, and
// returns that tile. The result is null when the name is not listed or the strip holds no tile for
// it.
HomeSongView* HomeView::showtile(const std::string& filename) {
  const auto at = std::find(songfiles_.begin(), songfiles_.end(), filename);
  if (at == songfiles_.end()) return nullptr;
  const int index = int(at - songfiles_.begin());
  songsscrollview_->setContentOffset({leftgap_ + step() * index - 100, 0}, false);
  for (HomeSongView* t : tiles())
    if (t->index() == index) return t;
  return nullptr;
}

// Rebuilds the strip from the folder. The old tiles go first, since layouttiles keeps a tile by
// its index alone and would otherwise leave one showing a song that now has another place. The
// scroll offset is not touched.
void HomeView::updatesongs() {
  for (HomeSongView* t : tiles()) t->removeFromSuperview();
  songfiles_ = listsongfiles();
  missingchecked_ = 0;
  const auto& ui = UIController::instance();
  const double hr = ui.homeratio, sw = ui.screensize.width;
  // 10hr more than the margin that centres a tile; the resting offsets start at 10hr to make up
  // for it. It is set before resizecontent and layouttiles because both use it.
  leftgap_ = (sw - 470 * hr + 20 * hr) / 2;
  resizecontent(songfiles_.size());
  layouttiles();
}

// Appends without sorting, so existing tiles keep their index and place. The second argument is
// ignored.
void HomeView::addsong(const std::string& filename, bool) {
  songfiles_.push_back(filename);
  // The full row height, as the rebuild gives it, so the tiles' shadows stay inside the strip.
  resizecontent(songfiles_.size());
  layouttiles();
}

// Scrolls to the last song. The terms reduce to x = step * (n - 1) + 10hr, one of the stops set in
// the constructor. With both ratios 1, sw 1024 and 3 songs, x is 1030; the last tile starts at
// 1307, so it shows 277 from the left, which is (1024 - 470) / 2, the middle.
void HomeView::updatescrolloffset(bool animated) {
  const auto& ui = UIController::instance();
  const double hr = ui.homeratio, u = ui.uiratio, sw = ui.screensize.width;
  const double W = songscontentview_->frame().size.width;
  double x = W - (470 * hr + 40 * u + leftgap_ + (sw - 470 * hr - 20 * hr) / 2) + 40 * u;
  // The same shift as in the constructor's setStops; the two must agree, or the row would rest
  // between stops.
  if (ui.isiPhoneX()) x -= 62.5;
  songsscrollview_->setContentOffset({x, 0}, animated);
}

// Holds pictures for tiles within one screen width of the visible screen, a narrower range than
// layouttiles keeps, so tiles exist before they need a picture. In the example there, offset 5110
// gives tiles 5 to 15, of which 7 to 13 hold one. Cheap to repeat on a timer: loadimg and
// unloadimg return at once when nothing changes.
void HomeView::updatescreenshots() {
  layouttiles();
  const double ox = songsscrollview_->contentOffset().x;
  const double sw = UIController::instance().screensize.width;
  for (HomeSongView* t : tiles()) {
    const double cx = t->center().x;
    if (ox - sw < cx && cx < ox + 2 * sw)
      t->loadimg();
    else
      t->unloadimg();
  }
}

// Fades the strip and the bar, and the logo if asked. The block holds the views and not the page,
// so it can finish after the page has gone.
void HomeView::fade(const char* name, double duration, double alpha, bool logo) {
  auto logoview = titleimgview_;
  auto strip = songsscrollview_;
  auto bar = buttonsview_;
  Animator::shared().animate(AnimationOptions::easeOut(duration, name), [=] {
    if (logo) logoview->setAlpha(alpha);
    strip->setAlpha(alpha);
    bar->setAlpha(alpha);
  });
}

void HomeView::newsong() {
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
}

// Only a help popup brings the faded controls back (HOME_SHOWUI): without one
// the button does nothing.
void HomeView::help() {
  if (!AppServices::helpavailable()) return;
  fade("helpmain", 0.3, 0, true);
  NotificationCenter::defaultCenter().post(AppNotifications::kHelpShow);
}

// The options popup posts HOME_SHOWUI when it closes, and show_UI then brings the controls back.
void HomeView::settings() {
  fade("helpmain", 0.3, 0, true);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeoptionsShow);
}

void HomeView::about() {
  // The launch turns touches off for the strip and the bar but not for this button, so the check
  // here keeps it from fading the controls while they are still fading in.
  if (UIController::instance().launching) return;
  fade("helpmain", 0.3, 0, false);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeaboutShow);
}

// Goes to full opacity, slightly above the 0.9 and 0.95 of the launch.
void HomeView::show_UI() {
  fade("helpmain", 0.2, 1, true);
}

void HomeView::help_close() {
  auto b = helpmainbutton_;
  Animator::shared().animate(AnimationOptions::easeOut(0.3, "helpmain"), [b] { b->setAlpha(0); });
  // The picture is dropped after the 0.3 s fade; dropped at once, it would vanish instead of
  // fading. Both blocks hold the button, not the page.
  RunLoop::main().performAfterDelay(0.3, [b] { b->setImage(nullptr); });
}

void HomeView::duplicatesong(const std::string& filename) {
  // The row stays where the user was; a copy out of view is said to be at the end.
  addsong(filename, true);
  // Centre of the copy's tile, in the same content coordinates as the offset. With both ratios 1,
  // sw 1024 and 4 songs it is 2052: a strip 1024 wide at offset 520 ends at 1544, so the alert
  // shows.
  const double centre = leftgap_ + tilewidth() / 2 + step() * double(songfiles_.size() - 1);
  const double left = songsscrollview_->contentOffset().x;
  if (centre < left || centre > left + songsscrollview_->bounds().size.width)
    AppAlert::show("", Strings::localized("Home - Duplicate at end"));
}

// Called when the song's file is already gone: takes the name and its tile out, then closes the
// gap.
void HomeView::deletesong(const std::string& filename) {
  const auto at = std::find(songfiles_.begin(), songfiles_.end(), filename);
  if (at == songfiles_.end()) return;  // not one of ours: nothing changes
  const int removed = int(at - songfiles_.begin());
  songfiles_.erase(at);
  for (HomeSongView* t : tiles())
    if (t->index() == removed) t->removeFromSuperview();
  const double s = step();
  // Shared pointers, so the tiles to be moved stay alive for the animation even if the strip drops
  // them meanwhile.
  std::vector<std::shared_ptr<View>> later;
  for (const auto& v : songscontentview_->subviews()) {
    auto* t = dynamic_cast<HomeSongView*>(v.get());
    if (t && t->index() > removed) later.push_back(v);
  }
  // Index and centre change together, which keeps tile i at leftgap_ + step() * i. After tile 2 is
  // deleted, tile 3 becomes 2 and moves one step left.
  Animator::shared().animate(AnimationOptions::easeOut(0.3, "homedeletesong", 0.1), [later, s] {
    for (const auto& v : later) {
      auto* t = static_cast<HomeSongView*>(v.get());
      t->setIndex(t->index() - 1);
      t->setCenter({t->center().x - s, t->center().y});
    }
  });
  // Comes before the offset check below, which needs the largest offset of the shortened row.
  resizecontent(songfiles_.size());
  // The row, shorter by a tile, comes to rest on a tile: past its new end
  // (the last song deleted) it slides back onto the new last one.
  ScrollView& row = *songsscrollview_;
  if (row.contentOffset().x > row.maxContentOffset().x)
    row.setContentOffset({row.nearestStop(row.contentOffset().x), row.contentOffset().y}, true);
  // The row is one tile shorter, so a song further along may now fall within the kept range and
  // need a tile.
  layouttiles();
}

// Song tile. The menu's file operations check each step: a failed delete,
// duplicate or lock change shows an alert and leaves the songs as they were
// (a partial copy is removed). A duplicate made in the same second as an
// existing song gets a "_2", "_3", ... suffix so it never overwrites it.
#include "app/home/HomeSongView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/AppNotifications.h"
#include "app/services/SongServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NewestFirstQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/song/MSongManager.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {
bool exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}
// Removes a file; a file that is already gone counts as removed.
bool removeFile(const std::string& p) {
  std::error_code ec;
  fs::remove(p, ec);
  return !ec && !exists(p);
}
}  // namespace

HomeSongView::HomeSongView(int index, const std::string& filename, const Rect& frame, bool locked)
    : View(frame), index_(index), filename_(filename), locked_(locked) {
  const auto& ui = UIController::instance();
  const double u = ui.uiratio, hr = ui.homeratio;
  const double w = frame.size.width, h = frame.size.height;
  auto shadow = std::make_shared<ImageView>(Rect{0, h - 5 * hr, 462 * hr, 44 * hr});
  shadow->setImage(Image::named("home_songshadow"));
  shadow->setAlpha(0.7);
  addSubview(shadow);
  imgview_ = std::make_shared<ImageView>(Rect{0, 0, w, h});
  imgview_->setBackgroundColor(Color::black().withAlpha(0.3));
  addSubview(imgview_);
  switchimgview_ = std::make_shared<ImageView>(Rect{0, 0, w, h});
  switchimgview_->setAlpha(0);
  addSubview(switchimgview_);

  loadbutton_ = std::make_shared<Button>(Rect{0, 0, w, h});
  loadbutton_->addTarget(ControlEvent::TouchDown, [this](Control&) { touchdown(); });
  loadbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { touchupinside(); });
  addSubview(loadbutton_);
  plusbutton_ = std::make_shared<Button>(Rect{w - 50 * u, 0, 50 * u, 50 * u});
  plusbutton_->setImage(Image::named("home_plus"));
  plusbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { plus(); });
  plusbutton_->setAlpha(0.5);
  addSubview(plusbutton_);
  lockbutton_ = std::make_shared<Button>(Rect{w - 50 * u, 0, 50 * u, 50 * u});
  lockbutton_->setImage(Image::named("home_lock"));
  lockbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { plus(); });
  lockbutton_->setAlpha(locked_ ? lockalpha_ : 0);  // invisible: touches reach the plus button
  addSubview(lockbutton_);
  // The tile draws within its frame and the shadow under it: off screen, the renderer passes it by.
  const double bottom = std::max(h, shadow->frame().maxY());
  layer().setDrawingExtent(Rect{0, 0, std::max(w, shadow->frame().maxX()), bottom}.insetBy(-2, -2));

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(StageNotifications::kScreenshotCreated,
                                      [this](const Notification& n) { imgupdate(n.object.asString()); }));
  observers_.push_back(nc.addObserver(AppNotifications::kUnlockUpdate,
                                      [this](const Notification& n) { unlockupdate(n.object.asString()); }));
  observers_.push_back(nc.addObserver(AppNotifications::kLockUpdate,
                                      [this](const Notification& n) { lockupdate(n.object.asString()); }));
}

HomeSongView::~HomeSongView() {
  ++*imgrequest_;  // a decode still on its way is not wanted any more
  observers_.clear();
  for (auto* b : {loadbutton_.get(), plusbutton_.get(), lockbutton_.get()}) {
    b->removeTargets(ControlEvent::TouchDown);
    b->removeTargets(ControlEvent::TouchUpInside);
  }
}

std::string HomeSongView::screenshotSuffix() {
  return Screen::scale() == 2 ? "@2x" : "";
}

std::string HomeSongView::screenshotPath(const std::string& filename, const std::string& suffix) {
  return AppPaths::documents() + "/.data/screenshot/" + filename + suffix + ".jpg";
}

std::pair<std::string, double> HomeSongView::screenshotFile(const std::string& filename) {
  const std::string plain = screenshotPath(filename, ""), hi = screenshotPath(filename, "@2x");
  const bool hiFirst = Screen::scale() != 1;
  for (int i = 0; i < 2; ++i) {
    const bool h = (i == 0) == hiFirst;
    if (exists(h ? hi : plain)) return {h ? hi : plain, h ? 2 : 1};
  }
  return {"", 1};
}

ImageRef HomeSongView::placeholderImage() {
  return Image::named(UIController::instance().plateform == 1 ? "screenshot_empty_iphone"
                                                              : "screenshot_empty");
}

void HomeSongView::touchdown() {
  doload_ = true;
}

void HomeSongView::touchupinside() {
  if (doload_) NotificationCenter::defaultCenter().post(AppNotifications::kSongLoadUpdate, filename_);
}

void HomeSongView::plus() {
  if (!UIController::instance().diskspaceneeded(50.0f)) longtap();
}

void HomeSongView::showalert(std::vector<std::string> others, const std::string& title,
                             const std::string& cancel, int destructive) {
  std::weak_ptr<View> weak = weak_from_this();
  auto alert = std::make_shared<AlertView>(title, "", cancel, others, [weak](AlertView&, int index) {
    // The tile may have been removed while the alert was up: then the answer is dropped.
    if (auto self = std::static_pointer_cast<HomeSongView>(weak.lock()))
      self->alertView_clickedButtonAtIndex(index);
  });
  alert->setDestructiveButtonIndex(destructive);
  alert->show();
}

void HomeSongView::failurealert(const std::string& key) {
  auto alert = std::make_shared<AlertView>(Strings::localized("Common - Error"), key,
                                           Strings::localized("Common - Ok"), std::vector<std::string>{});
  alert->show();
}

void HomeSongView::longtap() {
  doload_ = false;
  deleteconfirm_ = false;
  // A file nobody may write keeps the lock it has: only a copy of it can change.
  if (SongServices* songs = AppServices::songs())
    showwriteprotected(MSongManager::writeprotectedfile(songs->getFilePath(filename_)));
  menu_.clear();
  if (!writeprotected_) menu_.push_back(MenuAction::LockOrUnlock);
  menu_.push_back(MenuAction::Duplicate);
  menu_.push_back(MenuAction::Delete);
  std::vector<std::string> titles;
  for (MenuAction a : menu_)
    titles.push_back(Strings::localized(a == MenuAction::Duplicate ? "Common - Duplicate"
                                        : a == MenuAction::Delete  ? "Common - Delete"
                                        : locked_                  ? "Common - Unlock"
                                                                   : "Common - Lock"));
  showalert(titles, "", Strings::localized("Common - Cancel"));
}

void HomeSongView::alertView_clickedButtonAtIndex(int index) {
  if (deleteconfirm_) {
    deleteconfirm_ = false;
    if (index != 0) deletesong();
    return;
  }
  if (index < 1 || index > int(menu_.size())) return;
  switch (menu_[size_t(index - 1)]) {
    case MenuAction::Delete:
      deleteconfirm_ = true;
      showalert({Strings::localized("Common - Yes")}, Strings::localized("Common - Delete confirm"),
                Strings::localized("Common - No"), 1);
      break;
    case MenuAction::Duplicate: duplicatesong(); break;
    case MenuAction::LockOrUnlock: togglelock(); break;
  }
}

void HomeSongView::deletesong() {
  SongServices* songs = AppServices::songs();
  if (!songs) return;
  const std::string path = songs->getFilePath(filename_);
  if (!removeFile(path)) {
    TNOTICE("Could not delete the song %s", path.c_str());
    failurealert(Strings::localized("Home - Delete failed"));
    return;
  }
  // Both screenshots: one may be left from a screen of the other scale.
  for (const char* suffix : {"", "@2x"}) {
    const std::string shot = screenshotPath(filename_, suffix);
    if (!removeFile(shot)) TNOTICE("Could not delete the picture %s", shot.c_str());
  }
  songs->songslockedremove(filename_);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeDeletesong, filename_);
}

namespace {
// "yyyyMMddHHmmss" one second later; any other name gets "_2" appended.
std::string nextSecondStamp(const std::string& stamp) {
  std::tm t{};
  if (stamp.size() == 14 && std::all_of(stamp.begin(), stamp.end(), ::isdigit) &&
      strptime(stamp.c_str(), "%Y%m%d%H%M%S", &t)) {
    t.tm_isdst = -1;
    std::time_t next = std::mktime(&t) + 1;
    std::tm local{};
    char buf[32];
    if (localtime_r(&next, &local) && std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &local) == 14) return buf;
  }
  return stamp + "_2";
}
}  // namespace

void HomeSongView::duplicatesong() {
  SongServices* songs = AppServices::songs();
  if (!songs) return;
  // Song names are date stamps: a name already taken moves on to the next free second.
  std::string name = songs->getInstantDateFileName();
  // Both pictures go along: a song's picture may be of either scale.
  const char* const suffixes[] = {"", "@2x"};
  auto taken = [&](const std::string& n) {
    return exists(songs->getFilePath(n)) || exists(screenshotPath(n, "")) || exists(screenshotPath(n, "@2x"));
  };
  for (int tries = 0; tries < 100000 && taken(name); ++tries) name = nextSecondStamp(name);
  const std::string from = songs->getFilePath(filename_), to = songs->getFilePath(name);
  // The copy holds what opens of the song, unlocked: not the file's bytes,
  // which may hold parts that do not open.
  bool ok = songs->song_duplicate(from, to);
  for (const char* suffix : suffixes) {
    const std::string shotFrom = screenshotPath(filename_, suffix);
    if (ok && exists(shotFrom)) {
      std::error_code ec;
      fs::copy_file(shotFrom, screenshotPath(name, suffix), ec);
      ok = !ec;
    }
  }
  if (!ok) {
    TNOTICE("Could not duplicate the song %s", from.c_str());
    removeFile(to);
    for (const char* suffix : suffixes) removeFile(screenshotPath(name, suffix));
    failurealert(Strings::localized("Home - Duplicate failed"));
    return;
  }
  songs->songslockedupdate(name, false);
  // Posted without the tile, which the home page may rebuild meanwhile.
  RunLoop::main().performAfterDelay(
      0.1, [name] { NotificationCenter::defaultCenter().post(AppNotifications::kHomeDuplicatesong, name); });
}

void HomeSongView::homenotification(const std::string& newfilename) {
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeDuplicatesong, newfilename);
}

void HomeSongView::togglelock() {
  SongServices* songs = AppServices::songs();
  if (!songs) return;
  const bool now = !locked_;
  if (!songs->song_setlocked(songs->getFilePath(filename_), now)) {
    TNOTICE("Could not lock or unlock the song %s", filename_.c_str());
    failurealert(Strings::localized("Home - Lock failed"));
    return;
  }
  locked_ = now;
  ++lockrequest_;
  auto button = lockbutton_;
  const double target = islocked() ? lockalpha_ : 0;
  Animator::shared().animate(0.5, [button, target] { button->setAlpha(target); });
  songs->songslockedupdate(filename_, locked_);
}

Size HomeSongView::shownPixels() const {
  const Rect shown = imgview_->convertRectTo(imgview_->bounds(), nullptr);
  return {std::ceil(shown.size.width * Screen::scale()), std::ceil(shown.size.height * Screen::scale())};
}

void HomeSongView::loadimg() {
  // Decoded for the screen's scale: the window moved to a screen of another
  // scale (or resized) shows it anew.
  if (imgloaded_ && loadedscale_ == Screen::scale()) return;
  imgloaded_ = true;
  loadedscale_ = Screen::scale();
  requestimg(false);
}

void HomeSongView::unloadimg() {
  if (!imgloaded_) return;
  imgloaded_ = false;
  ++*imgrequest_;  // a decode still on its way is not wanted any more
  imgview_->setImage(nullptr);
  imgview_->setBackgroundColor(Color::black().withAlpha(0.3));
}

void HomeSongView::imgupdate(const std::string& filename) {
  // A tile that holds no picture reads the new one when it next loads.
  if (filename != filename_ || !imgloaded_) return;
  requestimg(true);
}

void HomeSongView::requestimg(bool crossfade) {
  const uint64_t request = ++*imgrequest_, lockrequest = lockrequest_;
  SongServices* songs = AppServices::songs();
  // The file's flag once for the tile: its lock changes here afterwards.
  const std::string song = songs && !lockread_ ? songs->getFilePath(filename_) : std::string();
  lockread_ = true;
  std::weak_ptr<View> weak = weak_from_this();
  NewestFirstQueue::pictures().async([weak, latest = imgrequest_, request, lockrequest,
                                      file = screenshotFile(filename_), fit = shownPixels(), song,
                                      crossfade](std::stop_token quit) {
    const Image::StillWanted wanted = [&] { return !quit.stop_requested() && *latest == request; };
    ImageRef img =
        file.first.empty() || !wanted() ? nullptr : Image::fromFile(file.first, file.second, fit, wanted);
    // Read even for a picture out of date: the tile's later requests do not read it.
    const std::optional<bool> locked = song.empty() ? std::nullopt : MSongManager::storedlocked(song);
    const bool writeprotected = !song.empty() && MSongManager::writeprotectedfile(song);
    RunLoop::main().performOnMain(
        [weak, latest, request, lockrequest, img = std::move(img), locked, writeprotected, crossfade] {
          auto self = std::static_pointer_cast<HomeSongView>(weak.lock());
          if (!self) return;
          if (writeprotected) self->showwriteprotected(true);
          if (locked && self->lockrequest_ == lockrequest) self->showlock(*locked);
          if (*latest == request) self->showimg(img ? img : placeholderImage(), crossfade);
        });
  });
}

void HomeSongView::showlock(bool locked) {
  // A song opens locked when its file or the list says so: a file locked
  // where the list says nothing (a locked demo copied in) is added to the list.
  if (!locked || locked_) return;
  locked_ = true;
  lockbutton_->setAlpha(lockalpha_);
  if (SongServices* songs = AppServices::songs()) songs->songslockedupdate(filename_, true);
}

void HomeSongView::showwriteprotected(bool writeprotected) {
  // The song opens locked while its file may not be written, whatever the
  // list says: the padlock shows it, and the list is left as it is.
  if (writeprotected == writeprotected_) return;
  writeprotected_ = writeprotected;
  lockbutton_->setAlpha(islocked() ? lockalpha_ : 0);
}

void HomeSongView::showimg(ImageRef img, bool crossfade) {
  if (crossfade) {
    switchimgview_->setImage(imgview_->image());
    switchimgview_->setAlpha(1);
    auto sw = switchimgview_;
    Animator::shared().animate(1.0, [sw] { sw->setAlpha(0); });
  }
  imgview_->setImage(std::move(img));
  imgview_->setBackgroundColor(Color::clear());
}

void HomeSongView::lockupdate(const std::string& filename) {
  if (filename != filename_) return;
  lockbutton_->setAlpha(lockalpha_);
  locked_ = true;
  ++lockrequest_;
}

void HomeSongView::unlockupdate(const std::string& filename) {
  if (filename != filename_) return;
  locked_ = false;
  lockbutton_->setAlpha(islocked() ? lockalpha_ : 0);
  ++lockrequest_;
}

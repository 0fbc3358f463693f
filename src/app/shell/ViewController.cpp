// Root view controller. The root view (full window) holds, back to front: the
// "home_bg" picture, `mainview` with the home page, `stageview` (the stage
// page's stage, transparent while home shows), the stage tools' mount, the
// home popups, the mount of the popup dimming layer, the inter-app host icon,
// then the mounts of the stage popups, the tutorial overlay, help and alerts.
// The mounts let touches through where they hold nothing; touches that no
// control takes bubble up to the root view, which hands them here.
#include "app/shell/ViewController.h"

#include <cmath>

#include "app/AppNotifications.h"
#include "app/AppSettingsKeys.h"
#include "app/controls/PopupBgView.h"
#include "app/home/HomeAboutView.h"
#include "app/home/HomeOptionsView.h"
#include "app/home/HomeView.h"
#include "app/services/InterAppHostServices.h"
#include "app/services/ShellSongServices.h"
#include "app/services/TutorialManagerServices.h"
#include "app/shell/AppAlert.h"
#include "app/shell/BackupExclusion.h"
#include "app/shell/DemoSongsInstaller.h"
#include "app/shell/IncompleteSongAlert.h"
#include "app/shell/KeyCommands.h"
#include "app/shell/MountView.h"
#include "app/shell/ShapeImageCacheLoader.h"
#include "app/shell/ShapeImagePresizer.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/SongSaveFailureAlert.h"
#include "app/shell/StageHostView.h"
#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MemoryPolicy.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Strings.h"
#include "platform/ui/URLOpener.h"
#include "platform/ui/Window.h"
#include "platform/foundation/RunLoop.h"
#include "stage/StageNotifications.h"
#include "stage/touch/MTouches.h"
#include "stage/world/MStage.h"

using namespace tarvo;

namespace {

// The root view: touches that reach it go to the controller.
class RootView : public View {
 public:
  RootView(const Rect& frame, ViewController& c) : View(frame), controller_(c) {
    setMultipleTouchEnabled(true);
  }
  void touchesBegan(const TouchSet& t, const Event&) override { controller_.touchesBegan(t); }
  void touchesMoved(const TouchSet& t, const Event&) override { controller_.touchesMoved(t); }
  void touchesEnded(const TouchSet& t, const Event&) override { controller_.touchesEnded(t); }
  void touchesCancelled(const TouchSet& t, const Event&) override { controller_.touchesCancelled(t); }
  // Claims the button only when the controller has started a pan on the stage; null leaves the
  // press to others.
  View* otherMouseDown(MouseButton b, Point p) override {
    return controller_.otherMouseDown(b, p) ? this : nullptr;
  }
  void otherMouseDragged(Point p) override { controller_.otherMouseDragged(p); }
  void otherMouseUp(Point p) override { controller_.otherMouseUp(p); }
  // Only the vertical movement is passed on; a purely horizontal scroll reaches the controller as
  // 0 and is declined there.
  bool scrollWheel(Point p, double, double dy) override { return controller_.scrollWheel(p, dy); }
  bool magnify(Point p, double factor) override { return controller_.magnify(p, factor); }

 private:
  ViewController& controller_;
};

void post(const std::string& name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}

}  // namespace

ViewController::ViewController(Window& window, Services services) : window_(window), services_(services) {}

// The observers go first, since their handlers capture this controller and the teardown below may
// still cause notifications. Each stage is then paused and prepared for release before it is
// dropped. The stage page's stage is owned by UIController, so it would outlive the controller if
// it were not released here.
ViewController::~ViewController() {
  observers_.clear();
  savefailurealert_.reset();
  incompletealert_.reset();
  if (services_.accelerometer) services_.accelerometer->clearDelegate();
  if (homestage_) releasehomestage();
  auto& ui = UIController::instance();
  if (ui.stage) {
    ui.stage->pause();
    ui.stage->releaseprepare();
    releasestage();
  }
  // Only its own registration is withdrawn: another controller may have taken the place in the
  // meantime.
  if (ui.controller == this) ui.controller = nullptr;
  if (view_) view_->removeFromSuperview();
}

std::string ViewController::formatimgname(int n) {
  return DemoSongsInstaller::formatimgname(n);
}

bool ViewController::addSkipBackupAttributeToItemAtURL(const std::string& path) {
  return BackupExclusion::addSkipBackupAttributeToItemAtURL(path);
}

// Builds the view tree, then the home page and its stage. Subviews are added back to front, so the
// order of the addSubview and addmount calls is the stacking order, and moving one changes what
// covers what. The observers are registered near the end, when all views their handlers use exist.
void ViewController::viewDidLoad() {
  auto& ui = UIController::instance();
  // UIStateAdapter::rootToStageView finds the stage view through this pointer.
  ui.controller = this;
  ui.currentpage = 0;
  const Size ws = window_.size();
  view_ = std::make_shared<RootView>(Rect{0, 0, ws.width, ws.height}, *this);
  view_->setBackgroundColor(Color::black());
  window_.rootView().addSubview(view_);
  defaultimgview_ = std::make_shared<ImageView>(Rect{0, 0, ws.width, ws.height});
  defaultimgview_->setUserInteractionEnabled(false);
  view_->addSubview(defaultimgview_);
  mainview_ = std::make_shared<View>(Rect{0, 0, ws.width, ws.height});
  view_->addSubview(mainview_);
  homeview_ = std::make_shared<HomeView>();
  mainview_->addSubview(homeview_);
  // The stage view keeps stage coordinates of 1024 x 768 whatever the window; layoutviews scales
  // it to the device.
  stageview_ = std::make_shared<View>(Rect{0, 0, 1024, 768});
  stageview_->setClipsToBounds(true);
  view_->addSubview(stageview_);
  mounts_[size_t(RootMount::Stage)] = stageview_;
  // Adds a full-window layer on top of everything added so far and records it under its RootMount
  // value, by which it is found again.
  auto addmount = [&](RootMount m) {
    auto v = std::make_shared<MountView>(Rect{0, 0, ws.width, ws.height});
    mounts_[size_t(m)] = v;
    view_->addSubview(v);
  };
  addmount(RootMount::StageTools);
  const auto homeoptions = std::make_shared<HomeOptionsView>();
  const auto homeabout = std::make_shared<HomeAboutView>();
  view_->addSubview(homeoptions);
  view_->addSubview(homeabout);
  // Escape over them: their close buttons.
  KeyCommands::setPopupClose(POPUP_HOME_OPTIONS, [weak = std::weak_ptr<HomeOptionsView>(homeoptions)] {
    // The registered closure outlives this method, so it holds the panel weakly: it neither keeps
    // the panel alive nor calls one that is gone.
    if (auto v = weak.lock()) v->hide();
  });
  KeyCommands::setPopupClose(POPUP_ABOUT, [weak = std::weak_ptr<HomeAboutView>(homeabout)] {
    if (auto v = weak.lock()) v->hide();
  });
  addmount(RootMount::Dim);
  popupbgview_ = std::make_shared<PopupBgView>();
  mounts_[size_t(RootMount::Dim)]->addSubview(popupbgview_);
  // The icon is 41 wide and starts 61 from the right edge, which leaves a margin of 20: in a
  // window 1024 wide it covers 963 to 1004.
  IAAView_ = std::make_shared<View>(Rect{ws.width - 61, 10, 41, 41});
  hostIconView_ = std::make_shared<ImageView>(Rect{0, 0, 41, 41});
  hostIconView_->setContentMode(ContentMode::Center);
  hostIconView_->setUserInteractionEnabled(false);
  IAAView_->addSubview(hostIconView_);
  auto hostbutton = std::make_shared<Button>(Rect{0, 0, 41, 41});
  // The button always lies over the icon. The picture's interaction flag serves as the "host
  // connected" state, which updateIAAHostIcon sets, and a tap without a host is ignored.
  hostbutton->addTarget(ControlEvent::TouchUpInside, [this](Control&) {
    if (hostIconView_->isUserInteractionEnabled()) hostIconSelected();
  });
  IAAView_->addSubview(hostbutton);
  view_->addSubview(IAAView_);
  for (RootMount m : {RootMount::StagePopups, RootMount::TutorialOverlay, RootMount::Help, RootMount::Alerts})
    addmount(m);

  // 2. Working folders.
  DemoSongsInstaller::createfolders();
  // 3. The picture behind everything.
  defaultimgview_->setImage(Image::named("home_bg.jpg"));
  // 4. Layout by device class.
  layoutviews();
  // 5.
  homeview_->initoverlay();
  // 6, 7. Rate counter and the demo songs at first launch.
  DemoSongsInstaller::firstlaunchcheck(ui.lightrender(),
                                       [] { BackgroundModeSetting::setAudioBackgroundOff(); });
  // 8. Tilt off.
  if (services_.accelerometer) services_.accelerometer->clearDelegate();
  // Read before inithomestage installs the tilt handler, because accelerometer_didAccelerate takes
  // its sign from this member.
  currentorientation_ = ShellSettings::orientation();
  if (services_.accelerometer) services_.accelerometer->setOrientationSign(currentorientation_ == 3 ? -1 : 1);
  // 10. Shape image cache: filled once the intro has shown (launchfade), so
  // that its decoding does not hold up the first frame; until then a picture
  // is decoded when first drawn.
  // 11. Song tiles.
  homeview_->updatesongs();
  homeview_->updatescrolloffset(false);
  // 12. Home stage.
  inithomestage();
  // 13. Launch fade.
  launchfade();
  // 14. Observers.
  registerobservers();
  // 15. Host icon hidden.
  IAAView_->setHidden(true);
  IAAView_->setAlpha(1);
}

// Three layouts: the 812-point phone, other phones, and the tablet. The frames are set first; the
// common part at the end then centres and scales the stage view for all of them.
void ViewController::layoutviews() {
  auto& ui = UIController::instance();
  if (ui.plateform == 1 && ui.isiPhoneX()) {
    // 1.171875 is 375 / 320, so a root content height of 320 points fills 375.
    view_->setTransform(AffineTransform::scale(1.171875, 1.171875));
    // On the phone this is 568 + 125 = 693 points, which the scale of the root view turns into
    // about 812, the full width.
    mainview_->setFrame({0, 0, ui.screensize.width + 125, 320});
    // Roughly the inverse of the root view's scale (1 / 1.171875 is about 0.853), so the
    // background picture is not enlarged along with the rest.
    defaultimgview_->setTransform(AffineTransform::scale(0.85, 0.85));
    // Dividing by stageratio allows for the transform below: 812 / 0.5546875 is about 1464 stage
    // units, which are scaled back to 812.
    stageview_->setFrame({0, 0, 812 / ui.stageratio, 768});
    stageview_->setClipsToBounds(false);
  } else if (ui.plateform == 1) {
    mainview_->setCenter({ui.realscreensize.width / 2, 160});
    defaultimgview_->setTransform(AffineTransform::scale(ui.stageratio, ui.stageratio));
  } else {
    stageview_->setFrame({0, 0, 1024, 768});
  }
  stageview_->setCenter({ui.screensize.width / 2, ui.screensize.height / 2});
  // At the phone's ratio a 1024 x 768 stage view covers 568 x 426, so it is higher than the 320
  // points of the screen; on the tablet the ratio is 1.
  stageview_->setTransform(AffineTransform::scale(ui.stageratio, ui.stageratio));
  // The stage view stays transparent until pagefade shows it.
  stageview_->setAlpha(0);
}

// Runs two animations in a row: the intro title fades out, and its completion prepares the home
// page and starts the fade that shows it. The completions hold the home view weakly, because the
// controller may be destroyed while they are pending.
void ViewController::launchfade() {
  std::weak_ptr<View> weak = homeview_;
  auto intro = homeview_->introtitleview();
  Animator::shared().animate(
      AnimationOptions::easeOut(0.3, "intro", 1.0), [intro] { intro->setAlpha(0); },
      [weak, fill = services_.fillimagecache](bool) {
        auto home = std::static_pointer_cast<HomeView>(weak.lock());
        if (!home) return;
        // Decoding starts only here, with the intro gone, and only if the services ask for it.
        // Without it the pictures are decoded as they are drawn.
        if (fill) ShapeImageCacheLoader::start();
        home->launchprepare();
        home->updatescreenshots();
        Animator::shared().animate(
            AnimationOptions::easeOut(0.4, "launch"),
            [home] {
              home->stageview()->setAlpha(0.4);
              home->launchshow();
            },
            [weak](bool) {
              if (auto h = std::static_pointer_cast<HomeView>(weak.lock())) h->launchdone();
            });
      });
}

// Connects notifications to the page switches and other handlers below. Most of the closures
// capture this, so the registrations are kept in observers_, which the destructor clears before
// anything else.
void ViewController::registerobservers() {
  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  // The notification's object is the file name of the song to open.
  on(AppNotifications::kSongLoadUpdate, [this](const Notification& n) { home_load(n.object.asString()); });
  on(AppNotifications::kHomeNew, [this](const Notification&) { home_new(); });
  on(AppNotifications::kHomeShow, [this](const Notification&) { home_show(); });
  on(AppNotifications::kHomeTutorial, [this](const Notification&) { home_tutorial(); });
  on(AppNotifications::kStageTutorial, [this](const Notification&) { stage_tutorial(); });
  on(AppNotifications::kTutorialNew, [this](const Notification&) { tutorial_new(); });
  on(AppNotifications::kTutorialLoad, [this](const Notification&) { tutorial_load(); });
  on(AppNotifications::kAccelerometerSwitch,
     [this](const Notification& n) { accelerometer_switch(n.object.asBool()); });
  on(AppNotifications::kHomeAddhomesong, [this](const Notification&) { home_addhomesong(); });
  on(AppNotifications::kIaaUpdateState, [this](const Notification&) { updateIAAHostIcon(); });
  // The closure asks the song service at the time of the failure, so the alert gets the latest
  // reason; without a service the reason is empty.
  savefailurealert_ = std::make_unique<SongSaveFailureAlert>(
      [this] { return services_.songs ? services_.songs->lastsavefailure() : std::string(); });
  on(StageNotifications::kSongSavedAsNew, [this](const Notification& n) {
    AppAlert::show("", Strings::localized("Stage - Saved as new"));
    // The stage goes on as the new song: it gets its tile.
    if (services_.songs && n.object["newfilename"].asString() == services_.songs->currentsongfilename())
      home_addhomesong();
  });
  incompletealert_ = std::make_unique<IncompleteSongAlert>();
  // This handler uses nothing of the controller, so it captures nothing.
  on(EngineNotifications::kNoSoundOutput,
     [](const Notification&) { AppAlert::show("", Strings::localized("Home - No sound output")); });
}

// --- stages ---

void ViewController::inithomestage() {
  homestage_ = std::make_unique<MStage>(1);
  if (services_.songs) services_.songs->song_load(*homestage_, "homestage");
  homestage_->gridsethidden(true);
  homestage_->physic_speed_ratio = 0.025f;
  if (services_.accelerometer)
    services_.accelerometer->setDelegate([this](Point a) { accelerometer_didAccelerate(a); });
  homestagehost_ = std::make_shared<StageHostView>(*homestage_);
  homeview_->stageview()->addSubview(homestagehost_);
  homestage_->play();
}

// Safe to call without a home stage, in which case only the tilt handler is removed. The handler
// goes first so that no tilt reaches a stage being taken down, and the host view, which was built
// on the stage, goes before the stage itself.
void ViewController::releasehomestage() {
  if (services_.accelerometer) services_.accelerometer->clearDelegate();
  if (!homestage_) return;
  homestage_->pause();
  homestage_->releaseprepare();
  if (homestagehost_) homestagehost_->removeFromSuperview();
  homestagehost_.reset();
  homestage_.reset();
}

// The stage before must have been released with releasestage, or its host view would stay in the
// stage view. UIController owns the new stage, and the reference returned is good until
// releasestage drops it.
MStage& ViewController::newstage() {
  auto stage = std::make_shared<MStage>(0);
  UIController::instance().stage = stage;
  stagehost_ = std::make_shared<StageHostView>(*stage);
  stageview_->addSubview(stagehost_);
  return *stage;
}

// Only drops the host view and the stage, in that order. Callers pause the stage and call
// releaseprepare themselves beforehand.
void ViewController::releasestage() {
  if (stagehost_) stagehost_->removeFromSuperview();
  stagehost_.reset();
  UIController::instance().stage.reset();
}

// Both fades start together, the home page's taking half as long. The closures hold the views, so
// they stay alive until the animations end. The home view is left at alpha 0, which home_show sets
// back to 1.
void ViewController::pagefade() {
  auto home = homeview_;
  auto stage = stageview_;
  Animator::shared().animate(AnimationOptions::easeOut(0.15), [home] { home->setAlpha(0); });
  Animator::shared().animate(AnimationOptions::easeOut(0.3), [stage] { stage->setAlpha(1); });
}

// The tools get the current set before they are shown. Full screen follows only for a locked song
// whose caller asks for the check: loaded songs do, new ones do not.
void ViewController::stageopened(bool locked, bool fullscreencheck) {
  post(AppNotifications::kStagetoolsetsUpdateset);
  post(AppNotifications::kStagetoolsShow);
  if (fullscreencheck && locked) post(AppNotifications::kStagetoolsFullscreen);
}

// The engine comes first, because the ways off a stage pause it; the stage then starts on a
// running engine.
void ViewController::startstage() {
  AudioEngine::instance().resume();
  if (auto& s = UIController::instance().stage) s->play();
}

// --- page switches ---

void ViewController::home_load(const std::string& filename) {
  auto& ui = UIController::instance();
  // Tested before anything changes, so a refusal leaves the home page as it was.
  if (ui.diskspaceneeded(50)) return;
  ui.currentpage = 1;
  homeview_->hide();
  // The home stage is released before the new one is made, so the two never exist side by side.
  releasehomestage();
  MStage& stage = newstage();
  // The new stage exists by now and the home stage is gone, so a failure has to undo both, which
  // staybackhome does. The fade has not started yet, so nothing of the stage page has been seen.
  if (services_.songs && !services_.songs->song_load(stage, filename)) {
    staybackhome();
    AppAlert::showError(AppAlert::format("Home - Open failed", filename));
    return;
  }
  // A locked song is not written back, so it gets no autosave.
  if (!stage.locked && services_.songs) services_.songs->song_autosave_start();
  pagefade();
  stageopened(stage.locked, true);
  // A loaded song takes one physics step before it plays; the empty stage of home_new goes
  // without.
  stage.physic_loop_step();
  startstage();
}

void ViewController::home_new() {
  auto& ui = UIController::instance();
  if (ui.diskspaceneeded(50)) return;
  ui.currentpage = 1;
  homeview_->hide();
  releasehomestage();
  UserDefaults& d = UserDefaults::standard();
  // The very first new song is the tutorial (when the tutorial exists).
  if (services_.tutorial && !d.boolForKey(AppSettingsKeys::kLaunchTutorial)) {
    // Stored before the tutorial starts, so that one broken off is not forced on the user again at
    // the next new song.
    d.setBool(AppSettingsKeys::kLaunchTutorial, true);
    d.synchronize();
    // breaktext puts each character on a line of its own, for a vertical label.
    post(AppNotifications::kTutorialSkipUpdate,
         UIController::breaktext(Strings::localized("Tutorial - Skip")));
    tutorialstart(0, "");
    return;
  }
  MStage& stage = newstage();
  if (services_.songs) {
    services_.songs->song_new(stage);
    // The new song is written at once, before its tile, its autosave and the fade. If the disk
    // refuses it, none of these has to be undone.
    bool saved = false;
    {
      SongSaveFailureAlert::Quiet quiet;  // reported here, as a song that could not be created
      saved = services_.songs->song_save(stage);
    }
    if (!saved) {
      staybackhome();
      AppAlert::showError(Strings::localized("Home - New failed"));
      return;
    }
    services_.songs->song_autosave_start();
  }
  home_addhomesong();
  pagefade();
  stageopened(false, false);
  startstage();
  // Only new songs that were really created count towards the rate prompt: the tutorial and the
  // failures have returned above.
  ratecount();
}

// Takes back what home_load and home_new have done when the song cannot be opened or written:
// drops the stage, restores the page number and makes a new home stage, since the old one was
// released.
void ViewController::staybackhome() {
  auto& ui = UIController::instance();
  if (ui.stage) {
    ui.stage->pause();
    ui.stage->releaseprepare();
  }
  releasestage();
  ui.currentpage = 0;
  homeview_->show();
  inithomestage();
}

// Leaves the stage page. An unlocked song is saved first, and only when that succeeds is the stage
// dropped and the home page built up again.
void ViewController::home_show() {
  auto& ui = UIController::instance();
  if (!ui.stage) return;
  // While the question is open nothing else happens here. Its answer calls home_show again, and
  // that second pass gets through because changesanswered_ is set.
  if (askkeepchanges([this] { home_show(); })) return;
  MStage& stage = *ui.stage;
  // Read before the pause, so that a failed save can put the stage back as it was.
  const bool playing = !stage.paused;
  stage.pause();
  AudioEngine::instance().pause();
  ui.currentpage = 0;
  if (stage.locked || !services_.songs) {
    stage.releaseprepare();
  } else {
    // Stopped before the last save, so that an autosave cannot run on a stage that is being left.
    services_.songs->song_autosave_stop();
    bool saved = false;
    {
      SongSaveFailureAlert::Quiet quiet;  // reported here, with what happens to the edits
      saved = services_.songs->song_save(stage);
    }
    if (!saved) {
      staywithunsavedsong(playing);
      return;
    }
    services_.songs->song_screenshot(stage, services_.songs->currentsongfilename(), true);
  }
  releasestage();
  // The samples are unloaded only after the stage that plays them is gone.
  releasesongmemory();
  homeview_->show();
  inithomestage();
  // Set by home_addhomesong when a song was added since the last visit; used once and cleared.
  if (updatesongslistscrolloffset_) {
    homeview_->updatescrolloffset(true);
    updatesongslistscrolloffset_ = false;
  }
  // Undoes the alpha of 0 that pagefade left behind.
  homeview_->setAlpha(1);
  auto stageview = stageview_;
  Animator::shared().animate(AnimationOptions::easeOut(0.2, "stage"),
                             [stageview] { stageview->setAlpha(0); });
}

void ViewController::releasesongmemory() {
  // Nothing plays on the home page (the engine is paused), and every stage
  // that opens loads its kits: the left song's samples go.
  MKitManager::instance().unloadcurrentkits();
  // What the visit freed stays with the allocator for reuse while a song is
  // edited; the home page does not reuse it. It goes back to the system once
  // the page has switched, so that the trim does not hold up the fade.
  RunLoop::main().performAfterDelay(0.5, [] { MemoryPolicy::releaseFreedMemory(); });
}

// Reverses what home_show has done up to the failed save: page number, autosave, tools and engine.
// It needs a stage and a song service, both of which home_show has checked.
void ViewController::staywithunsavedsong(bool playing) {
  // Leaving would drop the only copy of the edits: the stage stays, and so does its autosave.
  auto& ui = UIController::instance();
  ui.currentpage = 1;
  services_.songs->song_autosave_start();
  post(AppNotifications::kStagetoolsShow);
  AudioEngine::instance().resume();
  // A stage that was paused before the user tried to leave stays paused.
  if (playing) ui.stage->play();
  AppAlert::showError(
      SongSaveFailureAlert::message("Stage - Home save failed", services_.songs->lastsavefailure()));
}

// Answers whether the window may close now. False means that a question is open; its handler sets
// quitconfirmed_ and requests the close again, and the second call then returns true without
// asking or saving.
bool ViewController::shouldclose() {
  auto& ui = UIController::instance();
  if (!quitconfirmed_ && askkeepchanges([this] {
        quitconfirmed_ = true;
        window_.requestClose();
      }))
    return false;
  // Nothing to save, or already decided: home page, locked song, no song service, or a confirmed
  // quit.
  if (quitconfirmed_ || ui.currentpage != 1 || !ui.stage || ui.stage->locked || !services_.songs) return true;
  // The alert is still up, so a further close request neither stacks a second one nor tries to
  // save again.
  if (quitasking_) return false;
  bool saved = false;
  {
    SongSaveFailureAlert::Quiet quiet;  // reported below, with the choice it leaves
    saved = services_.songs->song_save(*ui.stage);
  }
  if (saved) return true;
  quitasking_ = true;
  auto alert = std::make_shared<AlertView>(
      Strings::localized("Common - Error"),
      SongSaveFailureAlert::message("Stage - Quit unsaved", services_.songs->lastsavefailure()),
      Strings::localized("Stage - Stay"), std::vector<std::string>{Strings::localized("Stage - Quit anyway")},
      [this](AlertView&, int index) {
        quitasking_ = false;
        // Index 0 is the button to stay and 1 the only other one. Staying leaves quitconfirmed_
        // unset, so the next close tries the save anew.
        if (index != 1) return;
        quitconfirmed_ = true;
        window_.requestClose();
      });
  alert->setDestructiveButtonIndex(1);  // the song's changes are lost
  // The alert layer is missing until viewDidLoad has built it; the window itself then takes the
  // alert.
  if (View* alerts = mount(RootMount::Alerts))
    alert->show(*alerts);
  else
    alert->show(window_);
  return false;
}

void ViewController::home_addhomesong() {
  homeview_->updatescrolloffset(false);
  // The list is on a hidden page now, so home_show brings its scroll position up to date when the
  // page is shown again.
  updatesongslistscrolloffset_ = true;
  const std::string name = services_.songs ? services_.songs->currentsongfilename() : std::string();
  // A stage without a file name gets no tile.
  if (!name.empty()) homeview_->addsong(name, false);
}

void ViewController::savebeforequit() {
  auto& ui = UIController::instance();
  // Changes to a locked song are kept here as a new song without a question, unless the quit has
  // been confirmed, because then the user has already chosen. lockedsongchanged also makes sure
  // that the stage and the song service exist before they are used.
  if (!quitconfirmed_ && lockedsongchanged()) services_.songs->song_keepasnew(*ui.stage);
  if (ui.currentpage != 1 || !ui.stage || ui.stage->locked || !services_.songs) return;
  services_.songs->song_autosave_stop();
  services_.songs->song_save(*ui.stage);
  services_.songs->song_screenshot(*ui.stage, services_.songs->currentsongfilename(), false);
}

// --- a locked song's changes ---

bool ViewController::lockedsongchanged() const {
  const auto& ui = UIController::instance();
  // A stage without a file (the tutorial's) is no song of the user's.
  return ui.currentpage == 1 && ui.stage && ui.stage->locked && services_.songs &&
         services_.songs->songchanged() && !services_.songs->currentsongfilename().empty();
}

// True tells the caller to stop: the question is open and leave runs after the answer. False means
// that there is nothing to ask, and the caller goes on itself.
bool ViewController::askkeepchanges(std::function<void()> leave) {
  // A request made while the question is open is swallowed: its leave is not stored, and the first
  // one still applies.
  if (keepchanges_.asking()) return true;
  if (changesanswered_ || !lockedsongchanged()) return false;
  keepchanges_.ask([this, leave](LockedChangesQuestion::Answer answer) {
    // Holding the shared pointer keeps the stage alive while the answer is handled.
    const auto stage = UIController::instance().stage;
    // The conditions are tested again because the state may have changed while the question was
    // open. If the copy cannot be written, leave does not run and the user stays with the changes.
    if (answer == LockedChangesQuestion::kKeep && stage && lockedsongchanged() && !keepchangesasnew(*stage))
      return;
    // Set only while leave runs. The action starts over and asks askkeepchanges again, which now
    // returns false; without the flag it would ask without end. It is cleared afterwards so that
    // later changes are asked about again.
    changesanswered_ = true;
    leave();
    changesanswered_ = false;
  });
  return true;
}

// True only once the copy is written and has its tile; on false the caller must not leave the
// stage.
bool ViewController::keepchangesasnew(MStage& stage) {
  if (!services_.songs->song_keepasnew(stage)) {
    // The changes stay on the stage page, its tools back, until a copy can be written or they are left.
    post(AppNotifications::kStagetoolsShow);
    AppAlert::showError(Strings::localized("Home - Duplicate failed"));
    return false;
  }
  home_addhomesong();
  return true;
}

// --- tutorial ---

void ViewController::tutorialstart(int frompage, const std::string& filename) {
  if (services_.tutorial) services_.tutorial->setActive(true);
  MStage& stage = newstage();
  if (services_.songs) services_.songs->song_new(stage);
  // Locked, so that home_show leaves the tutorial without saving it and no autosave is started for
  // it.
  stage.locked = true;
  stage.physic_transform_ratio = 4.0f;
  // frompage is 0 from the first new song, 1 from the home page and 2 from an open stage. For 2
  // the stage page is already visible, so there is no fade, and the tools are shown only after the
  // tutorial has started.
  if (frompage != 2) {
    pagefade();
    post(AppNotifications::kStagetoolsShow);
    post(AppNotifications::kStagetoolsetsUpdateset);
  }
  if (services_.tutorial) services_.tutorial->start(frompage, filename);
  if (frompage == 2) post(AppNotifications::kStagetoolsShow);
  startstage();
}

void ViewController::home_tutorial() {
  auto& ui = UIController::instance();
  ui.currentpage = 1;
  homeview_->hide();
  releasehomestage();
  tutorialstart(1, "");
}

void ViewController::stage_tutorial() {
  auto& ui = UIController::instance();
  if (!ui.stage) return;
  // As in home_show, the answer runs this method again from the top.
  if (askkeepchanges([this] { stage_tutorial(); })) return;
  MStage& stage = *ui.stage;
  stage.pause();
  AudioEngine::instance().pause();
  std::string filename;
  if (services_.songs) {
    // An unlocked song is saved with its screenshot and its autosave stopped
    // before the tutorial replaces its stage.
    if (!stage.locked) {
      services_.songs->song_autosave_stop();
      services_.songs->song_save(stage);
      services_.songs->song_screenshot(stage, services_.songs->currentsongfilename(), false);
    }
    // Read before tutorialstart calls song_new. The tutorial gets the name along, and
    // tutorial_load later asks it for the song to go back to.
    filename = services_.songs->currentsongfilename();
  }
  stage.releaseprepare();
  releasestage();
  tutorialstart(2, filename);
}

// Replaces the tutorial's stage by a new song. The stage page is already showing, so there is no
// fade, and the old stage is dropped without a save.
void ViewController::tutorial_new() {
  auto& ui = UIController::instance();
  if (!ui.stage) return;
  ui.stage->pause();
  AudioEngine::instance().pause();
  ui.stage->releaseprepare();
  releasestage();
  MStage& stage = newstage();
  if (services_.songs) {
    services_.songs->song_new(stage);
    services_.songs->song_save(stage);
    services_.songs->song_autosave_start();
  }
  home_addhomesong();
  stageopened(false, false);
  startstage();
}

void ViewController::tutorial_load() {
  auto& ui = UIController::instance();
  if (!ui.stage) return;
  ui.stage->pause();
  AudioEngine::instance().pause();
  ui.stage->releaseprepare();
  releasestage();
  MStage& stage = newstage();
  // Empty when the tutorial was not started from a song. Nothing is loaded then and the new stage
  // stays empty.
  const std::string filename = services_.tutorial ? services_.tutorial->getfromsongfilename() : std::string();
  if (services_.songs && !filename.empty() && !services_.songs->song_load(stage, filename)) {
    // The song can no longer be read: home with the alert its tile gives, and
    // the empty stage locked so that nothing is saved in its place. The stage
    // tools leave with it, as after their back button.
    stage.locked = true;
    home_show();
    post(AppNotifications::kMbuttonTouchupStageBack);
    AppAlert::showError(AppAlert::format("Home - Open failed", filename));
    return;
  }
  if (!stage.locked && services_.songs) services_.songs->song_autosave_start();
  stageopened(stage.locked, true);
  stage.physic_loop_step();
  startstage();
}

// --- rate prompt ---

void ViewController::ratecount() {
  UserDefaults& d = UserDefaults::standard();
  const int64_t count = d.integerForKey(AppSettingsKeys::kRateItCount) + 1;
  d.setInteger(AppSettingsKeys::kRateItCount, count);
  d.synchronize();
  // Tests for exactly 5, so higher counts never ask. The count goes on rising with each new song,
  // whatever the answer was.
  if (count == 5) showrateprompt();
}

void ViewController::showrateprompt() {
  // Without a store address the first extra button is missing, so index 1 means "No thanks"
  // instead of "Yes". The flag is kept because the click handler needs it to tell the two apart.
  rateprompthasstore_ = !ShellSettings::ratestoreurl().empty();
  std::vector<std::string> others;
  if (rateprompthasstore_) others.push_back(Strings::localized("Rate it - Yes"));
  others.push_back(Strings::localized("Rate it - No thanks"));
  auto alert = std::make_shared<AlertView>(
      "", Strings::localized("Rate it - Text"), Strings::localized("Rate it - Remind me later"), others,
      [this](AlertView&, int index) { alertView_clickedButtonAtIndex(index); });
  alert->show(window_);
}

void ViewController::alertView_clickedButtonAtIndex(int index) {
  UserDefaults& d = UserDefaults::standard();
  // An answer changes the count only while it is still at the value that raised the prompt.
  if (d.integerForKey(AppSettingsKeys::kRateItCount) != 5) return;
  if (index == 1 && rateprompthasstore_) {
    URLOpener::shared().open(ShellSettings::ratestoreurl());
    d.setInteger(AppSettingsKeys::kRateItCount, 6);
  } else if (index == 0) {
    // Remind me later: from 1 the count needs four more new songs to reach 5 and ask again. The 6
    // in the other branches is already past 5, so the prompt does not come back.
    d.setInteger(AppSettingsKeys::kRateItCount, 1);
  } else {
    d.setInteger(AppSettingsKeys::kRateItCount, 6);
  }
  d.synchronize();
}

void ViewController::didReceiveMemoryWarning() {
  TLOG("didReceiveMemoryWarning");
}

void ViewController::imgreziseinstall() {
  ShapeImagePresizer::installAll(tarvo::AppPaths::documents() + "/.data/images");
}

bool ViewController::imgresizeintallwith(const std::string& name, int size) {
  return ShapeImagePresizer::resize(name, size, tarvo::AppPaths::documents() + "/.data/images");
}

// --- touches ---

MTouches* ViewController::stagetouches() const {
  // Null on the home page and while no stage exists. All touch and mouse handlers below go through
  // here and then do nothing.
  auto& ui = UIController::instance();
  return ui.currentpage == 1 && ui.stage ? ui.stage->touchhandler() : nullptr;
}

void ViewController::touchesBegan(const TouchSet& touches) {
  if (MTouches* t = stagetouches()) t->touches_began(touches);
}

void ViewController::touchesMoved(const TouchSet& touches) {
  if (MTouches* t = stagetouches()) t->touches_moved(touches);
}

void ViewController::touchesEnded(const TouchSet& touches) {
  if (MTouches* t = stagetouches()) t->touches_ended(touches);
}

// A cancelled touch ends the gesture like a lifted finger.
void ViewController::touchesCancelled(const TouchSet& touches) {
  if (MTouches* t = stagetouches()) t->touches_ended(touches);
}

// Tells whether the stage itself lies under the pointer. It takes the deepest view hit and climbs
// towards the root view; a control or a view with gesture recognizers on the way claims the
// pointer.
bool ViewController::onopenstage(Point p) const {
  const ViewRef hit = view_->hitTest(view_->convertPointFrom(p, nullptr));
  // Controls and views with gestures of their own keep the pointer; the stage lies under the rest.
  for (View* v = hit.get(); v && v != view_.get(); v = v->superview())
    if (!v->gestureRecognizers().empty() || dynamic_cast<Control*>(v)) return false;
  return hit != nullptr;
}

// The position is tested only when a pan starts. Moves and the release are passed on without it,
// so a drag may run across controls.
bool ViewController::otherMouseDown(MouseButton button, Point p) {
  MTouches* t = stagetouches();
  return t && onopenstage(p) && t->mouse_pan_start(p, button == MouseButton::Right);
}

void ViewController::otherMouseDragged(Point p) {
  if (MTouches* t = stagetouches()) t->mouse_pan_move(p);
}

void ViewController::otherMouseUp(Point) {
  if (MTouches* t = stagetouches()) t->mouse_pan_end();
}

bool ViewController::scrollWheel(Point p, double dy) {
  MTouches* t = stagetouches();
  if (!t || dy == 0 || !onopenstage(p)) return false;
  // The power makes zooming reversible: a step of 1 followed by one of -1 multiplies to 1. A
  // fractional step from a trackpad gives the matching part of a full one.
  t->mouse_zoom(p, std::pow(kWheelZoom, dy));
  return true;
}

bool ViewController::magnify(Point p, double factor) {
  MTouches* t = stagetouches();
  if (!t || !onopenstage(p)) return false;
  t->mouse_zoom(p, factor);
  return true;
}

// Also the moment at which the stored orientation is read again, so that later tilt readings use
// the right sign.
bool ViewController::shouldAutorotate() {
  currentorientation_ = ShellSettings::orientation();
  return true;
}

// --- tilt ---

MStage* ViewController::visiblestage() const {
  // Either stage can be null during a page switch, so callers test the result.
  auto& ui = UIController::instance();
  return ui.currentpage == 1 ? ui.stage.get() : homestage_.get();
}

void ViewController::accelerometer_didAccelerate(Point a) {
  // The device axes are swapped for the landscape stage: y drives the horizontal pull and x,
  // negated, the vertical one. A reading of (0.2, 0.1) gives gravity (2500, -5000), and (-2500,
  // 5000) in orientation 3.
  const double s = currentorientation_ == 3 ? -1 : 1;
  if (MStage* stage = visiblestage())
    cpSpaceSetGravity(stage->space(), cpv(s * (a.y * 25000), s * (a.x * -25000)));
}

void ViewController::accelerometer_switch(bool on) {
  if (!services_.accelerometer) return;
  if (on) {
    services_.accelerometer->setDelegate([this](Point a) { accelerometer_didAccelerate(a); });
    return;
  }
  services_.accelerometer->clearDelegate();
  // The space still holds the gravity of the last tilt reading, so the stage has to set its own
  // again.
  if (MStage* stage = visiblestage()) stage->physic_gravity_update();
}

// --- inter-app host icon ---

void ViewController::updateIAAHostIcon() {
  // Shown first and hidden again below when there is no host or no picture of it.
  IAAView_->setHidden(false);
  InterAppHostServices* iaa = services_.interapp;
  if (iaa && iaa->isConnected()) {
    // Fetched once per connection. The other branch drops it on disconnection, so the next host
    // does not appear under the old icon.
    if (!hostIcon_) hostIcon_ = iaa->getHostImage();
    if (!hostIcon_) {
      IAAView_->setHidden(true);
      return;
    }
    // This flag is what the button over the icon checks before it switches to the host.
    hostIconView_->setUserInteractionEnabled(true);
    hostIconView_->setImage(hostIcon_);
  } else {
    hostIcon_.reset();
    hostIconView_->setUserInteractionEnabled(false);
    hostIconView_->setImage(nullptr);
    IAAView_->setHidden(true);
  }
  IAAView_->setNeedsLayout();
}

void ViewController::hostIconSelected() {
  if (services_.interapp) services_.interapp->goToHost();
}

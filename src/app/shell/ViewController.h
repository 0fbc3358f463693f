// The root view controller: owns the two pages and switches between them.
// The home page (HomeView) runs a silent background stage ("homestage", mode
// 1); the stage page shows the current MStage (UIController::stage) in
// `stageview`, under the tool panels. It prepares the Documents folder and the
// demo songs at load, forwards touches to the current stage on the stage page
// and the device's tilt to the visible stage's gravity, counts new songs for
// the store-rating prompt and shows the inter-app host's icon. Every page
// switch releases the stage it leaves before it creates the next one.
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/LockedChangesQuestion.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace tarvo {
class Accelerometer;
class Window;
}  // namespace tarvo
class CloudStorage;
class HomeView;
class InterAppHostServices;
class PopupBgView;
class MStage;
class MTouches;
class ShellSongServices;
class IncompleteSongAlert;
class SongSaveFailureAlert;
class StageHostView;
class TutorialManagerServices;

// The named layers of the root view that the stage page's parts hang on, back
// to front. Every one spans the window; all but the stage and the dim layer are
// transparent and let touches through where they hold nothing.
enum class RootMount {
  Stage,            // the stage page's stage (`stageview`)
  StageTools,       // the tool strips over the stage
  Dim,              // holds the popup dimming layer (`popupbgview`)
  StagePopups,      // the stage page's popups, over the dimming layer
  TutorialOverlay,  // the tutorial's hints
  Help,             // the help popup
  Alerts,           // topmost (the platform's alerts show above the whole root view)
};

class ViewController {
 public:
  // The neighbours it drives (not owned); any may be null: no song manager
  // means stages stay empty, no tutorial means plain songs instead of it, no
  // accelerometer means no tilt.
  struct Services {
    ShellSongServices* songs = nullptr;
    TutorialManagerServices* tutorial = nullptr;
    InterAppHostServices* interapp = nullptr;
    tarvo::Accelerometer* accelerometer = nullptr;
    // Tests skip filling the shape image cache (pictures then load on demand).
    bool fillimagecache = true;
  };

  ViewController(tarvo::Window& window, Services services);
  ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Builds the root views, prepares the disk and the home page with its stage.
  void viewDidLoad();

  tarvo::View& view() const { return *view_; }
  tarvo::View* stageview() const { return stageview_.get(); }
  tarvo::View* mainview() const { return mainview_.get(); }
  HomeView* homeview() const { return homeview_.get(); }
  MStage* homestage() const { return homestage_.get(); }
  tarvo::View* IAAView() const { return IAAView_.get(); }
  // A layer of the root view (nullptr before viewDidLoad).
  tarvo::View* mount(RootMount m) const { return mounts_[static_cast<size_t>(m)].get(); }
  // The popup dimming layer; the stage tools give it their command bar.
  std::shared_ptr<PopupBgView> popupbgview() const { return popupbgview_; }
  // The cloud-storage service, or nullptr while it is off (no app key).
  CloudStorage* dropbox() const { return dropbox_.get(); }
  CloudStorage* getdropbox() const { return dropbox_.get(); }
  void setdropbox(std::shared_ptr<CloudStorage> dropbox) { dropbox_ = std::move(dropbox); }
  tarvo::ImageView* hostIconView() const { return hostIconView_.get(); }
  int currentorientation() const { return currentorientation_; }
  bool updatesongslistscrolloffset() const { return updatesongslistscrolloffset_; }

  // Page switches.
  void home_load(const std::string& filename);
  void home_new();
  void home_show();
  // Lets go of what only the song just left needed (its kit samples, the
  // memory its stage freed).
  void releasesongmemory();
  void home_tutorial();
  void stage_tutorial();
  void tutorial_new();
  void tutorial_load();
  void home_addhomesong();

  // Tilt.
  void accelerometer_switch(bool on);
  void accelerometer_didAccelerate(tarvo::Point a);

  // Inter-app host icon.
  void updateIAAHostIcon();
  void hostIconSelected();

  // Touches of the root view: handed to the current stage on the stage page only.
  void touchesBegan(const tarvo::TouchSet& touches);
  void touchesMoved(const tarvo::TouchSet& touches);
  void touchesEnded(const tarvo::TouchSet& touches);
  void touchesCancelled(const tarvo::TouchSet& touches);
  // The desktop pointer over the open stage (not over a control or a popup),
  // window points: a middle-button drag, or a right-button drag from empty
  // stage, pans it; the wheel and a touchpad's pinch zoom it about the pointer.
  bool otherMouseDown(tarvo::MouseButton button, tarvo::Point p);
  void otherMouseDragged(tarvo::Point p);
  void otherMouseUp(tarvo::Point p);
  bool scrollWheel(tarvo::Point p, double dy);
  bool magnify(tarvo::Point p, double factor);
  // One wheel notch scales the stage by this.
  static constexpr double kWheelZoom = 1.25;

  // Orientation: the desktop's landscape orientation (setting), recorded here.
  bool shouldAutorotate();
  static bool supportsOrientation(int orientation) { return orientation == 3 || orientation == 4; }

  // The rate prompt's answer by button index (0 remind later, then yes when a
  // store page is set, then no thanks).
  void alertView_clickedButtonAtIndex(int index);
  void didReceiveMemoryWarning();

  // The shape pictures scaled ahead into Documents/.data/images (see
  // ShapeImagePresizer); the launch does not run it, the bundle has every size.
  void imgreziseinstall();
  bool imgresizeintallwith(const std::string& name, int size);

  // Kept for the debug build's home menu: nothing calls them.
  void home_show_debug() {}
  void home_delete() {}
  // Tilt smoothing is done by the accelerometer itself: the point as given.
  static tarvo::Point accelerometer_smooth(tarvo::Point p) { return p; }

  static std::string formatimgname(int n);
  static bool addSkipBackupAttributeToItemAtURL(const std::string& path);

  // The window is closing: an open unlocked song is saved with its screenshot.
  // A locked song changed since it opened, left without a question (a quit
  // by signal), has its changes kept as a new song, as Return would keep them.
  void savebeforequit();
  // The user closes the window: true when it may close now. An open unlocked
  // song is saved first; when that fails, an alert names the reason and offers
  // to stay or to quit without the edits, and the answer is false. A locked
  // song changed since it opened asks first what becomes of its changes.
  bool shouldclose();

  // Home stage.
  void inithomestage();
  void releasehomestage();

 private:
  void layoutviews();
  void launchfade();
  void registerobservers();
  // A new mode-0 stage in stageview, as UIController's stage.
  MStage& newstage();
  // Pauses and prepares the current stage for release and drops it.
  void releasestage();
  void pagefade();
  void stageopened(bool locked, bool fullscreencheck);
  // A song could not be opened or created: the stage made for it goes and the home page shows again.
  void staybackhome();
  void startstage();
  // The song could not be saved on the way home: the stage page stays, with
  // its autosave, and an alert says why.
  void staywithunsavedsong(bool playing);
  void tutorialstart(int frompage, const std::string& filename);
  // The open song is locked (never written) and changed since it opened.
  bool lockedsongchanged() const;
  // Leaving a changed locked song asks whether to keep its changes as a new
  // song or leave them, and the answer runs `leave`: true when the question
  // is up (or already was), false when there is nothing to ask.
  bool askkeepchanges(std::function<void()> leave);
  // The open locked song goes on as a new song holding its changes, with its
  // tile; when that fails, an alert says so and the stage page stays.
  bool keepchangesasnew(MStage& stage);
  void ratecount();
  void showrateprompt();
  void setvisiblestagegravity(double gx, double gy);
  MStage* visiblestage() const;
  // The current stage's touch handler while the stage page shows.
  MTouches* stagetouches() const;
  // Whether the pointer at p (window points) is over the open stage: no control takes it there.
  bool onopenstage(tarvo::Point p) const;

  tarvo::Window& window_;
  Services services_;
  std::shared_ptr<CloudStorage> dropbox_;
  std::shared_ptr<tarvo::View> view_, mainview_, stageview_, IAAView_;
  std::shared_ptr<tarvo::ImageView> defaultimgview_, hostIconView_;
  std::shared_ptr<HomeView> homeview_;
  std::shared_ptr<PopupBgView> popupbgview_;
  std::array<std::shared_ptr<tarvo::View>, static_cast<size_t>(RootMount::Alerts) + 1> mounts_;
  std::unique_ptr<MStage> homestage_;
  std::shared_ptr<StageHostView> homestagehost_, stagehost_;
  tarvo::ImageRef hostIcon_;
  int currentorientation_ = 0;
  bool updatesongslistscrolloffset_ = false;
  bool rateprompthasstore_ = false;
  bool quitasking_ = false, quitconfirmed_ = false;
  LockedChangesQuestion keepchanges_;
  bool changesanswered_ = false;  // while the answer's way out runs
  std::vector<tarvo::ObserverToken> observers_;
  std::unique_ptr<SongSaveFailureAlert> savefailurealert_;
  std::unique_ptr<IncompleteSongAlert> incompletealert_;
};

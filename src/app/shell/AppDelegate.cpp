// Launch order: sound-sharing configuration (initialize) -> URL-scheme check
// -> cloud-storage set-up -> window -> root view controller and its
// viewDidLoad (the home stage plays before the engine starts) -> the stage
// tools on the root view's mounts -> engine.
#include "app/shell/AppDelegate.h"

#include "app/AppNotifications.h"
#include "app/services/CloudStorageSession.h"
#include "app/services/ControlsTutorialServices.h"
#include "app/services/SoundSharingClient.h"
#include "app/shell/AppAlert.h"
#include "app/shell/KeyCommands.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AudioEngine.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

namespace {
// Brings the application up in a fixed order, then passes window, key and URL events on to the
// rest of the app. didFinishLaunching creates the window, accelerometer and root controller and
// installs callbacks that lead back into onKey and the background and foreground methods. State
// changes go out mainly as notifications, with two flags keeping repeated calls from posting
// twice. A login redirect runs from handleOpenURL through the cloud session's parser to
// routelogin, which tells the popup now open.
void post(const std::string& name) {
  NotificationCenter::defaultCenter().post(name);
}
}  // namespace

void AppDelegate::initialize() {
  const std::string id = ShellSettings::soundsharingclientid(),
                    secret = ShellSettings::soundsharingclientsecret();
  SoundSharingClient::shared().configure(id, secret, "tarvo://oauth2");
  if (!SoundSharingClient::shared().enabled()) TLOG("Sound sharing off: no client identifier or secret set");
}

AppDelegate::AppDelegate() = default;

// The window's callbacks capture this, so they are cleared first. The root controller was given
// the window and the accelerometer, so it goes before both.
AppDelegate::~AppDelegate() {
  if (window_) {
    window_->setCloseRequestHandler({});
    window_->setKeyObserver({});
    window_->setVisibilityObserver({});
  }
  viewController_.reset();
  accelerometer_.reset();
  window_.reset();
}

bool AppDelegate::didFinishLaunching(LaunchOptions options) {
  // 1.
  readyObserver_ = NotificationCenter::defaultCenter().addObserver(EngineNotifications::kSoundEngineIsReady,
                                                                   [](const Notification&) {});
  // 2. A scheme still holding a template placeholder means an unconfigured build.
  const std::string scheme = ShellSettings::urlscheme();
  if (scheme.find('<') != std::string::npos) {
    TLOG(
        "Set the cloud-storage app key in the settings (\"cloudstorageappkey\") and our URL scheme "
        "(\"urlscheme\") to \"db-\" followed by it");
    TLOG("Terminating...");
    // Leaves before a window or controller exists; window_ stays null, which the destructor checks
    // for.
    return false;
  }
  // 3.
  CloudStorageSession::shared().setup(ShellSettings::cloudstorageappkey());
  if (!CloudStorageSession::shared().enabled()) TLOG("Cloud storage off: no app key set");
  // 4.
  window_ = std::make_unique<Window>(options.window);
  accelerometer_ = std::make_unique<Accelerometer>(options.useSensor);
  accelerometer_->attachToRunLoop(RunLoop::main());
  window_->setKeyObserver(
      [this](const std::string& name, bool down, unsigned modifiers) { return onKey(name, down, modifiers); });
  // Without a root controller the window may close at once; otherwise shouldclose() decides.
  window_->setCloseRequestHandler([this] { return !viewController_ || viewController_->shouldclose(); });
  window_->setVisibilityObserver([this](bool minimized) {
    if (minimized)
      applicationDidEnterBackground();
    else
      applicationWillEnterForeground();
  });
  // 5, 6.
  options.services.accelerometer = accelerometer_.get();
  // The accelerometer pointer has to be in the services before this call, which passes them on.
  viewController_ = std::make_unique<ViewController>(*window_, options.services);
  viewController_->viewDidLoad();
  if (options.installStageTools) options.installStageTools(*viewController_);
  window_->attachToRunLoop(RunLoop::main());
  // 7.
  engineBackground_ = options.engineBackground;
  // A supplied initEngine takes the place of the shared engine's own start.
  if (options.initEngine)
    options.initEngine();
  else
    AudioEngine::instance().initEngine();
  return true;
}

// Arrow keys are passed on for press and release, so the accelerometer learns when a key goes up.
// Key commands get presses alone, arrows included, and a release returns false.
bool AppDelegate::onKey(const std::string& name, bool down, unsigned modifiers) {
  using Arrow = Accelerometer::Arrow;
  if (name == "Left") accelerometer_->setArrow(Arrow::Left, down);
  if (name == "Right") accelerometer_->setArrow(Arrow::Right, down);
  if (name == "Up") accelerometer_->setArrow(Arrow::Up, down);
  if (name == "Down") accelerometer_->setArrow(Arrow::Down, down);
  return down && KeyCommands::keydown(name, modifiers);
}

void AppDelegate::applicationDidEnterBackground() {
  // A repeated minimise does nothing until a foreground call has cleared the flag.
  if (background_) return;
  background_ = true;
  // Posted ahead of the background notice and the engine callback, so its observers are told
  // first.
  if (UIController::instance().currentpage == 1) post(AppNotifications::kStageToolsRecStop);
  post(EngineNotifications::kAppDidEnterBackground);
  if (engineBackground_) engineBackground_(true);
}

void AppDelegate::applicationWillEnterForeground() {
  if (!background_) return;
  background_ = false;
  post(EngineNotifications::kAppWillEnterForeground);
  if (engineBackground_) engineBackground_(false);
}

void AppDelegate::applicationWillTerminate() {
  if (terminated_) return;
  // Set before saving, so a second call, even one made during the save, returns at once.
  terminated_ = true;
  if (viewController_) viewController_->savebeforequit();
  post(EngineNotifications::kAppWillTerminate);
}

void AppDelegate::routelogin(bool success) {
  // The popup open when the answer arrives decides who hears it; with any other popup, or none,
  // nothing is posted.
  const int popup = UIController::instance().currentpopup;
  if (popup == POPUP_CLOUD_IMPORT)
    post(success ? AppNotifications::kDropboxImportGetfiles : AppNotifications::kDropboxImportLogincancel);
  if (popup == POPUP_EXPORT)
    post(success ? AppNotifications::kStagetoolsexportDropboxConnected
                 : AppNotifications::kStagetoolsexportDropboxConnectedcancel);
}

void AppDelegate::routeCloudLogin(CloudStorageSession::AuthResult result) {
  switch (result) {
    case CloudStorageSession::AuthResult::Success: routelogin(true); break;
    case CloudStorageSession::AuthResult::Cancel: routelogin(false); break;
    case CloudStorageSession::AuthResult::Error:
      // Routed like a cancel, so that the waiting popup leaves its waiting state.
      AppAlert::show("", tarvo::Strings::localized("Common - Error"));
      routelogin(false);
      break;
  }
}

bool AppDelegate::handleOpenURL(const std::string& url) {
  CloudStorageSession& cloud = CloudStorageSession::shared();
  if (auto result = cloud.handleRedirectURL(url)) {
    TLOG("handleOpenURL Dropbox authResult != nil");
    if (*result == CloudStorageSession::AuthResult::Error) TLOG("Error: %s", url.c_str());
    routeCloudLogin(*result);
    return true;
  }
  if (cloud.enabled() && url == cloud.scheme() + "://1/cancel") {
    routelogin(false);
    return true;
  }
  // False tells the caller that the address was not taken as a login answer.
  return false;
}

/*
 * Builds the app's services as one object, ties them together, launches the app delegate and runs
 * the main loop until quit. The constructor hands out pointers to its own members and sweeps up
 * songs left by an earlier run; launch() then passes the delegate a set of callbacks that install
 * the tools, start the engine and report recovered songs. run() blocks in the loop and finishes
 * with terminate(), which records whether a song save failed. keepSongAfterSignal() reads that
 * record, so it belongs after terminate() and before destruction. The destructor withdraws what
 * was lent, since several holders are static and would outlive the members they point to.
 */
#include "assembly/AppAssembly.h"

#include <cstdio>

#include "app/shell/AppAlert.h"
#include "app/shell/AppServices.h"
#include "app/shell/KeyCommands.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/clipboard/AudioCopyView.h"
#include "importexport/clipboard/ImportAudioPasteView.h"
#include "importexport/cloud/CloudServicesInstaller.h"
#include "importexport/destinations/ExportDestinationsHandler.h"
#include "importexport/destinations/ExportDestinationsInstaller.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/import/ImportInstaller.h"
#include "importexport/kitsources/KitSourcesInstaller.h"
#include "importexport/medialibrary/MediaLibraryPickerView.h"
#include "importexport/preview/PreviewPlayer.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/video/VideoExportInstaller.h"
#include "platform/audio/JackAudioBackend.h"
#include "platform/audio/LibraryChatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NewestFirstQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/song/MSongManager.h"
#include "stage/song/SongSnapshot.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StageToolsInstaller.h"
#include "stagetools/strips/StageToolsView.h"
#include "tutorial/help/HelpInstaller.h"
#include "tutorial/help/HelpView.h"
#include "tutorial/manager/TutorialInstaller.h"

// Measured on the steady clock, so a change of the system's time cannot distort the figure.
double AppAssembly::msSinceStart() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
}

void AppAssembly::logStep(const char* step) const {
  if (tarvo::Log::verbose()) TLOG("%s after %.0f ms", step, msSinceStart());
}

// The result is constant and carries no success or failure.
bool AppAssembly::initializeClasses() {
  // Class initialisation first: the settings the services read as they are made.
  AppDelegate::initialize();
  return true;
}

namespace {
template <class... Services>
bool noneMadeOnFirstUse() {
  // The fold stops at the first service whose slot has made its own instance; an empty list gives
  // true.
  return (!tarvo::ServiceSlot<Services>::hasMade() && ...);
}
}  // namespace

bool AppAssembly::ownsEveryService() {
  // The check covers just the types named here: a service left out of the list goes unnoticed when
  // something makes it on first use.
  return noneMadeOnFirstUse<EffectController, MKitManager, MScaleManager, SessionManager, AudioEngine, Sequencer,
                            ExportRecController, LiveRecController, MidiController, IAAController, MSongManager,
                            RecordingsLibrary, MFrames, CloudStorageSession, SoundSharingClient, UIController,
                            TutorialManager>();
}

AppAssembly::AppAssembly(Options options)
    : options_(std::move(options)), interAppHost_(*interApp_), wiring_(engine_, *sequencer_, &transportHost_) {
  tarvo::LibraryChatter::install();
  if (options_.backendFactory) {
    engine_.setBackendFactory(options_.backendFactory);
  } else {
    // Inter-app audio: a JACK server that answers takes the engine's output (else
    // the default back end); when it goes away the audio system resets onto what
    // the factory gives then.
    AudioEngine& engine = engine_;
    // Capturing the local reference by reference binds to engine_ itself, so both closures stay
    // valid after the constructor returns, for as long as engine_ lives.
    engine_.setBackendFactory([&engine]() -> std::unique_ptr<tarvo::AudioBackend> {
      return tarvo::JackAudioBackend::tryConnect([&engine] { engine.audioSession().mediaServicesWereReset(); });
    });
  }
  // A diagnostic only: the start goes on either way.
  if (!ownsEveryService()) TLOG("A service was made outside the app's assembly");
  wiring_.attach();
  // The addresses lent from here on are of this object's members and pass no ownership; the
  // destructor has to take them back.
  engine_.setAppShellServices(&uistate_);
  MStage::setShellServices(&uistate_);
  AppServices::setEngine(&engineServices_);
  AppServices::setStage(&stageServices_);
  songServices_.install();
  RecordingInstaller::install();
  VideoExportInstaller::install();
  app_ = std::make_unique<AppDelegate>();
  // Before the home page lists the songs.
  recoveredSongs_ = SongRecovery::sweep([] { return MSongManager::instance().freshfilename(); });
  logStep("services built");
}

// The callbacks capture this and the services are raw pointers to members, so the delegate must
// not use these options after the assembly is gone.
AppDelegate::LaunchOptions AppAssembly::launchOptions() {
  AppDelegate::LaunchOptions options;
  options.window = options_.window;
  options.useSensor = options_.useSensor;
  options.services.songs = &songs_;
  options.services.interapp = &interAppHost_;
  options.services.fillimagecache = options_.fillimagecache;
  options.installStageTools = [this](ViewController& vc) {
    logStep("window and home page made");
    stageTools_ = StageToolsInstaller::install(vc);
    // Before the import rows are built: they take the cloud button's handler.
    CloudServicesInstaller::install(vc);
    ImportInstaller::install(vc);
    RecordingInstaller::installPopups(vc);
    exportDestinations_ = ExportDestinationsInstaller::install(vc);
    // kitSources_ only borrows the object the installer returns, which is why the destructor
    // clears it right after uninstall().
    kitSources_ = &KitSourcesInstaller::install(vc);
    help_ = HelpInstaller::install(vc);
    // Needs help_ already set: installKeys() tests it at once, and the help popup would otherwise
    // get no close handler. kitSources_ is read later, at each key press.
    installKeys();
    showRecoveredSongs();
    logStep("stage tools installed");
  };
  TutorialInstaller::install(options);
  options.initEngine = [this] {
    // Without a sound device the engine reports that it could not start and the app goes on.
    engine_.initEngine();
    // Success is judged by the controller running, not by a result of initEngine(), and a failure
    // leaves only a notice.
    if (!engine_.audioController()->running())
      TNOTICE("Sound could not start (%s)", engine_.lastStartError().c_str());
    logStep("engine started");
  };
  options.engineBackground = [this](bool background) {
    if (background)
      engine_.didEnterBackground();
    else
      engine_.willEnterForeground();
  };
  return options;
}

void AppAssembly::installKeys() {
  // The popups whose close control is a panel button: the key posts what the button posts.
  namespace IE = ImportExportNotifications;
  // Makes a handler that posts the given name. It keeps just the pointer, so the name must outlive
  // the handler, as string constants do.
  const auto press = [](const char* name) {
    return [name] { tarvo::NotificationCenter::defaultCenter().post(name); };
  };
  for (const auto& [popup, name] : std::initializer_list<std::pair<int, const char*>>{
           {POPUP_KITS, StageToolsNotifications::kMbuttonTouchupKitsCancel},
           {POPUP_DOCUMENTS_IMPORT, IE::kMbuttonTouchupImportitunesClose},
           {POPUP_TRIM, IE::kMbuttonTouchupImporttrimCancel},
           {POPUP_MICROPHONE, IE::kMbuttonTouchupImportmicrophoneCancel},
           {POPUP_PROCESSING, IE::kMbuttonTouchupProcessingCancel}})
    KeyCommands::setPopupClose(popup, press(name));
  // The import and export popups open dialogs of their own over them: those close first.
  KeyCommands::setPopupClose(POPUP_IMPORT, [this, press] {
    // Read when the key is pressed, not when the handler is installed; with no kit sources the
    // tests below fall through to closing the popup itself.
    const KitSources* s = kitSources_;
    // One press closes one layer. With the paste dialog shown, the first press posts its cancel;
    // once it is hidden, and the picker too, the next press posts the import popup's own cancel.
    press(s && s->paste->shown()    ? IE::kMbuttonTouchupImportaudiopasteCancel
          : s && s->picker->shown() ? IE::kMbuttonTouchupImportipodCancel
                                    : IE::kMbuttonTouchupImportCancel)();
  });
  KeyCommands::setPopupClose(POPUP_EXPORT, [this, press] {
    const KitSources* s = kitSources_;
    press(s && s->copy->shown() ? IE::kMbuttonTouchupAudiocopyDone : IE::kMbuttonTouchupExportClose)();
  });
  if (help_) {
    // Held weakly because KeyCommands keeps the handler until reset(), which the destructor calls
    // after dropping help_; an owning pointer would keep the view alive past the stage tools and
    // the delegate.
    std::weak_ptr<HelpView> help = help_;
    KeyCommands::setPopupClose(POPUP_HELP, [help] {
      if (auto h = help.lock()) h->hide();
    });
  }
  KeyCommands::setUndo(press(StageToolsNotifications::kMbuttonTouchupUndo));
}

bool AppAssembly::launch() {
  // The export popup previews a take on a device of its own, never through the engine.
  StageToolsExportView::setPlayerFactory([](const std::string& path) {
    std::shared_ptr<tarvo::PreviewPlayer> player = tarvo::PreviewPlayer::create(path);
    // The stop closure shares ownership of the player, so it can still be called after the other
    // holder lets go. The test inside makes it do nothing when no player was made.
    return StageToolsExportView::Preview{player, [player] {
                                           if (player) player->stop();
                                         }};
  });
  launched_ = app_->didFinishLaunching(launchOptions());
  // Notices are shown only after a successful launch; otherwise they are dropped and the caller
  // just gets false.
  if (launched_)
    for (const std::string& notice : options_.notices) AppAlert::show("", notice);
  return launched_;
}

// A negative quitAfter sets no timer, and then no snapshot is written either. Otherwise the delay
// counts from the first frame: with quitAfter 2 and a first frame at 800 ms, the loop stops about
// 2.8 s after the start.
void AppAssembly::run(double quitAfter, const std::string& snapshot) {
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  tarvo::Window* window = app_->window();
  bool shown = false;
  const tarvo::RunLoop::ObserverId firstFrame = loop.addFrameObserver(
      [&](double) {
        // A headless window does not have to present anything, so its first callback counts as the
        // first frame; a real window waits until a frame was presented. The flag keeps the report
        // and the quit timer from being set up twice.
        if (shown || (window->presentedFrames() == 0 && !window->isHeadless())) return;
        shown = true;
        std::printf("first frame presented after %.0f ms\n", msSinceStart());
        // A redirected stdout is buffered, so without the flush a waiting reader would not see the
        // line yet.
        std::fflush(stdout);
        if (quitAfter >= 0)
          loop.performAfterDelay(quitAfter, [&] {
            // Written before the loop stops, while the window is still up; a failed write leaves a
            // notice and the quit goes on.
            if (!snapshot.empty() && !window->snapshotPNG(snapshot))
              TNOTICE("Could not write %s", snapshot.c_str());
            loop.stop();
          });
      },
      [&] { return !shown; });
  loop.run();
  // The observer's closures refer to locals of this function, so it must be gone before they are.
  loop.removeFrameObserver(firstFrame);
  terminate();
}

void AppAssembly::terminate() {
  // Pictures for the screen are not waited for: the quit would wait for every one asked for.
  tarvo::NewestFirstQueue::pictures().abandon();
  quitSaveFailed_ = false;
  // The token stays in scope to the end of the function, so a failure posted during
  // waitforwrites() is recorded as well as one from the delegate's own save.
  const tarvo::ObserverToken failed = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongSaveFailed, [this](const tarvo::Notification&) { quitSaveFailed_ = true; });
  app_->applicationWillTerminate();
  // Without an existing manager there are no writes to wait for.
  if (MSongManager* songs = tarvo::ServiceSlot<MSongManager>::existing()) songs->waitforwrites();
}

// True when the last terminate() saw no failed save. Otherwise the open song is archived from
// memory to another place and the outcome goes to stderr; the result is false even when that
// rescue works.
bool AppAssembly::keepSongAfterSignal() {
  if (!quitSaveFailed_) return true;
  MSongManager& songs = MSongManager::instance();
  const std::string name = songs.currentsongfilename();
  MStage* stage = UIController::instance().stage.get();
  // The preset reason is printed when there is no stage or no file name; a real attempt clears it
  // first, so that only the rescue's own errors appear.
  std::string where, errors = "no stage open";
  if (stage && !name.empty()) {
    errors.clear();
    const auto snapshot =
        SongSnapshot::take(*stage, songs.getsongname(), SessionManager::instance().currentSession());
    where = SongRecovery::rescue(name, snapshot->archive(), &errors);
  }
  if (!where.empty())
    std::fprintf(
        stderr,
        "Tarvo: the song %s could not be saved in %s (%s). It was kept in %s and comes back as a new "
        "song at the next start.\n",
        name.c_str(), MSongManager::songsfolder().c_str(), songs.lastsavefailure().c_str(), where.c_str());
  else
    std::fprintf(stderr,
                 "Tarvo: the song %s could not be saved in %s (%s), nor anywhere else (%s): its edits could "
                 "not be kept.\n",
                 name.c_str(), MSongManager::songsfolder().c_str(), songs.lastsavefailure().c_str(),
                 errors.c_str());
  return false;
}

void AppAssembly::showRecoveredSongs() {
  std::string temporaries, rescued;
  for (const SongRecovery::Recovered& r : recoveredSongs_) {
    std::string& list = r.rescued ? rescued : temporaries;
    // Puts a line break only between names: two rescued songs a and b give "a", a break, then "b".
    list += (list.empty() ? "" : "\n") + r.from;
  }
  if (!temporaries.empty()) AppAlert::show("", tarvo::Strings::localized("Home - Song recovered"));
  if (!rescued.empty()) AppAlert::show("", AppAlert::format("Home - Song rescued", rescued));
  // Emptied so that a second call would show nothing again.
  recoveredSongs_.clear();
}

AppAssembly::~AppAssembly() {
  tarvo::UserDefaults::standard().synchronize();
  // The render thread stops first: nothing it reads may go before it.
  engine_.shutdown();
  KitSourcesInstaller::uninstall();
  kitSources_ = nullptr;
  exportDestinations_.reset();
  help_.reset();
  stageTools_.reset();
  app_.reset();
  StageToolsExportView::setPlayerFactory(nullptr);
  TutorialInstaller::uninstall();
  VideoExportInstaller::uninstall();
  RecordingInstaller::uninstall();
  songServices_.uninstall();
  AppServices::shutdown();
  // The import and export handlers hold this, and the command table is static, so it must be
  // emptied before the members go.
  KeyCommands::reset();
  MSongManager::shutdown();
  // Takes back the pointers to uistate_ while that member still exists.
  MStage::setShellServices(nullptr);
  engine_.setAppShellServices(nullptr);
  wiring_.detach();
}

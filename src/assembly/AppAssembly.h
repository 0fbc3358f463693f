// AppAssembly: the whole app, built in one place. It owns the services that
// live as long as the app (the engine's wiring, the adapters that connect the
// stage, the songs and the engine to the interface, the installed popups) and
// the application delegate, builds them in dependency order — foundation,
// engine side, songs, interface state, shell — and takes them apart in the
// reverse order. `main` parses its options, builds one and runs it; the
// whole-app tests build the same thing headless.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/interapp/InterAppHostAdapter.h"
#include "app/services/CloudStorageSession.h"
#include "app/services/SoundSharingClient.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppTransportHost.h"
#include "app/shell/EngineServicesAdapter.h"
#include "app/shell/SongManagerAdapter.h"
#include "app/shell/SongManagerServices.h"
#include "app/shell/StageServicesAdapter.h"
#include "app/shell/UIController.h"
#include "app/shell/UIStateAdapter.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/midi/MidiController.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "importexport/recording/RecordingsLibrary.h"
#include "importexport/video/MFrames.h"
#include "platform/audio/AudioBackend.h"
#include "platform/foundation/ServiceSlot.h"
#include "stage/song/MSongManager.h"
#include "stage/song/SongRecovery.h"
#include "tutorial/manager/TutorialManager.h"

class ExportDestinationsHandler;
class StageToolsView;
class HelpView;
struct KitSources;

class AppAssembly {
 public:
  struct Options {
    tarvo::Window::Options window;
    // The machine's accelerometer when it has one (else the arrow keys).
    bool useSensor = true;
    // The engine's audio output. Empty: a JACK server when one answers, else
    // the default device.
    std::function<std::unique_ptr<tarvo::AudioBackend>()> backendFactory;
    // Whether the home page decodes every song picture at launch.
    bool fillimagecache = true;
    // The device the interface lays out for; by default from the settings.
    std::optional<DeviceSettings> device;
    // When the app started (main's first line), which the first-frame line
    // counts from; the assembly's construction when not given.
    std::optional<std::chrono::steady_clock::time_point> started;
    // What the window says once the launch has made it, one alert each (what
    // the start's checks found).
    std::vector<std::string> notices;
  };

  explicit AppAssembly(Options options);
  // Saves the settings, stops the engine, then undoes the wiring in reverse.
  ~AppAssembly();
  AppAssembly(const AppAssembly&) = delete;
  AppAssembly& operator=(const AppAssembly&) = delete;

  // The application delegate's launch; false when the app must end with status 1.
  bool launch();
  // Runs the main loop until the window closes (or quitAfter seconds after the
  // first frame, writing the last frame to `snapshot` first when one is named),
  // then tells the app it terminates.
  void run(double quitAfter = -1, const std::string& snapshot = {});
  // Tells the app it terminates (the open song saved once more) and waits for
  // the song's writes: run() ends with it.
  void terminate();
  // After terminate(), at a quit a signal asked for (a logout, a shutdown),
  // where nobody can be asked about a song whose save failed (a full disk):
  // the song is written into the first rescue folder that takes it
  // (SongRecovery), and the terminal says where, or that the edits could not
  // be kept. False when the quit's save had failed: the process then ends
  // with status 1.
  bool keepSongAfterSignal();

  AppDelegate& app() { return *app_; }
  AudioEngine& engine() { return engine_; }
  EngineWiring& wiring() { return wiring_; }
  InterAppHostAdapter& interAppHost() { return interAppHost_; }
  // What the launch hung on the root view (null before it).
  const std::shared_ptr<StageToolsView>& stageTools() const { return stageTools_; }
  const std::shared_ptr<HelpView>& help() const { return help_; }
  KitSources* kitSources() const { return kitSources_; }
  ExportDestinationsHandler* exportDestinations() const { return exportDestinations_.get(); }

  // Whether every service the app reaches through instance() is this
  // assembly's own: none was made on first use before or while it was built.
  static bool ownsEveryService();

 private:
  static bool initializeClasses();
  AppDelegate::LaunchOptions launchOptions();
  // What Escape and Ctrl+Z press: the popups' close controls, the stage's undo button.
  void installKeys();
  void showRecoveredSongs();
  double msSinceStart() const;
  // With TARVO_VERBOSE, when each step of the launch ended.
  void logStep(const char* step) const;

  Options options_;
  std::chrono::steady_clock::time_point started_ =
      options_.started.value_or(std::chrono::steady_clock::now());
  // Configured by the class initialisation that follows.
  tarvo::InstalledService<SoundSharingClient> soundSharing_{std::make_unique<SoundSharingClient>()};
  bool initialized_ = initializeClasses();
  // The services every layer reaches through instance(): made here, in the order
  // they need each other, and found there for as long as the assembly lives.
  tarvo::InstalledService<EffectController> effects_{std::make_unique<EffectController>()};
  tarvo::InstalledService<MKitManager> kits_{std::make_unique<MKitManager>()};
  tarvo::InstalledService<MScaleManager> scales_{std::make_unique<MScaleManager>()};
  tarvo::InstalledService<SessionManager> sessions_{SessionManager::make()};
  tarvo::InstalledService<AudioEngine> audioEngine_{AudioEngine::make()};
  tarvo::InstalledService<Sequencer> sequencer_{std::make_unique<Sequencer>()};
  tarvo::InstalledService<ExportRecController> exportRec_{std::make_unique<ExportRecController>()};
  tarvo::InstalledService<LiveRecController> liveRec_{std::make_unique<LiveRecController>()};
  tarvo::InstalledService<MidiController> midi_{MidiController::make()};
  tarvo::InstalledService<IAAController> interApp_{IAAController::make()};
  tarvo::InstalledService<MSongManager> songManager_{std::make_unique<MSongManager>()};
  tarvo::InstalledService<RecordingsLibrary> recordings_{std::make_unique<RecordingsLibrary>()};
  tarvo::InstalledService<MFrames> frames_{std::make_unique<MFrames>()};
  tarvo::InstalledService<CloudStorageSession> cloudSession_{std::make_unique<CloudStorageSession>()};
  tarvo::InstalledService<UIController> ui_{
      std::make_unique<UIController>(options_.device ? *options_.device : DeviceSettings::fromDefaults())};
  tarvo::InstalledService<TutorialManager> tutorial_{std::make_unique<TutorialManager>()};
  // Engine side wiring.
  AudioEngine& engine_ = *audioEngine_;
  InterAppHostAdapter interAppHost_;
  // The transport reaches the page and the current stage through the host, which outlives the wiring.
  AppTransportHost transportHost_;
  EngineWiring wiring_;
  // Interface state and the adapters the app's services go through.
  UIStateAdapter uistate_;
  EngineServicesAdapter engineServices_;
  StageServicesAdapter stageServices_;
  SongManagerServices songServices_;
  SongManagerAdapter songs_;
  // The shell.
  std::unique_ptr<AppDelegate> app_;
  std::shared_ptr<StageToolsView> stageTools_;
  std::shared_ptr<HelpView> help_;
  KitSources* kitSources_ = nullptr;
  std::unique_ptr<ExportDestinationsHandler> exportDestinations_;
  bool launched_ = false;
  bool quitSaveFailed_ = false;
  // The songs brought back at start (SongRecovery), said once the window is up.
  std::vector<SongRecovery::Recovered> recoveredSongs_;
};

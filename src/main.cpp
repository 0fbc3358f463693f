// Tarvo's entry point: wires the sound engine, the stage and the interface
// together, runs the application delegate's launch in the SDL window and the
// main run loop until the window closes, then saves and ends cleanly.
//   tarvo [--headless] [--quit-after SECONDS] [--snapshot FILE.png] [--window-size WxH]
// --quit-after ends the run that many seconds after the first frame (with --snapshot, the
// window's last frame is written there first): smoke tests and screenshots.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "app/interapp/InterAppHostAdapter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppTransportHost.h"
#include "app/shell/EngineServicesAdapter.h"
#include "app/shell/SongManagerAdapter.h"
#include "app/shell/SongManagerServices.h"
#include "app/shell/StageServicesAdapter.h"
#include "app/shell/UIController.h"
#include "app/shell/UIStateAdapter.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "importexport/import/ImportInstaller.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/video/VideoExportInstaller.h"
#include "platform/audio/JackAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MemoryPolicy.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "importexport/cloud/CloudServicesInstaller.h"
#include "importexport/destinations/ExportDestinationsInstaller.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/kitsources/KitSourcesInstaller.h"
#include "importexport/preview/PreviewPlayer.h"
#include "stagetools/strips/StageToolsInstaller.h"
#include "tutorial/help/HelpInstaller.h"
#include "tutorial/manager/TutorialInstaller.h"

namespace {

// Milliseconds since the process started (the kernel's start time, in clock ticks since boot).
double msSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  unsigned long long start = 0;
  for (int i = 3; i <= 22 && fields >> f; ++i)
    if (i == 22) start = std::strtoull(f.c_str(), nullptr, 10);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ticks = double(sysconf(_SC_CLK_TCK));
  return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(start) / ticks) * 1000.0;
}

// The window's logical size for the device class chosen in the settings.
tarvo::Size logicalSize() {
  const DeviceSettings d = DeviceSettings::fromDefaults();
  if (d.plateform != 1) return {1024, 768};
  return d.screenBounds.width == 812 ? tarvo::Size{812, 375} : tarvo::Size{568, 320};
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  double quitAfter = -1;
  std::string snapshot;
  tarvo::Size windowSize;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--headless")
      headless = true;
    else if (a == "--quit-after" && i + 1 < argc)
      quitAfter = std::atof(argv[++i]);
    else if (a == "--snapshot" && i + 1 < argc)
      snapshot = argv[++i];
    else if (a == "--window-size" && i + 1 < argc &&
             std::sscanf(argv[i + 1], "%lfx%lf", &windowSize.width, &windowSize.height) == 2)
      ++i;
    else {
      std::fprintf(
          stderr,
          "usage: tarvo [--headless] [--quit-after SECONDS] [--snapshot FILE.png] [--window-size WxH]\n");
      return 2;
    }
  }
  tarvo::MemoryPolicy::keepFreedMemory();
  std::printf("Tarvo %s\nDocuments: %s\nConfig:    %s\nBundle:    %s\n", TARVO_VERSION,
              tarvo::AppPaths::documents().c_str(), tarvo::AppPaths::config().c_str(),
              tarvo::AppPaths::bundle().c_str());
  std::fflush(stdout);

  AppDelegate::initialize();
  AudioEngine& engine = AudioEngine::instance();
  // Inter-app audio: a JACK server that answers takes the engine's output (else
  // the default back end); when it goes away the audio system resets onto what
  // the factory gives then.
  engine.setBackendFactory([&engine]() -> std::unique_ptr<tarvo::AudioBackend> {
    return tarvo::JackAudioBackend::tryConnect([&engine] { engine.audioSession().mediaServicesWereReset(); });
  });
  InterAppHostAdapter interAppHost(IAAController::instance());
  // The transport reaches the page and the current stage through the host, which outlives the wiring.
  AppTransportHost transportHost;
  EngineWiring wiring(engine, Sequencer::instance(), &transportHost);
  wiring.attach();
  UIStateAdapter uistate;
  engine.setAppShellServices(&uistate);
  MStage::setShellServices(&uistate);
  EngineServicesAdapter engineServices;
  AppServices::setEngine(&engineServices);
  StageServicesAdapter stageServices;
  AppServices::setStage(&stageServices);
  SongManagerServices songServices;
  songServices.install();
  RecordingInstaller::install();
  VideoExportInstaller::install();
  SongManagerAdapter songs;

  int status = 0;
  {
    AppDelegate app;
    AppDelegate::LaunchOptions options;
    options.window = tarvo::Window::Options{logicalSize(), 0, headless, "Tarvo", windowSize};
    options.useSensor = !headless;
    options.services.songs = &songs;
    options.services.interapp = &interAppHost;
    // The export popup previews a take on a device of its own, never through the engine.
    StageToolsExportView::setPlayerFactory([](const std::string& path) {
      std::shared_ptr<tarvo::PreviewPlayer> player = tarvo::PreviewPlayer::create(path);
      return StageToolsExportView::Preview{player, [player] {
                                             if (player) player->stop();
                                           }};
    });
    options.installStageTools = [](ViewController& vc) {
      StageToolsInstaller::install(vc);
      // Before the import rows are built: they take the cloud button's handler.
      CloudServicesInstaller::install(vc);
      ImportInstaller::install(vc);
      RecordingInstaller::installPopups(vc);
      ExportDestinationsInstaller::install(vc);
      KitSourcesInstaller::install(vc);
      HelpInstaller::install(vc);
    };
    TutorialInstaller::install(options);
    options.initEngine = [&engine] {
      // Without a sound device the engine reports that it could not start and the app goes on.
      engine.initEngine();
      if (!engine.audioController()->running())
        TLOG("Sound could not start (%s)", engine.lastStartError().c_str());
    };
    options.engineBackground = [&engine](bool background) {
      if (background)
        engine.didEnterBackground();
      else
        engine.willEnterForeground();
    };
    if (!app.didFinishLaunching(options)) {
      status = 1;
    } else {
      tarvo::RunLoop& loop = tarvo::RunLoop::main();
      tarvo::Window* window = app.window();
      bool shown = false;
      const tarvo::RunLoop::ObserverId firstFrame = loop.addFrameObserver(
          [&](double) {
            if (shown || (window->presentedFrames() == 0 && !window->isHeadless())) return;
            shown = true;
            std::printf("first frame presented after %.0f ms\n", msSinceProcessStart());
            std::fflush(stdout);
            if (quitAfter >= 0)
              loop.performAfterDelay(quitAfter, [&] {
                if (!snapshot.empty() && !window->snapshotPNG(snapshot))
                  TLOG("Could not write %s", snapshot.c_str());
                loop.stop();
              });
          },
          [&] { return !shown; });
      loop.run();
      loop.removeFrameObserver(firstFrame);
      app.applicationWillTerminate();
    }
    tarvo::UserDefaults::standard().synchronize();
    // The render thread stops first: nothing it reads may go before it.
    engine.shutdown();
  }
  songServices.uninstall();
  AppServices::shutdown();
  MSongManager::shutdown();
  MStage::setShellServices(nullptr);
  engine.setAppShellServices(nullptr);
  wiring.detach();
  return status;
}

// AppAssembly: the whole app, built in one place. It owns the services that
// live as long as the app (the engine's wiring, the adapters that connect the
// stage, the songs and the engine to the interface, the installed popups) and
// the application delegate, builds them in dependency order — foundation,
// engine side, songs, interface state, shell — and takes them apart in the
// reverse order. `main` parses its options, builds one and runs it; the
// whole-app tests build the same thing headless.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/interapp/InterAppHostAdapter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppTransportHost.h"
#include "app/shell/EngineServicesAdapter.h"
#include "app/shell/SongManagerAdapter.h"
#include "app/shell/SongManagerServices.h"
#include "app/shell/StageServicesAdapter.h"
#include "app/shell/UIStateAdapter.h"
#include "audioengine/engine/EngineWiring.h"
#include "platform/audio/AudioBackend.h"

class AudioEngine;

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

  AppDelegate& app() { return *app_; }
  AudioEngine& engine() { return engine_; }

 private:
  static AudioEngine& engineWithBackend(const Options& options);
  AppDelegate::LaunchOptions launchOptions();

  Options options_;
  // Engine side.
  AudioEngine& engine_;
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
  bool launched_ = false;
};

// The application delegate: configures the two network services from the
// settings, refuses a placeholder URL scheme, builds the window and the root
// view controller (whose viewDidLoad prepares the disk and the home page),
// then starts the sound engine. While running it answers the window's
// minimise and restore (background and foreground), the arrow keys (tilt)
// and the keys of KeyCommands, routes the cloud-storage login redirect to the
// popup waiting for it, and saves the open song when the window closes. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/services/CloudStorageSession.h"
#include "app/shell/ViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Window.h"

namespace tarvo {
class Accelerometer;
}

class AppDelegate {
 public:
  struct LaunchOptions {
    tarvo::Window::Options window;
    // Use the machine's accelerometer when it has one (else the arrow keys).
    bool useSensor = false;
    ViewController::Services services;  // the accelerometer is the delegate's own
    // Starts the sound engine (by default AudioEngine::initEngine()).
    std::function<void()> initEngine;
    // The engine's side of background (true) and foreground (false).
    std::function<void(bool background)> engineBackground;
    // Hangs the stage page's tools on the root view's mounts: runs once the
    // root view has loaded, before the engine starts.
    std::function<void(ViewController&)> installStageTools;
  };

  // Class initialisation: the sound-sharing client's configuration from the settings.
  static void initialize();

  AppDelegate();
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // False when the launch must end with exit status 1 (a placeholder URL scheme).
  bool didFinishLaunching(LaunchOptions options);

  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationWillResignActive() {}
  void applicationDidBecomeActive() {}
  // The delegate side of an inter-app routing service: starting it, updating
  // its play trigger, exporting and importing its state. A JACK host reaches
  // the engine by connecting to its ports, so nothing calls these here; the
  // export has no state to give.
  void interAppRoutingStart() {}
  void interAppPlayTriggerUpdate() {}
  tarvo::Value interAppStateExport() const { return tarvo::Value(); }
  void interAppStateImport(const tarvo::Value&) {}
  // The window closes: the open song is saved and the components that save
  // at termination are told.
  void applicationWillTerminate();
  bool inBackground() const { return background_; }

  // True when the address was a cloud-storage login redirect or its cancel address.
  bool handleOpenURL(const std::string& url);

  // A cloud-storage sign-in has ended: its result goes to the open popup (the
  // cloud import popup, 9, or the export popup, 15). An error shows "Common -
  // Error" and is then routed as a cancel, so the waiting popup moves on.
  static void routeCloudLogin(CloudStorageSession::AuthResult result);

  tarvo::Window* window() const { return window_.get(); }
  ViewController* viewController() const { return viewController_.get(); }
  tarvo::Accelerometer* accelerometer() const { return accelerometer_.get(); }

 private:
  // The login result goes to the cloud import (popup 9) or the export popup (15).
  static void routelogin(bool success);
  bool onKey(const std::string& name, bool down, unsigned modifiers);

  std::unique_ptr<tarvo::Window> window_;
  std::unique_ptr<tarvo::Accelerometer> accelerometer_;
  std::unique_ptr<ViewController> viewController_;
  std::function<void(bool)> engineBackground_;
  tarvo::ObserverToken readyObserver_;
  bool background_ = false;
  bool terminated_ = false;
};

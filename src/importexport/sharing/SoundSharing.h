// The sound-sharing service: the same browser sign-in as the cloud storage
// (with the service's client identifier and secret), and its share screen as
// a dialog: title, public, progress and Cancel. The track goes up in one
// streamed multipart POST to the service's track route. The completion gets
// 0 on success, kCancelledCode when the dialog's own Cancel (or the sign-in's,
// or a sign-out) ended it, and another code for any failure. Main thread; the
// upload's worker, and those of replaced shares until they end on their own.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "importexport/cloud/BrowserSignIn.h"
#include "importexport/cloud/OAuthClient.h"
#include "importexport/cloud/ServiceSettings.h"
#include "importexport/cloud/WorkerThreads.h"

class ServiceDialog;
namespace tarvo {
class View;
}

class SoundSharing {
 public:
  static constexpr int kCancelledCode = 100;
  static constexpr int kFailedCode = 1;

  // The token file defaults to "soundsharing.tokens"; no content base.
  using Settings = ServiceSettings;
  using Completion = std::function<void(int error)>;

  static Settings settingsFromDefaults();

  explicit SoundSharing(Settings settings);
  ~SoundSharing();

  bool enabled() const { return !settings_.clientId.empty() && !settings_.clientSecret.empty(); }
  bool linked() const { return oauth_.linked(); }
  // Cancels a running share (its completion gets kCancelledCode) and removes
  // the stored access.
  void signout();

  // Shows the share dialog on `host` and shares the file (signing in first
  // when needed). A share already running is cancelled quietly.
  void share(const std::string& filepath, const std::string& title, bool isPrivate, tarvo::View* host,
             Completion completion);
  ServiceDialog* dialog() const { return dialog_.get(); }
  BrowserSignIn& signin() { return signin_; }
  // Waits for every upload worker (tests and shutdown).
  void waitForWorker();

 private:
  void upload();
  void finish(int error);

  Settings settings_;
  OAuthClient oauth_;
  BrowserSignIn signin_;
  std::shared_ptr<ServiceDialog> dialog_;
  Completion completion_;
  std::string filepath_, title_;
  bool private_ = false;
  tarvo::View* host_ = nullptr;
  std::shared_ptr<std::atomic<bool>> cancel_;
  uint64_t run_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  WorkerThreads workers_;  // last: they end before the rest goes
};

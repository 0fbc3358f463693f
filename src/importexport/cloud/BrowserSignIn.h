// A sign-in through the user's browser (OAuth2 code flow with PKCE): opens
// the service's authorisation page with URLOpener, waits for the redirect on
// a one-shot loopback listener while a dialog offers Cancel, then trades the
// code for tokens on a worker. The completion runs once on the main thread:
// Success, Cancel (the user's Cancel, or the service's "access_denied") or
// Error (anything else). Destroying it cancels quietly. Nothing here waits on
// the network on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "importexport/cloud/LoopbackRedirectListener.h"
#include "importexport/cloud/WorkerThreads.h"

class OAuthClient;
class ServiceDialog;
namespace tarvo {
class View;
}

class BrowserSignIn {
 public:
  enum class Result { Success, Cancel, Error };
  using Completion = std::function<void(Result)>;

  explicit BrowserSignIn(OAuthClient& client);
  ~BrowserSignIn();
  BrowserSignIn(const BrowserSignIn&) = delete;
  BrowserSignIn& operator=(const BrowserSignIn&) = delete;

  // Starts a sign-in (ending a running one quietly); the dialog goes on
  // `host` when given. False (and the completion not called) when the
  // browser or the listener could not be started.
  bool start(Completion completion, tarvo::View* host);
  // The user's cancel: Cancel is reported.
  void cancel();
  bool active() const { return bool(completion_); }
  ServiceDialog* dialog() const { return dialog_.get(); }
  // The address the browser was sent to (tests read it).
  const std::string& lastAddress() const { return address_; }

 private:
  void received(const std::map<std::string, std::string>& query, uint64_t run);
  void finish(Result result);
  void stopWork();

  OAuthClient& client_;
  LoopbackRedirectListener listener_;
  std::shared_ptr<ServiceDialog> dialog_;
  Completion completion_;
  std::string verifier_, state_, address_, redirect_;
  std::shared_ptr<std::atomic<bool>> cancelExchange_;
  uint64_t run_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  WorkerThreads exchanges_;  // a cancelled exchange ends on its own
};

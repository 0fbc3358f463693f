// Main-thread state machine; the listener and the exchange report through the run loop.
#include "importexport/cloud/BrowserSignIn.h"

#include "importexport/cloud/OAuthClient.h"
#include "importexport/cloud/Pkce.h"
#include "importexport/cloud/ServiceDialog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Strings.h"
#include "platform/ui/URLOpener.h"

using tarvo::RunLoop;

BrowserSignIn::BrowserSignIn(OAuthClient& client) : client_(client) {}

// The order matters: the flag and the completion go first, so nothing still queued on the run loop
// can act or report. Then the work is told to stop, and the workers, which reach client_ through
// this object, are joined before its members go.
BrowserSignIn::~BrowserSignIn() {
  *alive_ = false;
  completion_ = nullptr;
  stopWork();
  exchanges_.joinAll();
  if (dialog_) dialog_->dismiss();
}

void BrowserSignIn::stopWork() {
  listener_.stop();
  if (cancelExchange_) *cancelExchange_ = true;
}

bool BrowserSignIn::start(Completion completion, tarvo::View* host) {
  completion_ = nullptr;
  stopWork();
  if (dialog_) dialog_->dismiss();
  dialog_.reset();
  // Each start takes a new number and finish() raises it too, so an answer queued for run 3 is
  // dropped once run_ is 4.
  const uint64_t run = ++run_;
  verifier_ = Pkce::makeVerifier();
  state_ = Pkce::makeState();
  std::weak_ptr<bool> alive = alive_;
  if (!listener_.start(state_, [this, alive, run](const std::map<std::string, std::string>& query) {
        // The query is copied into the block, which runs later on the main thread. The flag is
        // tested before this is touched, as the object may be gone by then.
        RunLoop::main().performOnMain([this, alive, run, query] {
          if (alive.lock() && *alive.lock()) received(query, run);
        });
      }))
    return false;
  redirect_ = listener_.redirectUri();
  address_ = client_.authorizeAddress(Pkce::challengeFor(verifier_), state_, redirect_);
  if (!tarvo::URLOpener::shared().open(address_)) {
    TNOTICE("The browser could not be opened for the sign-in");
    listener_.stop();
    return false;
  }
  // Stored only once listener and browser are both started, so a start that returns false leaves
  // active() false and the completion uncalled.
  completion_ = std::move(completion);
  dialog_ = std::make_shared<ServiceDialog>(tarvo::Strings::localized("Cloud - Sign in title"),
                                            tarvo::Strings::localized("Cloud - Sign in message"), false,
                                            [this, alive] {
                                              if (alive.lock() && *alive.lock()) cancel();
                                            });
  if (host) dialog_->showOn(*host);
  return true;
}

void BrowserSignIn::cancel() {
  if (!completion_) return;
  finish(Result::Cancel);
}

void BrowserSignIn::received(const std::map<std::string, std::string>& query, uint64_t run) {
  if (run != run_ || !completion_) return;
  auto error = query.find("error");
  if (error != query.end()) {
    finish(error->second == "access_denied" ? Result::Cancel : Result::Error);
    return;
  }
  // at() throws when the key is missing, so a query without "error" has to carry "code".
  const std::string code = query.at("code");
  cancelExchange_ = std::make_shared<std::atomic<bool>>(false);
  auto cancelFlag = cancelExchange_;
  std::weak_ptr<bool> alive = alive_;
  // The worker takes its own copies of code, verifier and redirect, because a new start()
  // overwrites the members while an older exchange may still be running. Its cancel flag is its
  // own too, so stopping one exchange does not stop the next.
  exchanges_.start("oauth-exchange", [this, alive, run, code, cancelFlag, verifier = verifier_,
                                      redirect = redirect_] {
    const bool ok = client_.exchangeCode(code, verifier, redirect, cancelFlag.get());
    RunLoop::main().performOnMain([this, alive, run, ok, cancelFlag] {
      if (!alive.lock() || !*alive.lock() || cancelFlag->load() || run != run_ || !completion_) return;
      finish(ok ? Result::Success : Result::Error);
    });
  });
}

void BrowserSignIn::finish(Result result) {
  // The completion is moved out and called last, when the run is fully closed, so a callback that
  // calls start() again does not have its new run undone by this cleanup.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  ++run_;
  listener_.stop();
  if (cancelExchange_) *cancelExchange_ = true;
  if (dialog_) dialog_->dismiss();
  dialog_.reset();
  if (completion) completion(result);
}

// Track upload: POST {api}/tracks, multipart fields track[title],
// track[sharing] and track[asset_data] (the file, streamed from disk).
#include "importexport/sharing/SoundSharing.h"

#include <cstdio>

#include "importexport/ImportExportSettingsKeys.h"
#include "importexport/cloud/CloudResponses.h"
#include "importexport/cloud/ServiceDialog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

namespace {
// The sign-in pages hang on webBase, while upload() goes to apiBase.
OAuthConfig oauthConfig(const SoundSharing::Settings& s) {
  OAuthConfig c = s.oauth(s.webBase + "/authorize", s.webBase + "/oauth/token", "", "soundsharing.tokens");
  c.authScheme = "OAuth";
  return c;
}
std::string fileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

SoundSharing::Settings SoundSharing::settingsFromDefaults() {
  return ServiceSettings::fromDefaults({.clientId = AppSettingsKeys::kSoundSharingClientId,
                                        .clientSecret = AppSettingsKeys::kSoundSharingClientSecret,
                                        .apiBase = ImportExportSettingsKeys::kSoundSharingApiBase,
                                        .webBase = ImportExportSettingsKeys::kSoundSharingWebBase},
                                       "https://api.soundcloud.com", "", "https://secure.soundcloud.com");
}

// oauth_ is built from settings_ and signin_ from oauth_, so the members must stay declared in
// that order.
SoundSharing::SoundSharing(Settings settings)
    : settings_(std::move(settings)), oauth_(oauthConfig(settings_)), signin_(oauth_) {}

// The worker uses oauth_ through this, so it is told to stop and joined before any member goes.
// Calls it has already queued on the main thread find alive_ false or expired and do nothing.
SoundSharing::~SoundSharing() {
  *alive_ = false;
  if (cancel_) *cancel_ = true;
  waitForWorker();
  if (dialog_) dialog_->dismiss();
}

void SoundSharing::waitForWorker() {
  workers_.joinAll();
}

void SoundSharing::signout() {
  // A running share (or its sign-in) ends with the account it was made for.
  signin_.cancel();
  // If cancelling the sign-in has already ended the share through its callback, completion_ is
  // empty by now and is not called a second time.
  if (completion_) finish(kCancelledCode);
  oauth_.forget();
}

void SoundSharing::share(const std::string& filepath, const std::string& title, bool isPrivate, View* host,
                         Completion completion) {
  // The replaced share is dropped without a word: its flag stops the transfer, its completion is
  // forgotten, and the new run number makes its late callbacks return.
  if (cancel_) *cancel_ = true;
  completion_ = nullptr;
  if (dialog_) dialog_->dismiss();
  ++run_;
  filepath_ = filepath;
  title_ = title;
  private_ = isPrivate;
  host_ = host;
  completion_ = std::move(completion);
  if (linked()) {
    upload();
    return;
  }
  const uint64_t run = run_;
  const bool started = signin_.start(
      [this, run](BrowserSignIn::Result result) {
        if (run != run_) return;
        if (result == BrowserSignIn::Result::Success)
          upload();
        else
          finish(result == BrowserSignIn::Result::Cancel ? kCancelledCode : kFailedCode);
      },
      host);
  if (!started) finish(kFailedCode);
}

void SoundSharing::upload() {
  std::weak_ptr<bool> alive = alive_;
  dialog_ = std::make_shared<ServiceDialog>(title_, Strings::localized("Cloud - Share message"), true,
                                            [this, alive] {
                                              if (alive.lock() && *alive.lock()) finish(kCancelledCode);
                                            });
  if (host_) dialog_->showOn(*host_);
  // Tried before a worker is started, so an unreadable file fails at once; finish() also takes
  // down the dialog just shown.
  FILE* probe = std::fopen(filepath_.c_str(), "rb");
  if (!probe) {
    TLOG("Share refused: the recording cannot be read");
    finish(kFailedCode);
    return;
  }
  std::fclose(probe);
  // A replaced share's transfer was cancelled: it ends on its own.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  // The request holds only a bare pointer to the flag. The worker's own shared copy keeps the flag
  // alive when a later share puts another one into cancel_.
  auto cancel = cancel_;
  const uint64_t run = run_;
  HttpRequest r;
  r.url = settings_.apiBase + "/tracks";
  r.parts = {{"track[title]", title_, "", "", ""},
             {"track[sharing]", private_ ? "private" : "public", "", "", ""},
             {"track[asset_data]", "", filepath_, fileName(filepath_), "audio/wav"}};
  r.uploadProgress = true;
  r.cancel = cancel.get();
  workers_.start("sharing-upload", [this, alive, run, cancel, r]() mutable {
    r.progress = [this, alive, run](int64_t done, int64_t expected) {
      const double f = expected > 0 ? double(done) / double(expected) : 0;
      // Progress arrives on the worker, but the dialog belongs to the main thread. alive is tested
      // first, since run_ and dialog_ may be read only while the object exists. An unknown total
      // shows as 0.
      RunLoop::main().performOnMain([this, alive, run, f] {
        if (alive.lock() && *alive.lock() && run == run_ && dialog_) dialog_->setProgress(f);
      });
      return true;
    };
    const HttpResponse answer = oauth_.perform(r);
    const bool ok = answer.status >= 200 && answer.status < 300 && !answer.cancelled && !answer.transport;
    if (!ok && !answer.cancelled) TLOG("Share failed: status %ld", answer.status);
    RunLoop::main().performOnMain([this, alive, run, ok, cancel] {
      // A share that was cancelled, replaced or finished has had its outcome settled already, so
      // this answer must not reach the completion of a newer one.
      if (!alive.lock() || !*alive.lock() || run != run_ || cancel->load()) return;
      finish(ok ? 0 : kFailedCode);
    });
  });
}

void SoundSharing::finish(int error) {
  if (cancel_) *cancel_ = true;
  ++run_;
  if (dialog_) dialog_->dismiss();
  dialog_.reset();
  // Moved out and called last: the completion may start another share, which sets completion_,
  // dialog_ and run_ anew, and nothing here may touch them afterwards.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(error);
}

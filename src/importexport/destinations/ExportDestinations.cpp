// Alerts have no title and one "Common - Ok" button, on the alerts mount.
#include "importexport/destinations/ExportDestinations.h"

#include <unistd.h>

#include "app/services/CloudStorage.h"
#include "app/shell/AppAlert.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/ImportExportSettingsKeys.h"
#include "importexport/destinations/DocumentsCopy.h"
#include "importexport/mail/MailHandover.h"
#include "importexport/sharing/SoundSharing.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Strings.h"

using tarvo::Strings;

namespace {
void alert(const char* key) {
  AppAlert::show("", Strings::localized(key));
}
// The take is somewhere the user can reach it, not only in the export popup.
void sent() {
  tarvo::NotificationCenter::defaultCenter().post(ImportExportNotifications::kStagetoolsexportSent);
}
}  // namespace

// Without both the id and the secret sharing_ stays null, which the other methods read as the
// service being off.
ExportDestinations::ExportDestinations() {
  SoundSharing::Settings s = SoundSharing::settingsFromDefaults();
  if (!s.clientId.empty() && !s.clientSecret.empty()) sharing_ = std::make_unique<SoundSharing>(s);
}

ExportDestinations::ExportDestinations(std::unique_ptr<SoundSharing> sharing)
    : sharing_(std::move(sharing)) {}

// Defined here, where SoundSharing is a complete type, as the unique_ptr needs that to delete it.
ExportDestinations::~ExportDestinations() = default;

std::string ExportDestinations::webaddress() {
  return tarvo::UserDefaults::standard().stringForKey(ImportExportSettingsKeys::kProductWebAddress,
                                                      "https://tarvo.app/");
}

// The cloud storage only has to exist, not be signed in, since choosing it can start the sign-in.
// An unknown index counts as off.
bool ExportDestinations::enabled(int index, const CloudStorage* cloud) const {
  switch (index) {
    case kCloud: return cloud != nullptr;
    case kSharing: return sharing_ && sharing_->enabled();
    case kClipboard:
    case kMail:
    case kDocuments: return true;
    default: return false;
  }
}

bool ExportDestinations::signedin(const CloudStorage* cloud) const {
  return (cloud && cloud->linked()) || (sharing_ && sharing_->linked());
}

bool ExportDestinations::readable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

// The path returned can carry another name than the recording: when "take.wav" is taken it ends in
// "take (2).wav", so the confirmation shows the path actually written.
std::string ExportDestinations::documents(const Recording& recording) {
  if (!readable(recording.path)) {
    alert("Common - Error");
    return {};
  }
  const std::string written =
      DocumentsCopy::copy(recording.path, tarvo::AppPaths::documents(), recording.name);
  if (written.empty()) {
    alert("Common - Error");
    return {};
  }
  sent();
  AppAlert::show("", AppAlert::format("Export - Documents confirm", written));
  return written;
}

bool ExportDestinations::checkmail() {
  if (MailHandover::canSendMail()) return true;
  alert("Export - Mail error");
  return false;
}

// True means that the hand-over has started, not that a mail program took it; that answer comes
// later through the callback. When the recording cannot be read, `ended` is not called, so the
// caller has to act on false itself.
bool ExportDestinations::mail(const Recording& recording, std::function<void()> ended) {
  if (!checkmail()) return false;
  // The name is copied because `recording` is only a reference and may be gone when the client
  // answers.
  auto done = [ended = std::move(ended), name = recording.name](bool handed, const std::string& attachment) {
    if (handed) {
      sent();
    } else {
      // The attachment is the hand-over's, in this run's temporary folder:
      // the take is kept where the user's recordings live.
      const std::string kept = DocumentsCopy::copy(attachment, tarvo::AppPaths::documents(), name);
      // Only a copy that was really kept counts as sent; without one the user gets the other alert
      // and no notification goes out.
      if (kept.empty()) {
        alert("Export - Mail not kept");
      } else {
        sent();
        AppAlert::show("", AppAlert::format("Export - Mail no program", tarvo::AppPaths::forDisplay(kept)));
      }
    }
    if (ended) ended();
  };
  if (!readable(recording.path) ||
      !MailHandover::send(
          {mailsubject(), MailHandover::exportBody(webaddress()), recording.path, recording.name}, done)) {
    alert("Common - Error");
    return false;
  }
  return true;
}

// `done` also runs after a refusal, so a caller that blocked its popup before calling can release
// it there in every case.
void ExportDestinations::share(const std::string& wavpath, tarvo::View* host, std::function<void()> done) {
  if (!sharing_ || !readable(wavpath)) {
    alert("Common - Error");
    if (done) done();
    return;
  }
  sharing_->share(wavpath, "Tarvo", false, host, [done](int error) {
    if (error == 0) sent();
    // Closing the dialog without sharing is the user's choice, so it raises no alert, but it posts
    // no sent notification either.
    if (error != 0 && error != SoundSharing::kCancelledCode) alert("Export - SoundCloud error");
    if (done) done();
  });
}

// Uploading means that the upload was started, and its outcome is not part of the answer. After
// SigningIn nothing has been queued here: the recording is not remembered, and the caller has to
// start the upload once the account is connected.
ExportDestinations::CloudStep ExportDestinations::cloud(CloudStorage* cloud, const Recording& recording) {
  if (!cloud || !readable(recording.path)) {
    alert("Common - Error");
    return CloudStep::Refused;
  }
  if (cloud->linked()) {
    TLOG("export_end_dropbox isLinked=true");
    cloud->upload(recording.name, recording.path);
    return CloudStep::Uploading;
  }
  TLOG("export_end_dropbox isLinked=false");
  cloud->connect();
  return CloudStep::SigningIn;
}

// The linked state is checked before signing out, so a long press on a service without an account
// shows no confirmation. True tells the caller that its buttons and account caption need
// refreshing.
bool ExportDestinations::longpress(int index, CloudStorage* cloud) {
  TLOG("destinationlongtouchup index=%i", index);
  if (index == kCloud && cloud && cloud->linked()) {
    cloud->disconnect();
    alert("Export - DropBox logout confirm");
    return true;
  }
  if (index == kSharing && sharing_ && sharing_->linked()) {
    sharing_->signout();
    alert("Export - SoundCloud logout confirm");
    return true;
  }
  return false;
}

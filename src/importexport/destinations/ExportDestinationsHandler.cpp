// The export popup's destinations as a state machine of notifications and fades.
#include "importexport/destinations/ExportDestinationsHandler.h"

#include "app/AppNotifications.h"
#include "app/services/CloudStorage.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/cloud/NotSetUpMark.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/export/StageToolsProcessingView.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

namespace {
void post(const char* name, Value object = {}) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}
// One set of options for fading out in stepaside and back in through aacdone and resume, so the
// directions match.
const AnimationOptions kFade{0.2, 0, AnimationCurve::EaseIn, {}};
}  // namespace

// Everything after a tap arrives as a notification: the constructor ties each name to one method,
// and the methods hand the export on to one another through these names and the ends of fades.
ExportDestinationsHandler::ExportDestinationsHandler(StageToolsExportView& popup, ViewController& vc,
                                                     std::unique_ptr<ExportDestinations> destinations)
    : popup_(popup), vc_(vc), destinations_(std::move(destinations)) {
  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  // A notification without a number becomes -1, which destination() refuses.
  on(N::kMbuttonTouchupExportDestination,
     [this](const Notification& n) { destination(int(n.object.asInt(-1))); });
  on(N::kMbuttonLongtouchupExportDestination,
     [this](const Notification& n) { destinationlongtouchup(int(n.object.asInt(-1))); });
  on(AppNotifications::kStagetoolsexportDropboxConnected,
     [this](const Notification&) { dropboxconnected(); });
  on(AppNotifications::kStagetoolsexportDropboxConnectedcancel,
     [this](const Notification&) { dropboxconnectedcancel(); });
  on(N::kStagetoolsexportAacdropboxdone, [this](const Notification&) { aacdropboxdone(); });
  on(N::kStagetoolsexportDropboxDone, [this](const Notification&) { dropboxdone(); });
  on(N::kStagetoolsexportDropboxError, [this](const Notification&) { dropboxerror(); });
  on(N::kStagetoolsexportAacdone, [this](const Notification&) { aacdone(); });
  on(N::kStagetoolsexportResume, [this](const Notification&) { resume(); });
  // Accounts can change while the popup is away, so the buttons are brought up to date at each
  // showing.
  on(AppNotifications::kStagetoolsexportShow, [this](const Notification&) { updatebuttons(); });
  updatebuttons();
  // CANCEL of the processing popup during an upload; a handler that is gone
  // cancels nothing, and never unsets a newer handler's cancel.
  StageToolsProcessingView::setUploadCancel([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    if (CloudStorage* cloud = vc_.dropbox()) cloud->uploadcancel();
  });
}

// The take lies under this fixed name; the name the user sees comes from getfilename when it is
// sent.
std::string ExportDestinationsHandler::wavpath() {
  return AppPaths::temporaryFile("session.wav");
}

std::string ExportDestinationsHandler::m4apath() {
  return AppPaths::temporaryFile("session.m4a");
}

// Without the switch the answer is false, so the WAVE recording goes out.
bool ExportDestinationsHandler::compressed() const {
  return popup_.compressedquality() && popup_.compressedquality()->ison();
}

void ExportDestinationsHandler::updatebuttons() {
  for (int i = 0; i < 5; ++i)
    if (MButton* b = popup_.destinationbutton(i)) {
      const bool enabled = destinations_->enabled(i, vc_.dropbox());
      b->setDisabled(!enabled);
      // The services are off only while their settings are missing.
      if (i == ExportDestinations::kCloud || i == ExportDestinations::kSharing) NotSetUpMark::set(*b, !enabled);
    }
  popup_.setaccountcaption(destinations_->signedin(vc_.dropbox()) ? Strings::localized("Export - Logout")
                                                                  : "");
}

// destination() turns touches off once an export is accepted, so each way out of an export has to
// turn them on again, here or through resume().
void ExportDestinationsHandler::touches(bool on) {
  if (View* v = popup_.exportview()) v->setUserInteractionEnabled(on);
}

// `then` runs when the fade has ended, or at once when there is no view, so callers need no case
// of their own for that.
void ExportDestinationsHandler::stepaside(std::function<void()> then) {
  View* v = popup_.exportview();
  if (!v) return then();
  Animator::shared().animate(
      kFade, [v] { v->setAlpha(0); }, [then](bool) { then(); });
}

// Starts an export. All refusals come before touches are turned off and before anything fades, so
// a refused tap leaves the popup usable.
void ExportDestinationsHandler::destination(int i) {
  TLOG("destination index=%i", i);
  // Kept because the later notifications carry no index: destinationprocess and dropboxconnected
  // read it to know what to go on with.
  currentdestination_ = i;
  if (i < 0 || i > 4 || !destinations_->enabled(i, vc_.dropbox())) return;
  if (i == ExportDestinations::kMail && !ExportDestinations::checkmail()) return;
  if (!ExportDestinations::readable(wavpath())) {
    AppAlert::show("", Strings::localized("Common - Error"));
    return;
  }
  touches(false);
  // Mail and Documents need the m4a file first, so the export stops at the processing popup and
  // goes on in aacdone. The clipboard is left out because it takes the WAVE recording whatever the
  // switch says.
  if (compressed() && (i == ExportDestinations::kMail || i == ExportDestinations::kDocuments)) {
    stepaside([] { post(N::kStagetoolsprocessingShow, Value(0)); });
  } else if (i == ExportDestinations::kCloud) {
    stepaside([this] {
      // Fetched again after the fade instead of being captured before it, since it may no longer
      // be there; the popup then simply comes back.
      CloudStorage* cloud = vc_.dropbox();
      if (!cloud) return resume();
      if (cloud->linked()) {
        TLOG("export_end_dropbox isLinked=true");
        dropboxprocess();
      } else {
        TLOG("export_end_dropbox isLinked=false");
        // The path ends here for now and goes on in dropboxconnected or dropboxconnectedcancel.
        cloud->connect();
      }
    });
  } else if (i == ExportDestinations::kSharing) {
    ViewController* vc = &vc_;
    // The popup is not faded for the share dialog, so turning the touches on again is all that is
    // left to do.
    destinations_->share(wavpath(), vc->mount(RootMount::StagePopups), [this] { touches(true); });
  } else {
    destinationprocess();
  }
}

// Sends to the destination kept in currentdestination_, either straight from the tap or from
// aacdone once the m4a file is there. Apart from a started mail, each case falls through to the
// end, where touches return.
void ExportDestinationsHandler::destinationprocess() {
  const bool m4a = compressed();
  const ExportDestinations::Recording r{m4a ? m4apath() : wavpath(),
                                        StageToolsExportView::getfilename(m4a ? "m4a" : "wav")};
  switch (currentdestination_) {
    case ExportDestinations::kClipboard:
      TLOG("destinationprocess audiocopy");
      // Always the WAVE recording, under the take's name.
      post(N::kPopupAudiocopyShowtool, Value::dictionary()
                                           .set("filepath", wavpath())
                                           .set("filename", StageToolsExportView::getfilename("wav")));
      break;
    case ExportDestinations::kDocuments: ExportDestinations::documents(r); break;
    case ExportDestinations::kMail: {
      // The mail client may take seconds to open, or to say there is none:
      // meanwhile the processing popup says the mail is being prepared.
      auto ended = std::make_shared<bool>(false);
      // The client may answer before the fade is over. The flag, shared by both callbacks, records
      // that: the processing popup is then never shown, as its hide notification has already gone
      // by, and the export popup returns instead. An answer after the fade finds the processing
      // popup up and hides it.
      if (!ExportDestinations::mail(r, [ended] {
            *ended = true;
            post(N::kStagetoolsprocessingHide);
          }))
        break;
      stepaside([this, ended] {
        if (*ended) return resume();
        post(N::kStagetoolsprocessingShow, Value(StageToolsProcessingView::kMailRole));
      });
      return;  // the touches come back with the popup (resume)
    }
    default: break;
  }
  touches(true);
}

void ExportDestinationsHandler::destinationlongtouchup(int index) {
  // Signing out may leave no account, and the logout caption must then disappear.
  if (destinations_->longpress(index, vc_.dropbox())) updatebuttons();
}

// Reached when already signed in or right after connecting. Compressed, it shows the processing
// popup with role 3 and the upload follows in aacdropboxdone; otherwise it shows role 4 and
// uploads the WAVE recording at once.
void ExportDestinationsHandler::dropboxprocess() {
  TLOG("dropboxprocess");
  if (compressed()) {
    post(N::kStagetoolsprocessingShow, Value(3));
    return;
  }
  // Posted before the upload starts, so that the hide notification of an upload that ends quickly
  // comes after it.
  post(N::kStagetoolsprocessingShow, Value(4));
  if (CloudStorage* cloud = vc_.dropbox()) cloud->upload(StageToolsExportView::getfilename("wav"), wavpath());
}

void ExportDestinationsHandler::dropboxconnected() {
  // Goes on only when the cloud was the last destination tapped; a connection reported after
  // another choice must not start an upload.
  if (currentdestination_ != ExportDestinations::kCloud) return;
  TLOG("dropboxconnected");
  updatebuttons();
  dropboxprocess();
}

void ExportDestinationsHandler::dropboxconnectedcancel() {
  TLOG("dropboxconnecteddropboxconnectedcancel");
  touches(true);
  resume();
}

void ExportDestinationsHandler::aacdropboxdone() {
  // The processing popup is already up from the m4a step, so only its role changes, from 3 to 4.
  post(N::kStagetoolsprocessingRoleupdate, Value(4));
  if (CloudStorage* cloud = vc_.dropbox()) cloud->upload(StageToolsExportView::getfilename("m4a"), m4apath());
}

// The processing popup is told to hide before the export popup fades back in, and the confirmation
// comes last.
void ExportDestinationsHandler::dropboxdone() {
  post(N::kStagetoolsexportSent);
  post(N::kStagetoolsprocessingHide);
  resume();
  AppAlert::show("", Strings::localized("Export - DropBox confirm"));
}

// Restores the popup as after a success, but posts no sent notification and shows no confirmation.
void ExportDestinationsHandler::dropboxerror() {
  post(N::kStagetoolsprocessingHide);
  resume();
}

// The export popup is brought back before the file is sent, because a Documents copy ends with
// touches turned on and needs the popup visible by then. Mail fades it out again in
// destinationprocess.
void ExportDestinationsHandler::aacdone() {
  UIController::instance().currentpopup = POPUP_EXPORT;
  View* v = popup_.exportview();
  if (!v) return destinationprocess();
  Animator::shared().animate(
      kFade, [v] { v->setAlpha(1); }, [this](bool) { destinationprocess(); });
}

// The common way back to the export popup after a cancel, an error or a finished upload. Touches
// return only when the fade has ended, so a half-visible popup takes no taps.
void ExportDestinationsHandler::resume() {
  UIController::instance().currentpopup = POPUP_EXPORT;
  View* v = popup_.exportview();
  if (!v) return;
  Animator::shared().animate(
      kFade, [v] { v->setAlpha(1); }, [this](bool) { touches(true); });
}

/*
 * Builds one track's row of buttons and ties them to notifications. Presses go out as posts
 * carrying the row's index, except play, which is handled here, and the cloud button, which calls
 * the shared hook. Results come back as two separate notifications, one with the sample's name and
 * source, one with the path of the converted file. The row holds a player only after the second,
 * and that player is what makes it count as filled.
 */
#include "importexport/import/ImportRowView.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/cloud/NotSetUpMark.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace names = ImportExportNotifications;
namespace look = ControlsLook;

namespace {

// A function-local static is built on first use, so the hook can be set before any row exists,
// whatever the order in which globals start up.
ImportRowView::CloudHook& cloudHook() {
  static ImportRowView::CloudHook hook;
  return hook;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

// The steady clock does not jump when the system time is changed. Its start is arbitrary, so only
// differences between two readings mean anything.
double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Source buttons in order, with the import type each one stands for.
constexpr const char* kSourceTypes[5] = {"dropbox", "micro", "ipod", "itunes", "audiopaste"};
// The space each source title keeps free at either side of its cell.
constexpr double kSourceMargin = 8;

}  // namespace

void ImportRowView::setCloudHook(CloudHook hook) {
  cloudHook() = std::move(hook);
}

ImportRowView::ImportRowView(const Rect& frame, int index) : View(frame), index_(index) {
  setTag(index);
  const UIController& ui = UIController::instance();
  const double u = ui.uiratio;
  // Where plateform is 1 the row does without its 250-unit file name cell, and the source buttons
  // move left by that much: the first starts at 400 - 250 = 150 units, right where the title cell
  // ends.
  const double p = ui.plateform == 1 ? 250 * u : 0;
  const std::string i = std::to_string(index);
  const Font small(look::fontMedium, 18 * u), large(look::fontMedium, 22 * u);

  playbutton_ =
      std::make_shared<MButton>(Rect{0, 0, 50 * u, 50 * u - 1}, names::kRoleImportTrackplayPrefix + i, "",
                                "play", Color::rgb(0x111516), Color::rgb(0x212B2E));
  playbutton_->addgap({1, 0});
  trimbutton_ =
      std::make_shared<MButton>(Rect{50 * u, 0, 50 * u, 50 * u - 1}, names::kRoleImportTracktrimPrefix + i,
                                "", "userkit_waveform", Color::rgb(0x54666B), Color::rgb(0x324247));
  trimbutton_->updatefont(small);
  tracknamebutton_ =
      std::make_shared<MButton>(Rect{100 * u, 0, 50 * u, 50 * u - 1}, names::kRoleImportTrackname,
                                ui.gettracktitle(index), "", Color::rgb(0x324247), Color::rgb(0x54666B));
  tracknamebutton_->setDisabled(true, false);
  tracknamebutton_->updatefont(large);
  trackfilenamebutton_ =
      std::make_shared<MButton>(Rect{150 * u, 0, 250 * u - 1, 50 * u - 1}, names::kRoleImportTrackfilename,
                                " ", "", Color::rgb(0x324247), Color::rgb(0x54666B));
  trackfilenamebutton_->updatetext("");  // a label that starts empty
  trackfilenamebutton_->setDisabled(true, false);
  trackfilenamebutton_->setLabelAdjustsFontSize(false);
  trackfilenamebutton_->updatealignment(TextAlignment::Left);
  trackfilenamebutton_->addgap({10 * u, 0});
  trackfilenamebutton_->updatefont(large);
  // The source buttons take this cell's place when plateform is 1.
  trackfilenamebutton_->setHidden(ui.plateform == 1);
  for (auto& b : {playbutton_, trimbutton_, tracknamebutton_, trackfilenamebutton_}) addSubview(b);

  // The order of roles and titles must match kSourceTypes, because trackupdate() picks the button
  // to select by its position in that table.
  const std::string roles[5] = {names::kRoleImportTrackdropboxPrefix, names::kRoleImportTrackmicrophonePrefix,
                                names::kRoleImportTrackipodPrefix, names::kRoleImportTrackitunesPrefix,
                                names::kRoleImportTrackaudiopastePrefix};
  // Named by what each is on the desktop; the cloud keeps its service's name.
  const char* titles[5] = {"Userkit - Source cloud", "Userkit - Microphone", "Userkit - Source music",
                           "Userkit - Source documents", "Userkit - Source clipboard"};
  // With u = 1 and the full width, button 2 starts at 400 + 200 = 600 and is 99 wide, which leaves
  // a 1-unit gap before the next.
  for (int s = 0; s < 5; ++s) {
    auto b = std::make_shared<MButton>(Rect{400 * u - p + 100 * u * s, 0, 100 * u - 1, 50 * u - 1},
                                       roles[s] + i, Strings::localized(titles[s]), "", Color::rgb(0x54666B),
                                       Color::rgb(0x324247));
    b->updatefont(small);
    addSubview(b);
    sourcebuttons_.push_back(b);
  }
  // The longer titles (MICROPHONE, DOCUMENTS) keep a margin in their cells:
  // all five at the size the longest fits.
  MButton::fittitles({sourcebuttons_[0].get(), sourcebuttons_[1].get(), sourcebuttons_[2].get(),
                      sourcebuttons_[3].get(), sourcebuttons_[4].get()},
                     kSourceMargin * u);
  // The cloud source waits for the cloud service's handler, which only a
  // service with its settings gives.
  if (!cloudHook()) {
    sourcebuttons_[0]->setDisabled(true);
    NotSetUpMark::set(*sourcebuttons_[0], true);
  }
  // Needs the buttons built above. It leaves play and trim disabled until a converted file
  // arrives.
  trackreset();

  auto& nc = NotificationCenter::defaultCenter();
  auto on = [&](const std::string& name, std::function<void(const Notification&)> fn) {
    observers_.push_back(nc.addObserver(name, std::move(fn)));
  };
  // The button roles end in the track number, so a row hears only its own presses. The reset and
  // the two update notifications at the end carry no number in their names and reach the rows
  // alike.
  const std::string up = AppNotifications::kMbuttonTouchupPrefix;
  on(up + names::kRoleImportTrackplayPrefix + i, [this](const Notification&) { play(); });
  on(up + names::kRoleImportTracktrimPrefix + i, [this](const Notification&) {
    // The display notification is a toggle: the first post hides the open import popup, the second
    // asks for the trim popup. The payload is the track index and not a KitImport, so ImportView
    // keeps the import it has.
    post(AppNotifications::kPopupImportDisplay);
    post(names::kPopupImporttrimDisplay);
  });
  on(up + names::kRoleImportTrackmicrophonePrefix + i, [this](const Notification&) {
    post(AppNotifications::kPopupImportDisplay);
    post(names::kPopupImportmicDisplay);
  });
  on(up + names::kRoleImportTrackitunesPrefix + i, [this](const Notification&) {
    post(AppNotifications::kPopupImportDisplay);
    post(names::kPopupImportitunesDisplay);
  });
  on(up + names::kRoleImportTrackipodPrefix + i,
     [this](const Notification&) { post(names::kPopupImportIpod); });
  on(up + names::kRoleImportTrackaudiopastePrefix + i,
     [this](const Notification&) { post(names::kPopupImportaudiopasteShowtool); });
  // The press length is measured from here: down at 100.0 and up at 101.5 hands the hook 1.5
  // seconds.
  on(AppNotifications::kMbuttonTouchdownPrefix + std::string(names::kRoleImportTrackdropboxPrefix) + i,
     [this](const Notification&) { dropboxtouchtime_ = nowSeconds(); });
  on(up + names::kRoleImportTrackdropboxPrefix + i, [this](const Notification&) {
    // The hook is looked up at the press and not kept by the row, so one set or emptied after the
    // row was built is respected.
    if (cloudHook()) cloudHook()(index_, static_cast<float>(nowSeconds() - dropboxtouchtime_));
  });
  on(AppNotifications::kPopupImportTrackReset, [this](const Notification&) { trackreset(); });
  on(names::kPopupImportTrackUpdate, [this](const Notification& n) { trackupdate(n.object); });
  on(names::kPopupImportTrackfileUpdate, [this](const Notification& n) { trackfileupdate(n.object); });
}

ImportRowView::~ImportRowView() {
  if (audioplayer_) audioplayer_->stop();
}

void ImportRowView::post(const char* name) const {
  NotificationCenter::defaultCenter().post(name, Value(index_));
}

void ImportRowView::unselectsources() {
  for (auto& b : sourcebuttons_) b->setSelected(false);
}

int ImportRowView::selectedsource() const {
  for (size_t s = 0; s < sourcebuttons_.size(); ++s)
    if (sourcebuttons_[s]->isselected()) return int(s);
  return -1;
}

// Dropping the player makes isEmpty() true, and ImportView::submit() then refuses the kit until
// this track gets a sample again.
void ImportRowView::trackreset() {
  playbutton_->setDisabled(true);
  trimbutton_->setDisabled(true);
  unselectsources();
  if (audioplayer_) audioplayer_->stop();
  audioplayer_.reset();
  currentfilename_.clear();
  currentimporttype_.clear();
}

void ImportRowView::trackupdate(const Value& payload) {
  // A payload without a track index gives -1, which matches no row of the popup, where indexes run
  // from 0 to 5.
  if (payload.intFor("trackindex", -1) != index_) return;
  const std::string filename = payload.stringFor("filename");
  const std::string type = payload.stringFor("importtype");
  trackfilenamebutton_->updatetext(upper(filename));
  unselectsources();
  // A type outside the table selects nothing: "itunes" selects button 3, while "builtin", sent for
  // the samples of a bundled kit, leaves selectedsource() at -1.
  for (int s = 0; s < 5; ++s)
    if (type == kSourceTypes[s]) sourcebuttons_[size_t(s)]->setSelected(true);
  // Kept as received, while the label shows upper case: ImportView::savekit() writes these two
  // into the kit.
  currentfilename_ = filename;
  currentimporttype_ = type;
}

// Comes alone after a recording or a trim, without trackupdate(), so the name and the selected
// source then stay as they were.
void ImportRowView::trackfileupdate(const Value& payload) {
  if (payload.intFor("trackindex", -1) != index_) return;
  // The old player is stopped before it is replaced, so two previews of one track do not sound
  // together.
  if (audioplayer_) audioplayer_->stop();
  audioplayer_ = PreviewPlayer::create(payload.stringFor("filepath"));
  playbutton_->setDisabled(false);
  trimbutton_->setDisabled(false);
}

void ImportRowView::play() {
  if (!audioplayer_) return;
  // A press during playback starts the sample over; it does not pause it.
  if (audioplayer_->isPlaying())
    audioplayer_->setCurrentTime(0);
  else
    audioplayer_->play();
}

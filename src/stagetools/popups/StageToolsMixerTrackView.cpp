/*
 * Lays out a mixer column and keeps its look in step with the stage. A tap on the mute button
 * arrives as a notification carrying the button's tag; the matching track flips the status in the
 * stage's mixer settings and posts a status update, on which the tracks read the stage again. The
 * muted state is not stored here, so a change made through togglemute from another place shows up
 * the same way.
 */
#include "stagetools/popups/StageToolsMixerTrackView.h"

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;

namespace {
// The status knob of a family's mixer settings.
constexpr int kTrackStatusKnob = 4;
const char* const kPictures[] = {"mixer_circle", "mixer_square", "mixer_triangle", "mixer_rectangle"};
}  // namespace

StageToolsMixerTrackView::StageToolsMixerTrackView(const Rect& frame, int shapetype)
    : View(frame), shapetype_(shapetype) {
  const double r = UIController::instance().uiratio, W = frame.size.width;
  setBackgroundColor(ControlsLook::slatedark);

  mutebutton_ = std::make_shared<MButton>(Rect{0, 0, W, 86 * r}, StageToolsNotifications::kRoleMixerMute, "",
                                          "", Color{0, 0, 0, 0.2}, Color::clear());
  mutebutton_->setTag(shapetype);
  addSubview(mutebutton_);

  shapeimgview_ = std::make_shared<ImageView>(Rect{W / 2 - 31 * r, 16 * r, 62 * r, 62 * r});
  // The check keeps a family outside 0 to 3 from reading past the four names; such a track has no
  // picture.
  if (shapetype >= 0 && shapetype < 4) shapeimgview_->setImage(Image::named(kPictures[shapetype]));
  // The picture lies over the mute button, so it must let touches through to it.
  shapeimgview_->setUserInteractionEnabled(false);
  addSubview(shapeimgview_);

  // Rows step by 80: at a ratio of 1 the knobs start at 96, 176, 256 and 336, and the last one
  // ends at 416.
  for (int role = 0; role < 4; ++role) {
    knobs_[role] = std::make_shared<MixerKnobView>(Rect{0, (96 + 80 * role) * r, W, 80 * r}, shapetype, role);
    addSubview(knobs_[role]);
  }

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(StageToolsNotifications::kStagetoolsmixerStatusupdate,
                                      [this](const Notification&) { mixerstatusupdate(); }));
  // The fallback of -1 matches none of the families 0 to 3.
  observers_.push_back(nc.addObserver(StageToolsNotifications::kMbuttonTouchupMixerMute,
                                      [this](const Notification& n) { mute(int(n.object.asInt(-1))); }));
}

StageToolsMixerTrackView::~StageToolsMixerTrackView() = default;

void StageToolsMixerTrackView::show() {
  for (auto& k : knobs_) k->songupdaterender();
  mixerstatusupdate();
}

void StageToolsMixerTrackView::mixerstatusupdate() {
  const auto& stage = UIController::instance().stage;
  // Without a stage the family counts as playing.
  const bool muted = stage && int(stage->mixersettings_get(shapetype_, kTrackStatusKnob)) == kMuted;
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseOut, "mixertrackstatus"},
                             [this, muted] {
                               setBackgroundColor(muted ? ControlsLook::darkhigh : ControlsLook::slatedark);
                               const double a = muted ? 0.3 : 1;
                               shapeimgview_->setAlpha(a);
                               for (auto& k : knobs_) k->setAlpha(a);
                             });
  mutebutton_->setSelected(muted);
}

void StageToolsMixerTrackView::mute(int tag) {
  if (tag == shapetype_) togglemute(shapetype_);
}

void StageToolsMixerTrackView::togglemute(int family) {
  const auto& stage = UIController::instance().stage;
  if (!stage || family < 0 || family > 3) return;
  const int status = int(stage->mixersettings_get(family, kTrackStatusKnob));
  // Whatever status is not 0 goes back to 0, not just kMuted: 0 becomes 3, and 3 becomes 0.
  stage->mixersettings_setstatus(family, kTrackStatusKnob, status == 0 ? kMuted : 0);
  stage->mixermuteupdatobjects();
  // Posted after the setting is written, because the tracks read the status back from the stage;
  // posted earlier, they would show the old one.
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsmixerStatusupdate);
  MSongManager::instance().saveneeded();
}

// The mixer popup: one track per basic shape family (mute, picture, four
// knobs) and the master-volume bar, turned by half a turn so that it fills
// from its visual bottom. It has no model of its own: the tracks write the
// current stage's mixer settings and the bar the engine's master volume.
// Opened by STAGETOOLSMIXER_SHOW, closed by STAGETOOLSMIXER_HIDE; the
// tutorial hears that the mixer closed once the fade out has ended.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "stagetools/popups/StageToolsMixerTrackView.h"
#include "stagetools/popups/StageToolsPopup.h"
#include "stagetools/popups/VolumeSliderBar.h"

class StageToolsMixerView : public StageToolsPopup {
 public:
  StageToolsMixerView();
  ~StageToolsMixerView() override;

  // Column width and track height in points: 100 by 432 on tablets, the
  // width scaled with the interface (74 by 314 on phones).
  static double columnwidth();
  static double trackheight();

  void show() { open(); }
  void hide() { close(kFadeOut); }

  tarvo::View* contentview() const { return contentview_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  StageToolsMixerTrackView* track(int family) const { return tracks_[family].get(); }
  VolumeSliderBar* volumesliderbar() const { return volumesliderbar_.get(); }

  static constexpr double kFadeOut = 0.15;

 protected:
  void refresh() override;
  void closed() override;

 private:
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> contentview_;
  std::array<std::shared_ptr<StageToolsMixerTrackView>, 4> tracks_;
  std::shared_ptr<VolumeSliderBar> volumesliderbar_;
  std::vector<tarvo::ObserverToken> observers_;
};

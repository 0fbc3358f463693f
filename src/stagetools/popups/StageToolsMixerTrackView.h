// One shape family's track of the mixer: a mute button with the family's
// picture over it and the family's four knobs (volume, pitch, length, pan).
// Every track hears every mute tap and takes only those tagged with its
// family; after a mute change all tracks re-read their status and show a
// muted family darkened, its picture and knobs faint.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "app/controls/MixerKnobView.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"

class StageToolsMixerTrackView : public tarvo::View {
 public:
  // The status knob's value of a muted family (0 when it plays).
  static constexpr int kMuted = 3;

  StageToolsMixerTrackView(const tarvo::Rect& frame, int shapetype);
  ~StageToolsMixerTrackView() override;

  int shapetype() const { return shapetype_; }
  // Reloads the knobs from the stage and shows the mute status.
  void show();
  // Shows the family's mute status.
  void mixerstatusupdate();
  // Mutes a playing family of the current stage or lets a muted one play:
  // its objects follow, every track and overlay is told, the song is marked
  // for saving.
  static void togglemute(int family);

  MButton* mutebutton() const { return mutebutton_.get(); }
  tarvo::ImageView* shapeimgview() const { return shapeimgview_.get(); }
  MixerKnobView* knob(int role) const { return knobs_[role].get(); }

 private:
  void mute(int tag);

  int shapetype_;
  std::shared_ptr<MButton> mutebutton_;
  std::shared_ptr<tarvo::ImageView> shapeimgview_;
  std::array<std::shared_ptr<MixerKnobView>, 4> knobs_;
  std::vector<tarvo::ObserverToken> observers_;
};

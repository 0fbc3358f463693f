// The kits popup: one paged strip of kits per sounding family (circle,
// square, triangle, rectangle). A strip that comes to rest after a flick on
// another kit makes it the family's kit and loads it; a drag released at rest
// or a tap chooses nothing. Per family a mute toggle (the mixer's status,
// shown by a dark overlay over the strip) and NEW, which hands over to the
// user-kit import popup; user kits carry edit (the same hand-over) and delete.
// SAVE keeps the four kits as a new named user set or writes them into the
// user set being edited; CANCEL and SAVE go back to the kit-set chooser.
//
// Opened by STAGETOOLSKITS_SHOW in the chooser's place (the chooser dimmed
// the stage and showed the import dimming layer) with the set to edit, and by
// the import popup handing back to the same edit; STAGETOOLSKITS_HIDE closes
// it when another popup takes its place, and then hides that layer too.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "stagetools/popups/StageToolsKitsRowView.h"
#include "stagetools/popups/StageToolsPopup.h"

class StageToolsKitsView : public StageToolsPopup {
 public:
  StageToolsKitsView();
  ~StageToolsKitsView() override;

  // STAGETOOLSKITS_SHOW: nothing while open.
  void show();
  // STAGETOOLSKITS_HIDE: fades out and hides the import dimming layer.
  void hidenotification();
  // CANCEL and the end of SAVE: closes and brings the chooser back.
  void hide();
  // STAGETOOLSKITS_UPDATE: rebuilds the strips on the current kits.
  void updatekits();

  void initkits();
  void updatekitsoffsets();
  void muteupdate();
  // The strip of `family` came to rest.
  void scrollViewDidEndDecelerating(int family);
  void mute(int family);
  void createnewkit(int family);
  void editkit(int family, int index);
  // Asks to confirm, then deletes the user kit.
  void deletekit(int family, int index);
  void savecurrentset();
  // Plays or pauses the stage as the command bar's play button does (no
  // control of the popup sends it).
  void navplay();
  // The kit-set table index of the user set being edited, -1 for a new set.
  int editmodesetindex() const { return editmodesetindex_; }

  static constexpr double kFadeIn = 0.2, kFadeOut = 0.15;

  tarvo::View* kitsview() const { return kitsview_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  tarvo::ScrollView* scrollview(int family) const { return scrollviews_[size_t(family)].get(); }
  tarvo::View* contentview(int family) const { return contentviews_[size_t(family)].get(); }
  tarvo::View* muteview(int family) const { return shapesmuteviews_[size_t(family)].get(); }
  MButton* mutebutton(int family) const { return mutebuttons_[size_t(family)].get(); }
  MButton* newbutton(int family) const { return newbuttons_[size_t(family)].get(); }
  MButton* cancelbutton() const { return cancelbutton_.get(); }
  MButton* savebutton() const { return savebutton_.get(); }
  // The rows of a strip, in position order.
  std::vector<StageToolsKitsRowView*> rows(int family) const;

 protected:
  void refresh() override;
  void closed() override;

 private:
  void initsubkits(int family);
  void updatekitsoffset(int family);
  void removerows();
  // Fades out for the import popup, which opens on the kit `filesfrom` and
  // hands back with STAGETOOLSKITS_SHOW; the import dimming layer stays.
  void handover(int importkitindex, int family, int filesfrom);
  // SET NAME, for the new set SAVE keeps.
  void asksetname();
  // An empty name (once cleaned) is refused with an alert whose OK asks again.
  void submitset(const std::string& typed);

  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> kitsview_;
  std::array<std::shared_ptr<tarvo::ScrollView>, 4> scrollviews_;
  std::array<std::shared_ptr<tarvo::View>, 4> contentviews_;
  std::array<std::shared_ptr<tarvo::View>, 4> shapesmuteviews_;
  std::array<std::shared_ptr<MButton>, 4> mutebuttons_, newbuttons_;
  std::shared_ptr<MButton> cancelbutton_, savebutton_;
  int editmodesetindex_ = 0;
  std::vector<tarvo::ObserverToken> observers_;
};

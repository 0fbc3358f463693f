// The kit-set chooser: the factory sets or the user's own sets in a list, the
// current one marked; a tap on a row makes its set current. NEW and a user
// set's edit hand over to the kits popup, which brings the chooser back with
// STAGETOOLSETS_SHOW YES; a user set's delete removes it from the record.
//
// STAGETOOLSETS_SHOW NO (the command bar) opens it over the stage, closing the
// open popup; YES opens it in the kits popup's place. The list follows the
// current set on STAGETOOLSETS_UPDATESET and is rebuilt when the object is YES.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "stagetools/popups/StageToolsPopup.h"
#include "stagetools/popups/StageToolsSetsRowView.h"

class StageToolsSetsView : public StageToolsPopup {
 public:
  StageToolsSetsView();
  ~StageToolsSetsView() override;

  void show(bool back);
  void hide();
  void setsnew();
  void setsedit(int index);
  // `rebuild`: the notification carried an object.
  void updateset(bool rebuild);
  void setstypechange(int type);
  void setslistupdate();
  void scrolloffsetupdate();
  void updatesetstypebuttons();

  static constexpr double kFadeIn = 0.2, kFadeOut = 0.15;

  // 0 factory sets, 1 user sets; -1 before the first update.
  int setstype() const { return setstype_; }
  tarvo::View* setsview() const { return setsview_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  tarvo::ScrollView* setscrollview() const { return setscrollview_.get(); }
  tarvo::View* setscontentview() const { return setscontentview_.get(); }
  MButton* tarvosetsbutton() const { return tarvosetsbutton_.get(); }
  MButton* usersetsbutton() const { return usersetsbutton_.get(); }
  MButton* newuserkitbutton() const { return newuserkitbutton_.get(); }
  std::vector<StageToolsSetsRowView*> rows() const;

 protected:
  void refresh() override;
  void closed() override;

 private:
  // Fades out for the kits popup, which opens on the set being edited (-1: a new set).
  void handover(int editmodesetindex);

  int setstype_ = -1;
  bool closing_ = false;  // closed by hide(), not handed over
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::View> setsview_;
  std::shared_ptr<tarvo::ScrollView> setscrollview_;
  std::shared_ptr<tarvo::View> setscontentview_;
  std::shared_ptr<MButton> tarvosetsbutton_, usersetsbutton_, newuserkitbutton_;
  std::vector<tarvo::ObserverToken> observers_;
};

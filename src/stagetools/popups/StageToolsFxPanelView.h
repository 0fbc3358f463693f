// One effect slot's panel in the effects popup: the on/off button, a pager of
// the five offered effect types (its arrows and the wheel step one type, a
// drag settles on the nearest), a column of send toggles (which basic shape
// families feed the slot), the slot's XY pad and its dry/wet bar. It keeps no
// state: the slot lives in the current Session (through the effect
// controller), the sends in the current stage's send matrix.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "app/controls/SliderBar.h"
#include "platform/ui/Button.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ScrollView.h"
#include "stagetools/popups/StageToolsFxTrackPadView.h"

class StageToolsFxPanelView : public tarvo::View {
 public:
  // The effect types the pager offers, in page order.
  static constexpr std::array<int, 5> kFxIndexes = {3, 4, 7, 9, 6};
  static constexpr int kFamilies = 4;

  StageToolsFxPanelView(const tarvo::Rect& frame, int effectindex);
  ~StageToolsFxPanelView() override;

  int effectindex() const { return effectindex_; }
  // Everything from the model.
  void show();
  void panelupdate();
  void updateshape(int family);
  // The pager has settled on a page: it becomes the slot's effect type.
  void scrollViewDidEndDecelerating();

  // The pager's page for an effect type; a type it does not offer shows page 0.
  static int pagefortype(int effecttype);
  int currentpage() const;

  MButton* onoffbutton() const { return onoffbutton_.get(); }
  tarvo::ScrollView* fxsscrollview() const { return fxsscrollview_.get(); }
  tarvo::Button* leftarrowbutton() const { return leftarrowbutton_.get(); }
  tarvo::Button* rightarrowbutton() const { return rightarrowbutton_.get(); }
  MButton* shapebutton(int family) const { return shapebuttons_[family].get(); }
  StageToolsFxTrackPadView* trackpadview() const { return trackpadview_.get(); }
  SliderBar* drywetsliderbar() const { return drywetsliderbar_.get(); }

 private:
  void buildpager(double w, double u);
  void onoff(const tarvo::Notification& n);
  void shapetouchup(const tarvo::Notification& n);
  void lfoupdate(const tarvo::Notification& n);

  int effectindex_;
  std::shared_ptr<MButton> onoffbutton_;
  std::shared_ptr<tarvo::ScrollView> fxsscrollview_;
  std::shared_ptr<tarvo::View> fxscontentview_;
  std::shared_ptr<tarvo::Button> leftarrowbutton_, rightarrowbutton_;
  std::array<std::shared_ptr<MButton>, kFamilies> shapebuttons_;
  std::shared_ptr<StageToolsFxTrackPadView> trackpadview_;
  std::shared_ptr<SliderBar> drywetsliderbar_;
  std::vector<tarvo::ObserverToken> observers_;
};

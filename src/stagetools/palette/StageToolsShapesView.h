// The shapes palette: a column of buttons at the right edge of the stage page,
// one per kind of object the user can place, the eraser and MORE. A tap on a
// shape button chooses the stage's placing tool (a second tap on the source
// moves on the family it emits; the second effect pad is the pad tool with
// effect slot 1); dragging a shape button out through its left edge hands the
// finger to the stage, which places the object under it. The eraser deletes
// the object a finger holds, or else switches erase mode. MORE (and a quick
// vertical swipe on a shape button) moves between the pages of the column.
//
// The palette keeps no model: it reads and writes the current stage
// (UIController's `stage`) and asks and tells the tutorial. Button states are
// refreshed only while it is shown. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "stagetools/strips/StageToolsStrip.h"

class StageToolsShapesView : public StageToolsStrip {
 public:
  StageToolsShapesView();
  ~StageToolsShapesView() override;

  void show() override;
  void hide() override;

  // The four ball pictograms for the stage's skin.
  void skinupdate();
  // The source button shows the family the stage's sources emit.
  void shapestyperesetbuttons();
  // Selected states from the stage's tool, effect slot and erase mode.
  void shapestypeupdatebuttons();

  // A shape button was tapped or dragged out (its tag).
  void shapestype(int tag);
  void shapeseraser();
  void shapesmore();
  // A quick vertical swipe on a shape button; travel is positive upwards.
  void shapesscroll(double travel);
  void tutorial_show_shape(int code);
  void tutorial_show_eraser();

  MButton* eraserbutton() const { return eraserbutton_.get(); }
  MButton* morebutton() const { return morebutton_.get(); }
  // In column order: line, the four balls, source, black hole, planet, bumper,
  // cross, scale object, LFO object, effect pads 1 and 2.
  const std::vector<std::shared_ptr<MButton>>& shapesbuttons() const { return shapesbuttons_; }
  // The first shape button with that tag, nullptr when none.
  MButton* shapebutton(int tag) const;
  tarvo::ScrollView* shapesscrollview() const { return shapesscrollview_.get(); }
  tarvo::View* shapescontentview() const { return shapescontentview_.get(); }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }
  // The name of the picture a button shows.
  std::string pictogram(const MButton& button) const;

 private:
  void buildbuttons();
  void registerobservers();
  void setpictogram(MButton& button, const std::string& name);

  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::ScrollView> shapesscrollview_;
  std::shared_ptr<tarvo::View> shapescontentview_;
  std::shared_ptr<MButton> eraserbutton_, morebutton_;
  std::vector<std::shared_ptr<MButton>> shapesbuttons_;
  std::map<const MButton*, std::string> pictograms_;
  std::vector<tarvo::ObserverToken> observers_;
};

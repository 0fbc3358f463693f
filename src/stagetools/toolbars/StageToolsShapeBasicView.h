// The top row of the selected-object toolbar, shown for every selected
// object: REC and PLAY of the object's motion path, the value bars of its
// kind, the shape-type button, the static toggle, the LFO-parameter button and
// the close button. show() lays the row out for the selected object's kind and
// records the open toolbar in UIController; the buttons edit the selected
// object with one undo step each and mark the song for saving. The container
// shows, hides and places it. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "app/controls/SliderBar.h"
#include "platform/foundation/ObserverToken.h"
#include "stagetools/strips/StageToolsStrip.h"

class MObject;

class StageToolsShapeBasicView : public StageToolsStrip {
 public:
  // Frame (0, 0, ShapeToolbarLayout::width(), 50 x uiratio).
  StageToolsShapeBasicView();
  ~StageToolsShapeBasicView() override;

  // Lays the row out for the selected object (nothing without one).
  void show() override;
  // Records that no toolbar is open.
  void hide() override;

  // The shape-type pictogram, the static text colour and the LFO-parameter
  // title from the selected object.
  void shapetypebuttonupdate();
  void typebuttonupdate();
  void lfoparambuttonupdate();

  // Button actions (the buttons' touch-up notifications lead here); each does
  // nothing without a selected object.
  void autopath_rec();
  void autopath_play();
  void basicshapeshapetype();
  void basicshapestatic();
  void basicshapelfoparam();
  void remove();
  // The touch handler moved, resized or turned `o`, or an LFO changed its object.
  void basicshapeupdate(const MObject* o);

  MButton* autopathrecbutton() const { return autopathrecbutton_.get(); }
  MButton* autopathplaybutton() const { return autopathplaybutton_.get(); }
  MButton* shapetypebutton() const { return shapetypebutton_.get(); }
  MButton* staticbutton() const { return staticbutton_.get(); }
  MButton* lfoparambutton() const { return lfoparambutton_.get(); }
  MButton* eraserbutton() const { return eraserbutton_.get(); }
  SliderBar* sizesliderbar() const { return sizesliderbar_.get(); }
  SliderBar* angvelsliderbar() const { return angvelsliderbar_.get(); }
  SliderBar* timescalesliderbar() const { return timescalesliderbar_.get(); }
  SliderBar* lfofrequencysliderbar() const { return lfofrequencysliderbar_.get(); }
  SliderBar* switcherthresholdsliderbar() const { return switcherthresholdsliderbar_.get(); }
  tarvo::View* linebgview() const { return linebgview_.get(); }

 private:
  void buildcontrols();
  void observe();
  // A new size bar of that width in place of the old one.
  void rebuildsizebar(double width, int code);
  void autopathbuttonsupdate(const MObject& o);
  // The selected object, null without a stage or a selection.
  std::shared_ptr<MObject> selected() const;
  // The selected object after an undo snapshot of the stage; null, and no
  // snapshot, without a selection.
  std::shared_ptr<MObject> selectedwithundo() const;
  // After an edit of the selected object: the song is to be saved.
  static void edited();

  std::shared_ptr<MButton> autopathrecbutton_, autopathplaybutton_, shapetypebutton_, staticbutton_,
      lfoparambutton_, eraserbutton_;
  std::shared_ptr<SliderBar> sizesliderbar_, angvelsliderbar_, timescalesliderbar_, lfofrequencysliderbar_,
      switcherthresholdsliderbar_;
  std::shared_ptr<tarvo::View> linebgview_;
  std::vector<tarvo::ObserverToken> observers_;
};

// One custom scale in the scale-object toolbar's list: the root note and the
// scale name on two lines between a left and a right arrow. The arrows move
// the scale one place in the scale manager's list (the list is then rebuilt
// by its panel); a tap on the title opens the scale editor on the scale. The
// element of the current scale is drawn inverted, and redraws itself when the
// stage's scale object picks another current scale.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class StageToolsShapeScaleElementView : public tarvo::View {
 public:
  // index: the scale's place in the scale manager's custom scales (also the tag).
  StageToolsShapeScaleElementView(const tarvo::Rect& frame, int index, const std::string& title);
  ~StageToolsShapeScaleElementView() override;

  // Draws the element as current (inverted) or not, with the title's font
  // chosen by the element's width.
  void update();
  void left();
  void right();
  // Opens the scale editor on this scale.
  void edit();

  bool iscurrent() const;
  tarvo::Label* title() const { return title_.get(); }
  tarvo::Button* editbutton() const { return editbutton_.get(); }
  tarvo::Button* leftbutton() const { return leftbutton_.get(); }
  tarvo::Button* rightbutton() const { return rightbutton_.get(); }

 private:
  // After a move: the grid follows the current scale, the list is rebuilt.
  void moved();

  std::shared_ptr<tarvo::Label> title_;
  std::shared_ptr<tarvo::Button> editbutton_, leftbutton_, rightbutton_;
  tarvo::ObserverToken observer_;
};

// The selected object's toolbar: a panel at the bottom centre of the stage
// page that stacks, for the kind of the selected object, the basic row and
// below it the step grid and (once opened) the advanced panel of a source,
// the scale list of a scale object or the range panel of an LFO. It sizes
// itself to the panels it shows, growing upwards from the bottom edge, fades
// in and out, and ends the stage's selection when it closes. Whether the user
// opened a source's advanced panel outlives the selection. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "stagetools/strips/StageToolsStrip.h"

class StageToolsShapeView : public StageToolsStrip {
 public:
  struct Panels {
    std::shared_ptr<StageToolsStrip> basic;
    std::shared_ptr<StageToolsStrip> repeater;          // a source's step grid
    std::shared_ptr<StageToolsStrip> repeateradvanced;  // a source's life, push and angle
    std::shared_ptr<StageToolsStrip> scale;             // a scale object's scales
    std::shared_ptr<StageToolsStrip> lfo;               // an LFO's range
    // Turns the step-grid panel's ADVANCED button to the advanced panel's state.
    std::function<void(bool open)> updateadvancedbutton;
  };

  explicit StageToolsShapeView(Panels panels);
  ~StageToolsShapeView() override;

  void show() override;
  void hide() override;
  void showprepare();
  void repeateradvanceddisplay();
  void updateadvancedbutton(bool open);
  void shaperemoved(const tarvo::Value& object);
  // Also a press just outside the toolbar that a panel takes (the step grid's left edge).
  std::shared_ptr<tarvo::View> hitTest(tarvo::Point p) override;

  bool repeateradvanced() const { return repeateradvanced_; }
  const Panels& panels() const { return panels_; }
  tarvo::ImageView* shadowimgview() const { return shadowimgview_.get(); }

 private:
  // Bottom edge, horizontally centred, for the current height.
  void recentre();
  void setheight(double h);
  static double heightof(const std::shared_ptr<StageToolsStrip>& panel);
  void postadvancedbutton();
  void observe();

  Panels panels_;
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  bool repeateradvanced_ = false;
  bool showrepeateradvanced_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};

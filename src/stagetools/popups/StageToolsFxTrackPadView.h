// The XY pad of one effect slot: a finger sets the slot's X parameter from its
// horizontal position and Y from its vertical position (Y grows upwards); a
// cursor shows the point and two labels name what the axes control for the
// slot's effect type. It follows the stage's effect pad objects while the
// effects popup is open. With no effect in the slot (type 13) the cursor
// hides, both axes read "N/A", touches do nothing, and the slot is parked at
// X = Y = 1 until it has an effect again, when the pad's point is written back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class StageToolsFxTrackPadView : public tarvo::View {
 public:
  static constexpr int kNoEffect = 13;

  StageToolsFxTrackPadView(const tarvo::Rect& frame, int effectindex);

  int effectindex() const { return effectindex_; }
  // The pad's point goes to the centre, then updateparams.
  void show();
  // Cursor visibility, axis labels and cursor position from the slot.
  void updateparams();
  // A point clamped to the pad.
  tarvo::Point formattouchpoint(tarvo::Point p) const;
  // A pad point into the slot's X and Y.
  void updatefx(tarvo::Point p);

  // The axis labels of an effect type (empty for types without names).
  static std::pair<std::string, std::string> axislabels(int effecttype);

  float currentx() const { return currentx_; }
  float currenty() const { return currenty_; }
  tarvo::ImageView* cursor() const { return touchimgview_.get(); }
  tarvo::View* touchview() const { return touchview_.get(); }
  tarvo::Label* xparamlabel() const { return xparamlabel_.get(); }
  tarvo::Label* yparamlabel() const { return yparamlabel_.get(); }

  void touchesBegan(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesMoved(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesEnded(const tarvo::TouchSet& touches, const tarvo::Event& event) override;

 private:
  int effecttype() const;
  bool touchable() const { return effecttype() != kNoEffect; }
  void touchto(const tarvo::TouchSet& touches);
  void setcursor(double x, double y);
  void updatecursor(const tarvo::Notification& n);

  int effectindex_;
  std::shared_ptr<tarvo::View> touchview_;
  std::shared_ptr<tarvo::ImageView> touchimgview_;
  std::shared_ptr<tarvo::Label> xparamlabel_, yparamlabel_;
  float currentx_ = 0.5f, currenty_ = 0.5f;
  bool restorecurrentvalues_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};

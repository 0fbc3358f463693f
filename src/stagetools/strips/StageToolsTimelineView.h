// The timeline strip at the bottom of the stage page: the stage's motion
// timeline as a ruler of seconds (1200 frames to one ruler width, a mark per
// second) with a cursor, the current frame and its time, and buttons to go to
// the first frame, step the physics one frame and undo. The timeline records
// nothing, so the strip only ever shows the ruler it builds at start; it moves
// on and off screen with the other strips.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "stagetools/strips/StageToolsStrip.h"
#include "stagetools/strips/StageToolsTimelineScrollView.h"

class StageToolsTimelineView : public StageToolsStrip {
 public:
  static constexpr double kHeight = 80;
  static constexpr double kRulerHeight = 78;
  static constexpr int kFramesPerWidth = 1200;
  static constexpr int kFramesPerSecond = 60;
  static constexpr int kMarks = 50;

  StageToolsTimelineView();
  ~StageToolsTimelineView() override;

  void show() override;
  void hide() override;
  // The content's length from the number of frames (only while visible).
  void render();
  // The cursor at the current frame, scrolled into view when following.
  void cursorupdate();
  void currentframeupdate();
  // The current frame's time in seconds, "05.25" style.
  std::string timetostring() const;
  void nextframe();
  void firstframe();
  void undo();
  void autoscrollenable() { autoscroll_ = true; }

  bool autoscroll() const { return autoscroll_; }
  void setAutoscroll(bool a) { autoscroll_ = a; }

  StageToolsTimelineScrollView* scrollview() const { return scrollview_.get(); }
  tarvo::View* contentview() const { return contentview_.get(); }
  tarvo::View* cursorview() const { return cursorview_.get(); }
  tarvo::Label* timelabel() const { return timelabel_.get(); }
  tarvo::Label* currentframelabel() const { return currentframelabel_.get(); }
  const std::vector<std::shared_ptr<tarvo::View>>& marks() const { return marks_; }
  const std::vector<std::shared_ptr<tarvo::Label>>& secondlabels() const { return secondlabels_; }

 private:
  void buildruler();
  std::shared_ptr<tarvo::Button> makebutton(double x, const char* picture,
                                            void (StageToolsTimelineView::*action)());

  std::shared_ptr<StageToolsTimelineScrollView> scrollview_;
  std::shared_ptr<tarvo::View> contentview_;
  std::shared_ptr<tarvo::Label> timelabel_;
  std::shared_ptr<tarvo::View> cursorview_;
  std::shared_ptr<tarvo::Label> currentframelabel_;
  std::vector<std::shared_ptr<tarvo::Button>> buttons_;
  std::vector<std::shared_ptr<tarvo::View>> marks_;
  std::vector<std::shared_ptr<tarvo::Label>> secondlabels_;
  bool autoscroll_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};

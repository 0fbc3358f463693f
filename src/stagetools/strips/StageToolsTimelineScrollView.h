// The ruler's scroll view in the timeline strip: a touch seeks the stage's
// timeline to the frame under the finger, read along the content subview
// tagged kContentTag, and asks the strip to follow the cursor again.
#pragma once

#include "platform/ui/ScrollView.h"

class StageToolsTimelineScrollView : public tarvo::ScrollView {
 public:
  static constexpr int kContentTag = 1;

  using tarvo::ScrollView::ScrollView;

  void touchesBegan(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
};

// A scroll view that never lets a touch begin in its content once the touch
// is already moving when the content delay ends: a drag across buttons
// scrolls the strip instead of pressing them.
#pragma once

#include "platform/ui/ScrollView.h"

class CustomScrollView : public tarvo::ScrollView {
 public:
  CustomScrollView() = default;
  explicit CustomScrollView(const tarvo::Rect& frame) : ScrollView(frame) {}

  bool touchesShouldBegin(const tarvo::TouchSet& touches, const tarvo::Event& event,
                          tarvo::View* content) override;
};

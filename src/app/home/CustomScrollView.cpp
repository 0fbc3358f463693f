// Refuses the content a touch in the moved phase; otherwise the scroll
// view's own answer.
#include "app/home/CustomScrollView.h"

bool CustomScrollView::touchesShouldBegin(const tarvo::TouchSet& touches, const tarvo::Event& event,
                                          tarvo::View* content) {
  if (!touches.empty() && touches.front()->phase == tarvo::TouchPhase::Moved) return false;
  return ScrollView::touchesShouldBegin(touches, event, content);
}

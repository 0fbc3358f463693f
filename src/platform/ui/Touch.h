// A finger on the screen (or the mouse acting as one): its identity, phase,
// location in window points now and at the previous event, timestamp (UI clock
// seconds) and the view that was hit when it began, which receives it until it
// ends. An Event carries the touches of one dispatch.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace tarvo {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };
// The desktop mouse's buttons.
enum class MouseButton { Left, Middle, Right };

struct Touch {
  long id = 0;
  TouchPhase phase = TouchPhase::Began;
  Point windowLocation;
  Point previousWindowLocation;
  double timestamp = 0;
  int tapCount = 1;
  std::shared_ptr<View> view;  // the view hit at began
  Window* window = nullptr;

  // Location in the view's bounds space (nullptr: window space).
  Point locationInView(const View* v) const;
  Point previousLocationInView(const View* v) const;
};

using TouchSet = std::vector<const Touch*>;

struct Event {
  double timestamp = 0;
  TouchSet allTouches;
};

}  // namespace tarvo

// Mount view: see MountView.h.
#include "app/shell/MountView.h"

using namespace tarvo;

std::shared_ptr<View> MountView::hitTest(Point p) {
  std::shared_ptr<View> hit = View::hitTest(p);
  // The base search can answer this view itself; that becomes null.
  return hit.get() == this ? nullptr : hit;
}

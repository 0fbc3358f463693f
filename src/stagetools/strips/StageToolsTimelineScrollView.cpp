/*
 * Maps a touch on the ruler to a timeline frame by its share of the content's width.
 */
#include "stagetools/strips/StageToolsTimelineScrollView.h"

#include <cmath>

#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;

void StageToolsTimelineScrollView::touchesBegan(const TouchSet& touches, const Event&) {
  if (touches.empty()) return;
  View* content = nullptr;
  for (const auto& v : subviews())
    if (v->tag() == kContentTag) content = v.get();
  auto& stage = UIController::instance().stage;
  // An empty timeline leaves the content without width: nothing to seek along.
  if (content && stage && content->bounds().size.width > 0) {
    const double x = touches.front()->locationInView(content).x;
    MTimeline& timeline = stage->timeline();
    // With 1200 frames on a content 600 points wide, a touch at x = 150 gives 150 * 1200 / 600 =
    // frame 300, rounded to the nearest.
    timeline.seek(static_cast<int>(std::lround(x * timeline.framescount() / content->bounds().size.width)));
  }
  // Posted even when no seek took place.
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsTimelineAutoscroll);
}

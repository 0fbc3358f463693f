// MTimeline: the rebuilder hook and the archive registration of the record classes.
#include "stage/timeline/MTimeline.h"

#include "platform/foundation/ArchiveRegistry.h"
#include "stage/timeline/MTimelineFrame.h"
#include "stage/timeline/MTimelineObject.h"

namespace {
MTimeline::Rebuilder& rebuilderSlot() {
  static MTimeline::Rebuilder fn;
  return fn;
}
}  // namespace

void MTimeline::setRebuilder(Rebuilder fn) {
  rebuilderSlot() = std::move(fn);
}
const MTimeline::Rebuilder& MTimeline::rebuilder() {
  return rebuilderSlot();
}

void MTimeline::registerArchiveClasses() {
  tarvo::ArchiveRegistry::registerClass<MTimelineFrame>("MTimelineFrame");
  tarvo::ArchiveRegistry::registerClass<MTimelineObject>("MTimelineObject");
}

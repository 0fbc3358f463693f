/*
 * Pauses a playing stage on construction and remembers it, so resumestage() leaves a stage found
 * paused alone.
 */
#include "stagetools/kits/KitImport.h"

#include "stage/world/MStage.h"

KitImport::KitImport(int kitindex, int shapetype, MStage* stage)
    : kitindex_(kitindex), shapetype_(shapetype), resume_(stage && !stage->paused) {
  if (resume_) stage->pause();
}

void KitImport::resumestage(MStage* stage) const {
  if (resume_ && stage) stage->play();
}

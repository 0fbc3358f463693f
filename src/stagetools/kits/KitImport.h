// A user kit's import as the kits popup hands it to the import popup, the
// object of POPUP_IMPORT_DISPLAY: the user kit being edited (-1 for a new
// kit), the shape family it is made for (0 circle, 1 square, 2 triangle,
// 3 rectangle), and whether the stage was playing when it began. A playing
// stage is paused for the import and plays again when the import closes.
#pragma once

#include "platform/foundation/Value.h"

class MStage;

class KitImport : public tarvo::Object {
 public:
  // A new kit for the circle family; the stage is left as it is.
  KitImport() = default;
  // Pauses `stage` (none on the home page) when it plays.
  KitImport(int kitindex, int shapetype, MStage* stage);

  int kitindex() const { return kitindex_; }
  int shapetype() const { return shapetype_; }
  bool newkit() const { return kitindex_ < 0; }
  // Whether the import paused the stage.
  bool resume() const { return resume_; }
  // The import closed: plays `stage` again when the import paused it.
  void resumestage(MStage* stage) const;

 private:
  int kitindex_ = -1;
  int shapetype_ = 0;
  bool resume_ = false;
};

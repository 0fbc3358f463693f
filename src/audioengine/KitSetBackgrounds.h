// KitSetBackgrounds: what the kit manager needs of the app shell: the stage
// background picture name and colour that belong to a kit-set index. The shell's
// UI controller answers these from its two ten-entry lists (the index wraps).
#pragma once

#include <string>

class KitSetBackgrounds {
 public:
  virtual ~KitSetBackgrounds() = default;
  // Picture name for a set index >= 0 (for example "bg_3").
  virtual std::string getbgimgfilename(int index) const = 0;
  // Six hex digits for a set index >= 0 (for example "8e111b").
  virtual std::string getbgcolor(int index) const = 0;
};

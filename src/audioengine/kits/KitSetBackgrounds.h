// KitSetBackgrounds: what the kit manager needs of the app shell: the stage
// background picture name and colour that belong to a kit-set index. The
// defaults answer from the shell's two ten-entry lists (the index wraps); the
// shell may put its UI controller in their place.
#pragma once

#include <string>

class KitSetBackgrounds {
 public:
  virtual ~KitSetBackgrounds() = default;
  // Picture name for a set index (for example "bg_3").
  virtual std::string getbgimgfilename(int index) const;
  // Six hex digits for a set index (for example "8e111b").
  virtual std::string getbgcolor(int index) const;
};

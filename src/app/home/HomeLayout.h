// The home page's layout per device class: the frames of the page and of
// the parts the home page and its popups place (logo, overlay, stage
// container, song strip, button bar, the about and help controls, the options
// and about panels). Every placement of those parts is written here.
#pragma once

#include "platform/ui/Geometry.h"

struct HomeLayout {
  tarvo::Rect page;
  tarvo::Rect overlay;
  tarvo::Rect logo;
  tarvo::Rect stage;
  tarvo::Rect strip;
  tarvo::Rect bar;
  tarvo::Rect barbackground;  // inside the bar
  tarvo::Rect aboutcontrol;   // over the logo: opens the about popup
  tarvo::Rect optionspanel;   // inside the options popup's full-page view
  tarvo::Rect optionsclose;   // inside the options panel
  tarvo::Rect aboutpanel;     // inside the about popup's full-page view
  tarvo::Rect aboutversion;   // inside the about panel
  tarvo::Rect aboutpicture;   // inside the about panel
  tarvo::Rect aboutclose;     // inside the about panel

  // Tablet (plateform 0) or phone (1) layout.
  static HomeLayout forDevice(int plateform);
};

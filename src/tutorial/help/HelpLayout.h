// Where the help popup's parts stand for the device: the popup's frame, the
// backdrop behind its two buttons and their centres, the guide's frame with
// its backdrop, and the right shift of an iPhone X layout (62.5 points, with
// wider guide placeholder and background button). Pure values, from the
// layout ratios and screen size the UI state gives.
#pragma once

#include "platform/ui/Geometry.h"

struct HelpLayout {
  tarvo::Rect frame;          // the popup itself
  tarvo::Point center;        // where the popup is centred
  tarvo::Rect bgbutton;       // closes the popup, behind everything
  tarvo::Rect buttonsshadow;  // backdrop behind the two buttons
  tarvo::Rect guideshadow;    // backdrop of the guide
  tarvo::Rect guide;          // placeholder and guide view
  tarvo::Rect close;          // the guide's close button, beside its top right corner
  tarvo::Point activity;      // the (hidden) activity indicator's centre
  tarvo::Size button;         // each button's size
  tarvo::Point morehelpcenter, tutorialcenter;
  double fontsize = 26;
  // Between a button's edges and its title.
  double titlemargin = 16;
  double shift = 0;  // the iPhone X shift

  // u: the interface ratio; screen: the screen size in points.
  static HelpLayout make(double u, tarvo::Size screen, bool iPhoneX);
};

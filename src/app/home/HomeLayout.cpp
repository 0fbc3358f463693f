// Tablet frames are designed on 1024 x 768 points; the phone frames are the
// same composition on 568 x 320 (home parts by homeratio 0.44, controls by
// uiratio 0.74). The strip is as high as a tile row (353 + 27 points of
// shadow, times homeratio); the button bar holds NEW and HELP (2 x 170u).
#include "app/home/HomeLayout.h"

HomeLayout HomeLayout::forDevice(int plateform) {
  HomeLayout l;
  if (plateform == 1) {
    const double u = 0.74, hr = 0.44;
    l.page = {0, 0, 568, 320};
    l.overlay = l.page;
    l.stage = {0, 0, 1024, 577};  // scaled by the stage ratio into the page
    l.logo = {184, 14, 200, 44};
    l.strip = {0, 70, 568, 380 * hr};
    l.bar = {(568 - 340 * u) / 2, 262, 340 * u, 50 * u};
    l.barbackground = {-4 * u, 0, 348 * u, 59 * u};
    l.aboutcontrol = l.logo;
    l.optionspanel = {(568 - 550 * u) / 2, 120, 550 * u, 100 * u};
    l.optionsclose = {0, 50 * u, 550 * u, 50 * u};
    l.aboutpanel = {(568 - 300) / 2, 20, 300, 280};
    l.aboutversion = {0, 200, 300, 16};
    l.aboutpicture = {20, 118, 260, 44};
    l.aboutclose = {0, 0, 300, 280};
    return l;
  }
  l.page = {0, 0, 1024, 768};
  l.overlay = l.page;
  l.stage = l.page;
  l.logo = {312, 60, 400, 100};
  l.strip = {0, 200, 1024, 380};
  l.bar = {342, 630, 340, 50};
  l.barbackground = {-4, 0, 348, 59};
  l.aboutcontrol = l.logo;
  l.optionspanel = {237, 334, 550, 100};
  l.optionsclose = {0, 50, 550, 50};
  l.aboutpanel = {262, 134, 500, 500};
  l.aboutversion = {0, 440, 500, 20};
  l.aboutpicture = {50, 240, 400, 90};
  l.aboutclose = {0, 0, 500, 500};
  return l;
}

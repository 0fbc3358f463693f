// The help popup's layout for the tablet, a phone and an iPhone X.
#include <gtest/gtest.h>

#include "tutorial/help/HelpLayout.h"

using tarvo::Point;
using tarvo::Rect;

// Checks HelpLayout::make for a tablet, a phone and an iPhone X, each row giving the unit u, the
// screen and the numbers expected. The buttons sit 100 * u either side of the middle, as 412 and
// 612 do around 512. On the iPhone X the frame is 62.5 wider on each side, 687 + 125 = 812, and
// the buttons move right by 62.5.
TEST(HelpLayout, SizesAndShiftsTable) {
  struct Case {
    const char* name;
    double u;
    tarvo::Size screen;
    bool iphonex;
    Rect frame;
    Point morehelp, tutorial;
    double fontsize, guidewidth, bgwidth, shadowx;
  } cases[] = {
      {"tablet",
       1,
       {1024, 768},
       false,
       {0, 0, 1024, 768},
       {412, 384},
       {612, 384},
       26,
       1024 * 0.78,
       1024,
       302},
      {"phone", 0.5, {568, 320}, false, {0, 0, 568, 320}, {234, 160}, {334, 160}, 13, 568 * 0.78, 568, 179},
      {"iPhone X",
       0.5,
       {687, 320},
       true,
       {0, 0, 812, 320},
       {356, 160},
       {456, 160},
       13,
       687 * 0.78 + 100,
       812,
       62.5 + (687 - 210) / 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelpLayout l = HelpLayout::make(c.u, c.screen, c.iphonex);
    EXPECT_EQ(l.frame, c.frame);
    // The centre leaves the side strips out: 343.5 on the iPhone X, where the activity point is at
    // 406.
    EXPECT_EQ(l.center, Point(c.screen.width / 2, c.screen.height / 2));
    EXPECT_EQ(l.morehelpcenter, c.morehelp);
    EXPECT_EQ(l.tutorialcenter, c.tutorial);
    EXPECT_EQ(l.button, tarvo::Size(200 * c.u, 50 * c.u));
    EXPECT_DOUBLE_EQ(l.fontsize, c.fontsize);
    EXPECT_DOUBLE_EQ(l.guide.size.width, c.guidewidth);
    EXPECT_DOUBLE_EQ(l.bgbutton.size.width, c.bgwidth);
    EXPECT_DOUBLE_EQ(l.buttonsshadow.minX(), c.shadowx);
    EXPECT_DOUBLE_EQ(l.activity.x, (c.iphonex ? 62.5 : 0) + c.screen.width / 2);
  }
}

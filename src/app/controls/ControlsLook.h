// The interface's palette and fonts, shared by the buttons, bars and popups.
#pragma once

#include "platform/ui/Color.h"

namespace ControlsLook {
constexpr tarvo::Color rgb(int r, int g, int b) {
  return {r / 255.0, g / 255.0, b / 255.0, 1};
}
constexpr tarvo::Color cream = rgb(219, 202, 181);   // light text and fills
constexpr tarvo::Color nearblack = rgb(17, 21, 22);  // dark bars
constexpr tarvo::Color darkhigh = rgb(33, 43, 46);   // buttons / dark highlight
constexpr tarvo::Color slatedark = rgb(50, 66, 71);  // panels, touch highlight
constexpr tarvo::Color slate = rgb(84, 102, 107);    // grid lines and controls
constexpr tarvo::Color wine = rgb(98, 19, 28);       // active or alerting
constexpr tarvo::Color winehigh = rgb(144, 15, 27);
constexpr const char* fontMedium = "DINCond-Medium";
constexpr const char* fontBold = "DINCond-Bold";
constexpr const char* fontRegular = "DINCond-Regular";
}  // namespace ControlsLook

// Where the shapes palette and its parts sit. The palette is a column of
// square buttons, 50 points times the interface ratio, at the right edge of
// the page and centred on its height: the eraser on top, then the scrolling
// column of shape buttons, then (tablet) the MORE button.
//
// Tablet: 450 high (974..1024 x 159..609 on the 1024 x 768 page), clear of the
// corner buttons above and below; the scroll view shows seven buttons
// (50..400) of a 700-point column whose second page starts at 350. Phone: the
// scroll view shows seven and a half rows (375r) of the fifteen (750r, MORE
// last), so a swipe pages once to the end; 425r high in all.
#pragma once

#include "platform/ui/Geometry.h"

namespace ShapesPaletteLayout {

// Offset of the second page on every layout (not scaled).
inline constexpr double kSecondPage = 350;
// The shape pictograms are drawn larger than a button: shown in this box.
inline constexpr double kPictogram = 36;

double button();  // the side of every button
tarvo::Size size();
tarvo::Point center();
tarvo::Rect scrollframe();
tarvo::Size contentsize();
// The MORE button's frame: on the palette (tablet) or in the content (phone).
tarvo::Rect moreframe();
// The drop shadow's frame on the palette: beyond its left, top and bottom edges.
tarvo::Rect shadowframe();

}  // namespace ShapesPaletteLayout

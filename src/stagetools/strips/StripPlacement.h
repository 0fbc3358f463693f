// Where the strips of the stage page sit on the current screen: the width of
// the page (wider on the 812-point phones), its horizontal centre and the
// bottom edge that strips rest on or hide below.
#pragma once

namespace StripPlacement {

double pagewidth();
double centerx();
double bottom();

}  // namespace StripPlacement

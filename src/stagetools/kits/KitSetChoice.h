// The current kits of the four sounding families (0 circle, 1 square,
// 2 triangle, 3 rectangle) as the kit popups and the command bar change them:
// a family's kit index in the kit manager, the key of its ref in a kit set,
// and making a kit set current (each family takes the kit its ref names, the
// four kits are loaded into the sample slots, the stage shows the set's
// background). Main thread only.
#pragma once

#include <string>

class KitSetChoice {
 public:
  // "circleref", "squareref", "triangleref", "rectangleref"; "" outside 0..3.
  static std::string refkey(int family);
  // The family's current kit index in the kit table (-1 outside 0..3).
  static int kitindex(int family);
  static void setkitindex(int family, int index);
  // Loads the family's current kit into its six sample slots.
  static void loadkit(int family);
  // The ref of the family's current kit ("" when its index lies outside the table).
  static std::string kitref(int family);
  // Makes set `setindex` current and loads its kits; nothing outside the table.
  static void choose(int setindex);
};

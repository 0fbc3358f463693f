// Where the tutorial overlay's parts sit for a screen: the view over the whole
// screen (wider on the notched phone), the title and the two-line text in the
// upper band (clear of the palette's rings), the hand container and the ring
// (moved by the demonstrations) and the end-of-step image in the middle.
// While a popup is open over the stage the title and the text move together
// into the free band above or below it. Sizes follow the stage ratio.
#pragma once

#include <string>

#include "platform/ui/Geometry.h"

struct TutorialViewLayout {
  tarvo::Rect view;
  tarvo::Rect title;
  tarvo::Rect text;
  tarvo::Rect hand;       // the container; its images fill it, fingertip at the centre
  tarvo::Rect highlight;  // the ring, before a demonstration places it
  tarvo::Rect next;
  double titlesize = 40;  // font sizes in points
  double textsize = 30;
  double top = 50;     // the texts stay below this (the command bar)
  double margin = 10;  // between the texts and a popup they move clear of

  struct Texts {
    tarvo::Rect title, text;
  };
  // The title and the text clear of `popup` (the overlay's points): moved
  // together into the taller of the bands above and below it, a margin from
  // its edge; where they are when they do not meet it.
  Texts clearof(const tarvo::Rect& popup) const;

  // screensize: the logical screen; stageratio: the stage's scale;
  // notched: the wide phone; language: "ja" gets the smaller fonts.
  static TutorialViewLayout make(tarvo::Size screensize, float stageratio, bool notched,
                                 const std::string& language);
};

// What the basic object toolbar decides from the selected object's kind alone:
// which controls its row shows, which toolbar value it records, how the
// shape-type and LFO-parameter buttons step, and what they show. Pure
// functions of codes, so the panel and its tests share one reading.
#pragma once

#include <string>

namespace BasicToolbarRules {

// The row for one kind. A size bar width of 0 hides the size bar.
struct Row {
  double sizewidth = 0;
  bool shapetype = false;
  bool statictoggle = false;
  bool linebg = false;
  bool angvel = false;
  bool timescale = false;
  bool lforate = false;
  bool lfoparam = false;
  bool threshold = false;
};

// The row for shape code `code` on the phone layout (`phone`) or the tablet
// layout, `r` the interface ratio. Kinds with no row of their own (the car)
// show only the motion-path buttons and the close button.
Row row(int code, bool phone, double r);

// UIController's currentshapetoolbar for a selected object of that code
// (a switcher and any kind without a value of its own: 1).
int toolbarvalue(int code);

// The LFO parameter after `param` for an LFO attached to an object of shape
// code `attachedcode`, or to nothing when `attached` is false.
int nextlfoparam(int param, bool attached, int attachedcode);

// The localization key of the LFO-parameter button's title ("" for an
// unknown parameter).
std::string lfoparamtitlekey(int param);

// The shape-type pictogram for a ball family (0..3) and for an LFO curve
// type (0..2); "" for other values, which leave the picture as it is.
std::string ballpictogram(int family);
std::string lfopictogram(int lfotype);

}  // namespace BasicToolbarRules

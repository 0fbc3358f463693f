/*
 * Turns kind codes and LFO parameters into the toolbar's decisions through switches and small
 * ordered tables. The panel asks for a row and a toolbar value when it shows an object, and the
 * parameter step is asked for on each press of its button. Nothing here keeps state, and values
 * outside the tables fall back to a default row, a first entry or an empty string.
 */
#include "stagetools/toolbars/BasicToolbarRules.h"

#include <array>

#include "stage/objects/MObjectLfo.h"
#include "stage/objects/ObjectKind.h"

namespace BasicToolbarRules {

namespace {

// The step of a cycle: the entry after `param` in `order`, or the first entry
// for a parameter outside it.
template <size_t N>
int cycle(const std::array<int, N>& order, int param) {
  // With the order speed, gravity, tempo: gravity gives tempo, tempo wraps round to speed, and a
  // size parameter, which is not in the list, gives speed.
  for (size_t i = 0; i < N; ++i)
    if (order[i] == param) return order[(i + 1) % N];
  return order[0];
}

}  // namespace

// Starts from a row with everything off, so a kind only names what it shows. The widths must agree
// with the positions fixed in StageToolsShapeBasicView::buildcontrols(). For a ball on the tablet
// at r = 1 the size bar runs from 100 to 391, where the shape button starts. On a phone at r =
// 0.74 it runs from 74 to 251.34, again the shape button's left edge.
Row row(int code, bool phone, double r) {
  Row row;
  // The widths fill the space between the size bar's start (100r) and the
  // static button or the close button.
  switch (static_cast<ObjectKind>(code)) {
    case ObjectKind::Circle:
    case ObjectKind::Square:
    case ObjectKind::Triangle:
    case ObjectKind::Rectangle:
    case ObjectKind::Source:
      row.sizewidth = phone ? 258 - 109 * r : 291;
      row.shapetype = row.statictoggle = true;
      break;
    case ObjectKind::Line: row.linebg = true; break;
    case ObjectKind::Planet: row.sizewidth = phone ? 295 : 450; break;
    case ObjectKind::BlackHole:
    case ObjectKind::Bumper:
    case ObjectKind::FxPad:
      row.sizewidth = phone ? 295 - 109 * r : 341;
      row.statictoggle = true;
      break;
    case ObjectKind::Cross:
    case ObjectKind::Wheel:
      row.sizewidth = phone ? 147 : 241;
      row.angvel = true;
      break;
    case ObjectKind::Scale:
      row.sizewidth = phone ? (295 - 109 * r) / 2 : 170;
      row.statictoggle = row.timescale = true;
      break;
    case ObjectKind::Lfo: row.shapetype = row.lforate = row.lfoparam = true; break;
    case ObjectKind::Switcher: row.threshold = true; break;
    case ObjectKind::Car: break;
  }
  return row;
}

// 0 is not among the results: the panel's hide() writes it when no toolbar shows.
int toolbarvalue(int code) {
  switch (static_cast<ObjectKind>(code)) {
    case ObjectKind::Line: return 2;
    case ObjectKind::Source: return 3;
    case ObjectKind::BlackHole: return 5;
    case ObjectKind::Planet: return 6;
    case ObjectKind::Bumper: return 7;
    case ObjectKind::Wheel: return 8;
    case ObjectKind::Cross: return 9;
    case ObjectKind::Scale: return 10;
    case ObjectKind::Lfo: return 11;
    case ObjectKind::FxPad: return 12;
    default: return 1;
  }
}

// The list depends on the target, so a parameter left over from another target restarts at the
// first entry: volume on a wheel becomes size.
int nextlfoparam(int param, bool attached, int attachedcode) {
  using L = MObjectLfo;
  if (!attached) return cycle(std::array{int(L::kSpeed), int(L::kGravity), int(L::kTempo)}, param);
  switch (static_cast<ObjectKind>(attachedcode)) {
    case ObjectKind::Source:
      return cycle(std::array{int(L::kSize), int(L::kImpulseRatio), int(L::kImpulseAngle), int(L::kMute),
                              int(L::kVolume), int(L::kPitch), int(L::kLength), int(L::kPan)},
                   param);
    case ObjectKind::Cross:
    case ObjectKind::Wheel: return cycle(std::array{int(L::kSize), int(L::kSpin)}, param);
    case ObjectKind::FxPad: return cycle(std::array{int(L::kSize), int(L::kDryWet)}, param);
    default: break;
  }
  // Relies on the ball kinds having the lowest codes, up to Rectangle. Other kinds that get here
  // offer size alone, so an LFO already on size stays as it is.
  if (attachedcode <= kindcode(ObjectKind::Rectangle))
    return cycle(std::array{int(L::kSize), int(L::kMute), int(L::kVolume), int(L::kPitch), int(L::kLength),
                            int(L::kPan)},
                 param);
  return L::kSize;
}

std::string lfoparamtitlekey(int param) {
  // Indexed by parameter, so the order must follow MObjectLfo's constants. If kParamCount grows,
  // add a key too: a missing one would be a null pointer, which cannot become a string.
  static const std::array<const char*, MObjectLfo::kParamCount> keys = {
      "Settings - Speed",  "Settings - Gravity", "Settings - Tempo",  "Object - Size",    "Mixer - Volume",
      "Mixer - Pitch",     "Mixer - Length",     "Mixer - Pan",       "Object - Impulse", "Object - Angle",
      "Object - Velocity", "Mixer - Mute",       "Object - Fx volume"};
  return param >= 0 && param < MObjectLfo::kParamCount ? keys[size_t(param)] : "";
}

std::string ballpictogram(int family) {
  static const std::array<const char*, 4> names = {"shapespicto_circle", "shapespicto_square",
                                                   "shapespicto_triangle", "shapespicto_rectangle"};
  return family >= 0 && family < 4 ? names[size_t(family)] : "";
}

std::string lfopictogram(int lfotype) {
  static const std::array<const char*, 3> names = {"shapespicto_lfo_saw", "shapespicto_lfo_sin",
                                                   "shapespicto_lfo_square"};
  return lfotype >= 0 && lfotype < 3 ? names[size_t(lfotype)] : "";
}

}  // namespace BasicToolbarRules

// ObjectKind: the kinds of stage objects, each valued by the code that songs
// store under "shape_type" and that MObject::shape_type holds. The codes are
// part of the file format: never renumber them. The four balls double as the
// sound families 0..3 (mixer knobs, kits, effect sends).
//
// What each kind is beyond its code (collision type, file keys, placing
// defaults) lives in ObjectKindTable.
#pragma once

enum class ObjectKind : int {
  Circle = 0,
  Square = 1,
  Triangle = 2,
  Rectangle = 3,
  Line = 10,
  Source = 20,
  Planet = 21,
  BlackHole = 22,
  Bumper = 23,
  FxPad = 24,
  Car = 25,
  Cross = 26,
  Wheel = 27,
  Scale = 28,
  Lfo = 29,
  Switcher = 30,
};

// The stored code of a kind.
constexpr int kindcode(ObjectKind kind) {
  return static_cast<int>(kind);
}

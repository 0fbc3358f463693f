// ObjectKindTable: one definition per object kind, in the way a physics
// engine gives each body kind a definition with its defaults. A definition
// holds the kind's stored code, the collision types of its shapes, how the
// touch handler types it when placing it, the size of its picture, and the
// keys it stores in a song beyond every object's keys, each with its default
// and the check a value read from a file goes through.
//
// The song reader, the touch handler, the collision-type table and the
// renderer ask this table instead of knowing the kinds themselves. The table's
// order is the order of the collision types (StageCollisionTypes numbers them
// by it), so new kinds go at the end.
#pragma once

#include <cmath>
#include <span>

#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/ObjectKind.h"

class ObjectKindTable {
 public:
  // How a kind's own value read from a song file is brought into range.
  enum class Check {
    Integer,     // a finite number, clamped into lo..hi and cut to a whole number
    Real,        // a finite number clamped into lo..hi
    Angle,       // as Real, then taken modulo 2 pi
    Sign,        // as Integer, then -1 when below 0, else 1
    Boolean,     // any number (0 is false)
    Coordinate,  // required: a finite number within MObjectRecord::kMaxCoordinate
    Unread,      // written for other readers only; the object derives it again
  };
  // One key of a kind's object dictionary. A value that is missing, not a
  // number or not finite reads as `def`. An `optional` key is only taken
  // when the file has it (the object keeps its own value otherwise).
  struct FileKey {
    const char* name;
    Check check;
    double def, lo, hi;
    bool optional;
  };
  static constexpr double kMaxId = 10000000;
  static constexpr double kMaxCount = 1000000;
  static constexpr double kFar = 1e6;  // bound of values that only have to stay finite

  // How the touch handler types a kind it places: as the gesture asks (0),
  // or always dynamic or always static.
  enum class Placing { AsAsked, Dynamic, Static };

  struct Definition {
    ObjectKind kind;
    const char* collisiontype;      // of its main shape; also the kind's name
    const char* partcollisiontype;  // of the shapes of its parts (the car's wheels), or nullptr
    bool ball;                      // a ball: a sound family that plays notes; the stage limits their count
    bool spins;                     // turns on its own at the angular velocity `angvel`
    bool hastoolbar;                // a finger on it shows its object toolbar
    Placing placing;
    float viewside;  // side of its picture at size ratio 1, in points
    std::span<const FileKey> filekeys;
  };

  // Keys of the kinds that store more than every object's keys. Lines store
  // their end points in view coordinates (y down).
  struct LineKeys {
    static constexpr FileKey fromx{"from.x", Check::Coordinate, 0, 0, 0, false};
    static constexpr FileKey fromy{"from.y", Check::Coordinate, 0, 0, 0, false};
    static constexpr FileKey tox{"to.x", Check::Coordinate, 0, 0, 0, false};
    static constexpr FileKey toy{"to.y", Check::Coordinate, 0, 0, 0, false};
    static constexpr FileKey initlength{"initlength", Check::Unread, 0, 0, 0, false};
  };
  struct SourceKeys {
    static constexpr FileKey sourcecollcountbeforedie{
        "sourcecollcountbeforedie", Check::Integer, -1, -1, kMaxCount, false};
    static constexpr FileKey trackindex{"trackindex", Check::Integer, 0, -1, MObjectSource::kTrackCount,
                                        false};
    static constexpr FileKey sourceshapetype{"sourceshapetype", Check::Integer, 0, 0, 3, false};
    static constexpr FileKey impulseangle{"impulseangle", Check::Angle, M_PI / 2, -kFar, kFar, false};
    static constexpr FileKey impulseratio{"impulseratio", Check::Real, 0.5, 0, 1, false};
  };
  struct FxPadKeys {
    static constexpr FileKey effectindex{"effectindex", Check::Integer, 0, 0, 1, false};
  };
  struct LfoKeys {
    static constexpr FileKey lfotype{"lfotype", Check::Integer, MObjectLfo::kRamp, 0, 2, false};
    static constexpr FileKey lfoparam{
        "lfoparam", Check::Integer, MObjectLfo::kSpeed, 0, MObjectLfo::kParamCount - 1, false};
    static constexpr FileKey lfofrequency{"lfofrequency", Check::Real, 0.8, 0, 1, false};
    static constexpr FileKey lfomin{"lfomin", Check::Real, 0, 0, 1, false};
    static constexpr FileKey lfomax{"lfomax", Check::Real, 1, 0, 1, false};
    // Missing, the LFO keeps the value its parameter had when it was built.
    static constexpr FileKey currentparaminitvalue{
        "currentparaminitvalue", Check::Real, 0, -kFar, kFar, true};
    static constexpr FileKey direction{"direction", Check::Sign, 1, -1, 1, false};
    static constexpr FileKey curvevalue{"curvevalue", Check::Real, 0, -kFar, kFar, false};
    static constexpr FileKey squareparam{"squareparam", Check::Real, 0, -kFar, kFar, false};
    static constexpr FileKey sineparam{"sineparam", Check::Real, 0, -kFar, kFar, false};
    static constexpr FileKey attachedobjectID{"attachedobjectID", Check::Integer, -1, -1, kMaxId, true};
  };
  struct SwitcherKeys {
    static constexpr FileKey on{"on", Check::Boolean, 1, 0, 1, false};
    static constexpr FileKey collthreshold{"collthreshold", Check::Integer, 1, 1, kMaxCount, false};
    static constexpr FileKey attachedobjectID{"attachedobjectID", Check::Integer, -1, -1, kMaxId, true};
  };

  // Every kind once, in table order.
  static std::span<const Definition> all();
  // The definition of a stored code; nullptr for a code no kind has.
  static const Definition* find(int code);
  static const Definition& of(ObjectKind kind);
  // The code is one of the four balls (sound families 0..3).
  static bool isball(int code);
  // The type (0 dynamic, 1 static) a placed object of the kind gets when the
  // gesture asks for `asked`.
  static int placedtype(ObjectKind kind, int asked);
};

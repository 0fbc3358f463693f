// ObjectKindTable: the definitions, in the order of the collision types.
#include "stage/objects/ObjectKindTable.h"

#include <array>

using Key = ObjectKindTable::FileKey;

namespace {

using K = ObjectKindTable;
using Placing = ObjectKindTable::Placing;

// Holds one constant row per kind and answers questions about kinds from it. The key arrays come
// first because the rows keep spans over them, which stay valid as both have static storage.
// find() is the base lookup by stored code: of() and isball() go through it, and placedtype() goes
// through of(). Stored codes have gaps, so find() uses an index by code that it builds on first
// use.
constexpr Key kLineKeys[] = {K::LineKeys::fromx, K::LineKeys::fromy, K::LineKeys::tox, K::LineKeys::toy,
                             K::LineKeys::initlength};
// The same keys that MObjectSource::object2dict() adds to the base dictionary; the two must be
// kept in step.
constexpr Key kSourceKeys[] = {K::SourceKeys::sourcecollcountbeforedie, K::SourceKeys::trackindex,
                               K::SourceKeys::sourceshapetype, K::SourceKeys::impulseangle,
                               K::SourceKeys::impulseratio};
constexpr Key kFxPadKeys[] = {K::FxPadKeys::effectindex};
constexpr Key kLfoKeys[] = {
    K::LfoKeys::lfotype,   K::LfoKeys::lfoparam,        K::LfoKeys::lfofrequency,
    K::LfoKeys::lfomin,    K::LfoKeys::lfomax,          K::LfoKeys::currentparaminitvalue,
    K::LfoKeys::direction, K::LfoKeys::curvevalue,      K::LfoKeys::squareparam,
    K::LfoKeys::sineparam, K::LfoKeys::attachedobjectID};
constexpr Key kSwitcherKeys[] = {K::SwitcherKeys::on, K::SwitcherKeys::collthreshold,
                                 K::SwitcherKeys::attachedobjectID};

// kind, collision type, part collision type, ball, spins, toolbar, placing, picture side, keys
constexpr ObjectKindTable::Definition kDefinitions[] = {
    {ObjectKind::Circle, "circle", nullptr, true, false, true, Placing::AsAsked, 100, {}},
    {ObjectKind::Square, "square", nullptr, true, false, true, Placing::AsAsked, 100, {}},
    {ObjectKind::Triangle, "triangle", nullptr, true, false, true, Placing::AsAsked, 100, {}},
    {ObjectKind::Rectangle, "rectangle", nullptr, true, false, true, Placing::AsAsked, 100, {}},
    {ObjectKind::Line, "line", nullptr, false, false, true, Placing::Static, 100, kLineKeys},
    {ObjectKind::Source, "source", nullptr, false, false, true, Placing::Static, 100, kSourceKeys},
    {ObjectKind::Planet, "planet", nullptr, false, false, true, Placing::Static, 100, {}},
    {ObjectKind::BlackHole, "blackhole", nullptr, false, false, true, Placing::Static, 100, {}},
    {ObjectKind::Bumper, "bumper", nullptr, false, false, true, Placing::Static, 100, {}},
    {ObjectKind::FxPad, "fx", nullptr, false, false, true, Placing::Dynamic, 100, kFxPadKeys},
    {ObjectKind::Car, "car", "carwheel", false, false, false, Placing::AsAsked, 100, {}},
    // A cross's picture is two bars of 200 x 25: twice a ball's side.
    {ObjectKind::Cross, "cross", nullptr, false, true, true, Placing::Dynamic, 200, {}},
    {ObjectKind::Wheel, "wheel", nullptr, false, true, true, Placing::Dynamic, 100, {}},
    {ObjectKind::Scale, "scale", nullptr, false, false, true, Placing::Dynamic, 100, {}},
    {ObjectKind::Lfo, "lfo", nullptr, false, false, true, Placing::Static, 100, kLfoKeys},
    {ObjectKind::Switcher, "switcher", nullptr, false, false, true, Placing::Static, 100, kSwitcherKeys},
};

}  // namespace

std::span<const ObjectKindTable::Definition> ObjectKindTable::all() {
  // A view of the constant array: nothing is copied, and it stays valid for the whole run.
  return kDefinitions;
}

const ObjectKindTable::Definition* ObjectKindTable::find(int code) {
  // Codes are small: one slot per code, filled once (the collision handlers ask on every contact).
  static const auto byCode = [] {
    // That makes 31 slots for 16 rows; gaps such as 4..9 stay null. A kind with a code above 30
    // needs a larger array, since the loop below skips codes that do not fit.
    std::array<const Definition*, kindcode(ObjectKind::Switcher) + 1>
        slots{};  // the switcher has the highest code
    for (const Definition& d : kDefinitions)
      if (kindcode(d.kind) >= 0 && kindcode(d.kind) < static_cast<int>(slots.size()))
        slots[static_cast<size_t>(kindcode(d.kind))] = &d;
    // The language runs this initialiser once, even when several threads make the first call.
    return slots;
  }();
  // Tested before the cast, which would turn a negative code into a huge index.
  if (code < 0 || code >= static_cast<int>(byCode.size())) return nullptr;
  return byCode[static_cast<size_t>(code)];
}

const ObjectKindTable::Definition& ObjectKindTable::of(ObjectKind kind) {
  const Definition* d = find(kindcode(kind));
  // A reference cannot be null, so a kind without a row would answer as a circle.
  return d ? *d : kDefinitions[0];  // every enumerator has a row (the table's test checks it)
}

bool ObjectKindTable::isball(int code) {
  const Definition* d = find(code);
  // An unknown code is simply not a ball. Nor is a source (20), although it has a sound family.
  return d && d->ball;
}

int ObjectKindTable::placedtype(ObjectKind kind, int asked) {
  // A planet asked for as 0 still gets 1, a cross asked for as 1 gets 0, and a circle gets what
  // was asked. Leaving out a default lets the compiler warn when a new Placing value is not
  // handled.
  switch (of(kind).placing) {
    case Placing::Dynamic: return 0;
    case Placing::Static: return 1;
    case Placing::AsAsked: break;
  }
  return asked;
}

/*
 * Turns Chipmunk's raw shapes and object pointers into records that own what they name. Each
 * pointer is locked into a shared one on recording, so an object taken off the stage stays alive
 * until clear() drops both lists.
 */
#include "stage/world/StageContacts.h"

#include <cmath>
#include <utility>

namespace {

// Room for the contacts of a busy step from the start.
constexpr size_t kReservedContacts = 256;

std::shared_ptr<MObject> heldobject(cpShape* s) {
  // A shape without an object has null user data and yields null.
  auto* o = static_cast<MObject*>(cpShapeGetUserData(s));
  return o ? o->weak_from_this().lock() : nullptr;
}

}  // namespace

StageContacts::StageContacts() {
  recorded_.reserve(kReservedContacts);
  removals_.reserve(kReservedContacts);
}

void StageContacts::recordswallow(MObject* ball) {
  StageContact c;
  c.kind = StageContact::Kind::Swallow;
  c.a = ball ? ball->weak_from_this().lock() : nullptr;
  record(std::move(c));
}

void StageContacts::recordfirstcontact(cpArbiter* arb) {
  CP_ARBITER_GET_SHAPES(arb, sa, sb);
  StageContact c;
  c.a = heldobject(sa);
  c.b = heldobject(sb);
  c.typeb = cpShapeGetCollisionType(sb);
  // The absolute value ignores which way the normal points: impulse (3, 4) on normal (0, -1) gives
  // -4, kept as 4.
  c.impulse = std::fabs(cpvdot(cpArbiterTotalImpulse(arb), cpArbiterGetNormal(arb)));
  record(std::move(c));
}

void StageContacts::record(StageContact c) {
  recorded_.push_back(std::move(c));
}

void StageContacts::scheduleremove(MObject* o) {
  if (auto held = o ? o->weak_from_this().lock() : nullptr) removals_.push_back(std::move(held));
}

void StageContacts::clear() {
  recorded_.clear();
  removals_.clear();
}

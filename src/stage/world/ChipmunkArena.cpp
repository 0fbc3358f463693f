/*
 * Hands out Chipmunk bodies, circles and polygons from slabs instead of one heap allocation each.
 * Each structure has its own pool: take adds a slab when no slot is free, and the new functions
 * run Chipmunk's init on the slot. The free functions ask the pools who owns a pointer, then
 * destroy and recycle it, or leave it to Chipmunk's own free.
 */
#include "stage/world/ChipmunkArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {  // the structures' sizes
#include <chipmunk/chipmunk_structs.h>
}

namespace {

// About 32 KB a slab: a few pages, and few slabs for thousands of objects.
constexpr size_t kSlabBytes = 32 * 1024;

// Rounds up so that neighbouring slots stay aligned: with an alignment of 16, 100 bytes become
// 112.
size_t roundedslot(size_t size) {
  constexpr size_t a = alignof(std::max_align_t);
  return (size + a - 1) / a * a;
}

size_t slotsperslab(size_t slotsize) { return std::max<size_t>(1, kSlabBytes / slotsize); }

}  // namespace

ChipmunkArena::Pool::Pool(size_t slotsize) : slotsize_(roundedslot(slotsize)) {}

void* ChipmunkArena::Pool::take() {
  if (free_.empty()) {
    const size_t n = slotsperslab(slotsize_);
    auto slab = std::make_unique<std::byte[]>(n * slotsize_);
    const auto start = reinterpret_cast<std::uintptr_t>(slab.get());
    // Kept sorted, because owns searches it by halves.
    starts_.insert(std::upper_bound(starts_.begin(), starts_.end(), start), start);
    // Handed out from the slab's start onwards.
    for (size_t i = n; i-- > 0;) free_.push_back(slab.get() + i * slotsize_);
    slabs_.push_back(std::move(slab));
  }
  void* slot = free_.back();
  free_.pop_back();
  // A recycled slot still holds its last object's bytes, while Chipmunk's init expects zeroed
  // memory, as its own alloc provides.
  std::memset(slot, 0, slotsize_);
  ++inuse_;
  return slot;
}

// The slot must come from this pool and be given once; a second give would hand it to two owners.
void ChipmunkArena::Pool::give(void* slot) {
  free_.push_back(slot);
  --inuse_;
}

// Only the last slab starting at or before the address can hold it. With 3000-byte slabs at 1000
// and 5000, address 4500 is checked against the first, which ends at 4000, and is refused.
bool ChipmunkArena::Pool::owns(const void* p) const {
  const auto b = reinterpret_cast<std::uintptr_t>(p);
  auto it = std::upper_bound(starts_.begin(), starts_.end(), b);
  if (it == starts_.begin()) return false;
  --it;
  return b < *it + slotsperslab(slotsize_) * slotsize_;
}

ChipmunkArena::ChipmunkArena()
    : bodies_(sizeof(cpBody)), circles_(sizeof(cpCircleShape)), polys_(sizeof(cpPolyShape)) {}

ChipmunkArena::~ChipmunkArena() = default;

cpBody* ChipmunkArena::newBody(cpFloat mass, cpFloat moment) {
  return cpBodyInit(static_cast<cpBody*>(bodies_.take()), mass, moment);
}

cpBody* ChipmunkArena::newStaticBody() {
  cpBody* b = newBody(0, 0);
  cpBodySetType(b, CP_BODY_TYPE_STATIC);
  return b;
}

cpShape* ChipmunkArena::newCircle(cpBody* body, cpFloat radius, cpVect offset) {
  return reinterpret_cast<cpShape*>(
      cpCircleShapeInit(static_cast<cpCircleShape*>(circles_.take()), body, radius, offset));
}

cpShape* ChipmunkArena::newPoly(cpBody* body, int count, const cpVect* verts, cpTransform transform,
                                cpFloat radius) {
  return reinterpret_cast<cpShape*>(
      cpPolyShapeInit(static_cast<cpPolyShape*>(polys_.take()), body, count, verts, transform, radius));
}

void ChipmunkArena::freeBody(cpBody* body) {
  if (!body) return;
  if (!bodies_.owns(body)) {
    cpBodyFree(body);
    return;
  }
  cpBodyDestroy(body);
  bodies_.give(body);
}

void ChipmunkArena::freeShape(cpShape* shape) {
  if (!shape) return;
  Pool* pool = circles_.owns(shape) ? &circles_ : polys_.owns(shape) ? &polys_ : nullptr;
  if (!pool) {
    cpShapeFree(shape);
    return;
  }
  // Destroy comes first, since a polygon with many vertices holds heap memory that the recycled
  // slot would lose.
  cpShapeDestroy(shape);
  pool->give(shape);
}

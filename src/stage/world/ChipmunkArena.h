// ChipmunkArena: the memory of a stage's Chipmunk bodies and shapes, in slabs
// of like-sized slots (bodies, circles, polygons each their own). The step's
// solver and collision pass read every moving body and shape of the space; made
// one by one with Chipmunk's own allocation, each sits among the other
// allocations of its object (pictures, layers, strings), some kilobytes from the
// next, or wherever a freed block was; here they lie side by side, so a step
// walks a few hundred pages instead of thousands.
//
// A freed slot is destroyed (Chipmunk's cpBodyDestroy / cpShapeDestroy) and
// taken by the next body or shape of its size. freeBody / freeShape accept what
// Chipmunk's own constructors made too and free it with cpBodyFree /
// cpShapeFree, so a body or shape from either source goes the same way.
// The arena must outlive every body and shape it made; main thread only.
#pragma once

#include <chipmunk/chipmunk.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ChipmunkArena {
 public:
  ChipmunkArena();
  ~ChipmunkArena();
  ChipmunkArena(const ChipmunkArena&) = delete;
  ChipmunkArena& operator=(const ChipmunkArena&) = delete;

  // As cpBodyNew, cpBodyNewStatic, cpCircleShapeNew and cpPolyShapeNew.
  cpBody* newBody(cpFloat mass, cpFloat moment);
  cpBody* newStaticBody();
  cpShape* newCircle(cpBody* body, cpFloat radius, cpVect offset);
  cpShape* newPoly(cpBody* body, int count, const cpVect* verts, cpTransform transform, cpFloat radius);
  // Destroys and frees (nullptr does nothing). The space must no longer hold it.
  void freeBody(cpBody* body);
  void freeShape(cpShape* shape);

  // Slots in use, for the tests.
  size_t bodiesInUse() const { return bodies_.inUse(); }
  size_t shapesInUse() const { return circles_.inUse() + polys_.inUse(); }

 private:
  // Slots of one size, taken from slabs that stay until the arena goes.
  class Pool {
   public:
    explicit Pool(size_t slotsize);
    void* take();  // zeroed, as calloc gives
    void give(void* slot);
    bool owns(const void* p) const;
    size_t inUse() const { return inuse_; }

   private:
    size_t slotsize_;
    std::vector<std::unique_ptr<std::byte[]>> slabs_;
    std::vector<std::uintptr_t> starts_;  // of the slabs, in address order
    std::vector<void*> free_;
    size_t inuse_ = 0;
  };
  Pool bodies_, circles_, polys_;
};

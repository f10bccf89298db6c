/*
 * Counts references and deletes an object when its last one is released. autorelease queues one
 * release in a shared pool, which drain carries out later. The live count and the pool are plain
 * statics without locking.
 */
#include "eng/ref.h"

#include <cassert>
#include <vector>

#include "eng/log.h"

namespace eng {

namespace {
size_t g_live = 0;

struct Pool {
    std::vector<Ref*> objects;
    std::vector<Ref*> draining;
    Pool() {
        objects.reserve(1024);
        draining.reserve(1024);
    }
};

// Never destroyed, so objects released during exit still find it.
Pool& pool() {
    static Pool* p = new Pool();
    return *p;
}
}  // namespace

Ref::Ref() { ++g_live; }

Ref::~Ref() { --g_live; }

void Ref::retain() {
    assert(refs_ > 0);
    ++refs_;
}

void Ref::release() {
    if (refs_ == 0) {
        log("engine: release of an object that has no references left");
        return;
    }
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

size_t Ref::liveCount() { return g_live; }

void AutoreleasePool::add(Ref* object) { pool().objects.push_back(object); }

void AutoreleasePool::drain() {
    Pool& p = pool();
    // Objects autoreleased during the loop land in the other list, so the vector being walked does
    // not change and they wait for the next drain.
    std::swap(p.objects, p.draining);
    for (Ref* r : p.draining) r->release();
    p.draining.clear();
}

size_t AutoreleasePool::pending() { return pool().objects.size(); }

}  // namespace eng

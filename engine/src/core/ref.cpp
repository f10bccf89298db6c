/*
 * Counts references to engine objects and supplies their memory. autorelease() queues an object
 * whose reference drain() later gives up, and the release that takes the count to zero deletes the
 * object. Small objects come from free lists, one for each size class, and go back there when
 * deleted. The lock covers those lists only, not the live count or the autorelease pool.
 */
#include "eng/ref.h"

#include <atomic>
#include <cassert>
#include <new>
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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under a sanitizer each object comes from the heap, so the tool can follow every allocation and
// free.
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr size_t kGrain = 16;
constexpr size_t kMaxPooled = 1024;  // larger objects come from the heap
// 1024 / 16 gives 64 classes, for slots of 16, 32, and so on up to 1024 bytes.
constexpr size_t kClasses = kMaxPooled / kGrain;
constexpr size_t kBlockBytes = 64u << 10;

// The link lies in the first bytes of the freed slot itself, so a slot must be at least as large
// as a pointer.
struct FreeObject {
    FreeObject* next;
};

// The free lists, first in first out, so freed memory is taken again as late as can be.
// Objects belong to the engine's thread; the lock only keeps a stray object from another
// thread from tearing a list.
struct RefHeap {
    FreeObject* head[kClasses] = {};
    FreeObject* tail[kClasses] = {};
    void push(size_t c, FreeObject* o) {
        o->next = nullptr;
        if (tail[c])
            tail[c]->next = o;
        else
            head[c] = o;
        tail[c] = o;
    }
    // The list must not be empty; operator new refills it first.
    FreeObject* pop(size_t c) {
        FreeObject* o = head[c];
        head[c] = o->next;
        // Head and tail become empty together. A stale tail would make the next push() link onto
        // an object already handed out.
        if (!head[c]) tail[c] = nullptr;
        return o;
    }
    std::vector<void*> blocks;  // never given back: objects of every size come and go
    size_t bytes = 0;
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    void lock() {
        while (busy.test_and_set(std::memory_order_acquire)) {}
    }
    void unlock() { busy.clear(std::memory_order_release); }
};

RefHeap& refHeap() {
    static RefHeap* h = new RefHeap();
    return *h;
}
}  // namespace

void* Ref::operator new(std::size_t size) {
    if (!kPooled || size == 0 || size > kMaxPooled) return ::operator new(size);
    // Rounds up to a whole slot: 40 bytes gives 55 / 16 - 1 = class 2, whose slots hold 48 bytes.
    // Exactly 16 bytes gives class 0.
    const size_t c = (size + kGrain - 1) / kGrain - 1;
    const size_t objectBytes = (c + 1) * kGrain;
    RefHeap& h = refHeap();
    h.lock();
    if (!h.head[c]) {
        auto* block = static_cast<char*>(::operator new(kBlockBytes));
        h.blocks.push_back(block);
        h.bytes += kBlockBytes;
        // Cuts the block into whole slots. With 48-byte slots that makes 1365 objects, and the
        // last 16 bytes stay unused.
        for (size_t off = 0; off + objectBytes <= kBlockBytes; off += objectBytes)
            h.push(c, reinterpret_cast<FreeObject*>(block + off));
    }
    FreeObject* o = h.pop(c);
    h.unlock();
    return o;
}

void Ref::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kPooled || size == 0 || size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    // The size must lead to the same class as in operator new, or the slot would join a list of
    // another slot size.
    const size_t c = (size + kGrain - 1) / kGrain - 1;
    RefHeap& h = refHeap();
    h.lock();
    h.push(c, static_cast<FreeObject*>(p));
    h.unlock();
}

size_t Ref::pooledBytes() { return refHeap().bytes; }

bool Ref::objectsPooled() { return kPooled; }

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

// Takes no reference of its own: the pool uses up one the caller holds, so an object added twice
// is released twice.
void AutoreleasePool::add(Ref* object) { pool().objects.push_back(object); }

void AutoreleasePool::drain() {
    Pool& p = pool();
    // Objects autoreleased while this batch is released land in the other list and wait for the
    // next drain. Both lists keep their capacity.
    std::swap(p.objects, p.draining);
    for (Ref* r : p.draining) r->release();
    p.draining.clear();
}

size_t AutoreleasePool::pending() { return pool().objects.size(); }

}  // namespace eng

#pragma once
// Reference counting with a per-frame deferred-release pool.
//
// An object made with `new` starts with one reference, owned by whoever made it.
// `autorelease()` hands that reference to the pool, which drops it when the
// current frame ends; a parent or holder that wants the object keeps it alive
// with `retain()`.
#include <cstddef>
#include <utility>

namespace eng {

class Ref {
public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    void release();
    Ref* autorelease();
    unsigned refCount() const { return refs_; }

    // Objects alive right now, across every class; used to prove rounds leave nothing behind.
    static size_t liveCount();

    // Objects come from free lists by size, refilled a block at a time and kept for the
    // next object of that size: a frame that makes and drops nodes and actions rarely
    // calls the heap. (Sanitizer builds take each from the heap, to keep their checks.)
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Bytes the free lists have taken from the heap so far.
    static size_t pooledBytes();
    // False in sanitizer builds, where every object comes from the heap.
    static bool objectsPooled();

private:
    unsigned refs_ = 1;
};

class AutoreleasePool {
public:
    static void add(Ref* object);
    // Releases everything handed over before this call. Objects autoreleased
    // while draining wait for the next drain.
    static void drain();
    static size_t pending();
};

// Shared ownership for engine internals and tests.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : p_(o.p_) {
        if (p_) p_->retain();
    }
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (p_) {
            T* p = p_;
            p_ = nullptr;
            p->release();
        }
    }

private:
    T* p_ = nullptr;
};

// Keeps an object alive for the rest of a scope, e.g. across a call that may remove it.
class RefGuard {
public:
    explicit RefGuard(Ref* r) : r_(r) {
        if (r_) r_->retain();
    }
    ~RefGuard() {
        if (r_) r_->release();
    }
    RefGuard(const RefGuard&) = delete;
    RefGuard& operator=(const RefGuard&) = delete;

private:
    Ref* r_;
};

}  // namespace eng

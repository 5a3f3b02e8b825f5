/*
 * Replaces the global allocation functions with versions over malloc and posix_memalign that
 * report each request to one shared counter, and routes Bullet's and Detour's own allocators
 * through the same counter. A request reaches the counter before memory is sought, and is ignored
 * unless counting is switched on. Start installs the library hooks and turns counting on, Stop
 * only turns it off, and the total stays readable until Reset. The switch and the total are
 * process-wide, so work on other threads is included.
 */
#include "bench/common/AllocCounter.h"

#include <DetourAlloc.h>
#include <LinearMath/btAlignedAllocator.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so an operator new that runs during the start-up of other static objects
// already finds counting off.
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};

// HORDE_ALLOC_TRACE=N prints the call stack of the first N counted allocations to stderr, to find them.
long traceLeft = [] {
    const char* v = std::getenv("HORDE_ALLOC_TRACE");
    return v ? std::atol(v) : 0L;
}();
// Set while this thread prints a stack. An allocation made by the printing itself re-enters Note,
// where it is still counted but can't start another trace and recurse.
thread_local bool tracing = false;

inline void Note() {
    if (!counting.load(std::memory_order_relaxed)) return;
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (traceLeft > 0 && !tracing) {
        tracing = true;
        --traceLeft;
        void* frames[24];
        int n = backtrace(frames, 24);
        static const char sep[] = "---- allocation\n";
        (void)!write(2, sep, sizeof(sep) - 1);
        // Writes straight to the descriptor, because backtrace_symbols would return its text in a
        // malloc'd block.
        backtrace_symbols_fd(frames, n, 2);
        tracing = false;
    }
}

// Counts a request once, however often the loop retries it. A new handler may free memory, throw
// or replace itself, so it is fetched again after each failure; with none installed the request
// ends in bad_alloc.
void* Allocate(std::size_t size) {
    Note();
    // malloc(0) may return null, which would look like exhaustion here, while operator new must
    // return a non-null pointer.
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler h = std::get_new_handler();
        if (!h) throw std::bad_alloc();
        h();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    Note();
    std::size_t a = static_cast<std::size_t>(align);
    // posix_memalign rejects alignments below the size of a pointer: with 8-byte pointers, a
    // request for 4 is raised to 8.
    if (a < sizeof(void*)) a = sizeof(void*);
    if (size == 0) size = 1;
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, a, size) == 0) return p;
        std::new_handler h = std::get_new_handler();
        if (!h) throw std::bad_alloc();
        h();
    }
}

// Bullet's aligned allocator calls these for its raw blocks; Detour calls its pair directly.
void* BulletAlloc(size_t size) {
    // Unlike Allocate, the library hooks call no new handler and throw nothing; a failed malloc
    // reaches the library as null.
    Note();
    return std::malloc(size);
}
void BulletFree(void* p) { std::free(p); }
void* DetourAlloc(size_t size, dtAllocHint) {
    Note();
    return std::malloc(size);
}
void DetourFree(void* p) { std::free(p); }

}  // namespace

namespace bench_alloc {

void Start() {
    static const bool hooked = [] {
        // Both libraries free with plain free by default, so blocks made before the hooks stay valid.
        btAlignedAllocSetCustom(BulletAlloc, BulletFree);
        dtAllocSetCustom(DetourAlloc, DetourFree);
        return true;
    }();
    (void)hooked;
    counting.store(true, std::memory_order_relaxed);
}
void Stop() { counting.store(false, std::memory_order_relaxed); }
uint64_t Count() { return allocations.load(std::memory_order_relaxed); }
// There is a single total, so a Scope opened inside another one wipes what the outer has counted
// so far.
void Reset() { allocations.store(0, std::memory_order_relaxed); }

}  // namespace bench_alloc

// ---- every replaceable form of the global allocation functions

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Goes through the throwing path so that the new handler still gets its chance, then turns the
// exception into null; letting it leave a noexcept function would terminate the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}

// Plain free suits every form below, since memory from posix_memalign is released with it too;
// size and alignment aren't needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#pragma once
// Counts heap allocations of the benchmark process: every form of global operator new (replaced in
// AllocCounter.cpp, linked into the benchmark executable), and the allocations Bullet and Detour make
// through their own allocator hooks. Counting is off until Start and stops at Stop; a benchmark reads
// the count of the work it brackets.
#include <cstdint>

namespace bench_alloc {

// Installs the Bullet and Detour hooks (once; safe to call again) and starts counting.
void Start();
void Stop();
// Allocations counted while counting was on, since the last Reset.
uint64_t Count();
void Reset();

// Counts the allocations of the enclosed scope into `total`.
class Scope {
public:
    explicit Scope(uint64_t& total) : total_(total) {
        Reset();
        Start();
    }
    ~Scope() {
        Stop();
        total_ += Count();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    uint64_t& total_;
};

}  // namespace bench_alloc

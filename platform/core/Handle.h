#pragma once
// A handle to a record kept in a slot of some pool: the slot index plus the generation the slot had
// when the record was made. A handle to something destroyed stays invalid even after its slot is reused
// (the slot's generation has moved on). Generations start at 1, so a default handle is invalid.
// `Tag` keeps handles of different pools apart at compile time.
#include <cstdint>

namespace platform {

template <class Tag>
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    explicit operator bool() const { return valid(); }
    friend bool operator==(const Handle& a, const Handle& b) { return a.index == b.index && a.generation == b.generation; }
    friend bool operator!=(const Handle& a, const Handle& b) { return !(a == b); }
    friend bool operator<(const Handle& a, const Handle& b) {
        return a.index != b.index ? a.index < b.index : a.generation < b.generation;
    }
};

}  // namespace platform

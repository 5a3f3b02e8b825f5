#pragma once
// The records behind one kind of handle. Records live in fixed chunks and never move (outside code,
// such as Bullet objects, may keep pointers into them); a destroyed record's slot is reused, last freed
// first, with its generation moved on so that old handles to it stay invalid.
//
// T provides `uint32_t generation` and `bool alive`; Id is the Handle type that addresses it.
#include <cstdint>
#include <memory>
#include <vector>


namespace platform {

template <class T, class Id>
class SlotPool {
public:

    uint32_t size() const { return count_; }  // slots ever used, live or free
    T& operator[](uint32_t slot) { return chunks_[slot >> kChunkBits][slot & kChunkMask]; }
    const T& operator[](uint32_t slot) const { return chunks_[slot >> kChunkBits][slot & kChunkMask]; }

    // A fresh record (default state), alive, in a free slot or a new one.
    uint32_t Acquire() {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = count_++;
            if ((slot >> kChunkBits) == chunks_.size()) chunks_.push_back(std::make_unique<T[]>(kChunk));
        }
        T& r = (*this)[slot];
        const uint32_t generation = r.generation + 1 == 0 ? 1 : r.generation + 1;  // 0 stays invalid
        r = T();
        r.generation = generation;
        r.alive = true;
        return slot;
    }
    // The record stays as it is (its owner tears it down) but is no longer alive.
    void Release(uint32_t slot) {
        (*this)[slot].alive = false;
        free_.push_back(slot);
    }

    bool Live(Id id) const {
        if (id.index >= count_) return false;
        const T& r = (*this)[id.index];
        return r.alive && r.generation == id.generation;
    }
    // The live record behind the handle, or null.
    T* Find(Id id) { return Live(id) ? &(*this)[id.index] : nullptr; }
    const T* Find(Id id) const { return Live(id) ? &(*this)[id.index] : nullptr; }
    Id HandleOf(uint32_t slot) const { return {slot, (*this)[slot].generation}; }

private:
    static constexpr uint32_t kChunkBits = 6, kChunk = 1u << kChunkBits, kChunkMask = kChunk - 1;
    std::vector<std::unique_ptr<T[]>> chunks_;
    uint32_t count_ = 0;
    std::vector<uint32_t> free_;
};

}  // namespace platform

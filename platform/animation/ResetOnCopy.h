#pragma once
#include <utility>

namespace platform {

// Holds runtime-only state of a component (caches, handles into a system). Instancing clones
// components with their copy constructor; such state must not travel with the clone, so a copy of
// this wrapper starts from a default-constructed value.
template <class T>
class ResetOnCopy {
public:
    ResetOnCopy() = default;
    ResetOnCopy(const ResetOnCopy&) : value_() {}
    ResetOnCopy& operator=(const ResetOnCopy&) {
        value_ = T();
        return *this;
    }

    T& get() { return value_; }
    const T& get() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }

private:
    T value_{};
};

}  // namespace platform

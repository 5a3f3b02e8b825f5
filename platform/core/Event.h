#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

// A broadcast to subscribers in the order they subscribed. Each subscription belongs to an object;
// a subscriber destroyed without unsubscribing is skipped and forgotten.
template <class... Args>
class Event {
public:
    void Subscribe(const Object& owner, std::function<void(Args...)> fn) {
        subscribers_.push_back({RefBase(&owner), &owner, std::move(fn)});
    }
    void Unsubscribe(const Object& owner) {
        for (auto& s : subscribers_)
            if (s.key == &owner) s.key = nullptr;
    }
    void Invoke(Args... args) {
        // Subscriptions made during the broadcast hear the next one.
        size_t n = subscribers_.size();
        ++depth_;
        for (size_t i = 0; i < n; ++i) {
            if (!subscribers_[i].key || !subscribers_[i].owner.IsAlive()) continue;
            auto fn = subscribers_[i].fn;
            fn(args...);
        }
        if (--depth_ == 0) std::erase_if(subscribers_, [](const Sub& s) { return !s.key || !s.owner.IsAlive(); });
    }
    size_t count() const {
        size_t n = 0;
        for (const auto& s : subscribers_) n += (s.key && s.owner.IsAlive()) ? 1 : 0;
        return n;
    }

private:
    struct Sub {
        RefBase owner;
        const Object* key;
        std::function<void(Args...)> fn;
    };
    std::vector<Sub> subscribers_;
    int depth_ = 0;
};

}  // namespace platform

#pragma once
#include <functional>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace platform {

// A clickable button. Listeners run in the order they were added. A click reaches them only while the
// button is interactable and its object is active.
class Button : public Behaviour {
    PLATFORM_REFLECT(Button, Behaviour)
public:
    Button() = default;
    Button(const Button& o) : Behaviour(o), interactable(o.interactable) {}  // listeners are not copied

    bool interactable = true;

    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    bool CanBeClicked() const { return interactable && isActiveAndEnabled(); }
    // What a tap on the button does; false when the button cannot be clicked now.
    bool Click();

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace platform

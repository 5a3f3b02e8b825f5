#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace platform {

class Behaviour;
class Component;
struct TypeInfo;
class GameObject;
class Transform;

// The objects of one scene: their ownership, the ordered roots and the lifecycle bookkeeping.
// A live scene runs lifecycles (the game's scene); a scene that is not live only stores objects
// (loaded templates), whose behaviours never wake.
class Scene {
public:
    Scene(std::string name, bool live);
    ~Scene();  // frees every object without lifecycle calls; call DestroyAll first for those
    Scene(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isLive() const { return live_; }

    // A new active object under `parent` (a root when null) at the parent's origin.
    // `components` is how many components it will have in all (its Transform included), when known.
    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr, size_t components = 1);
    const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // Objects created in this scene so far (destroyed ones included).
    size_t objectsMade() const { return objectsMade_; }

    // Deferred destruction: the object is destroyed at the end of the frame (or after `delay`
    // seconds of game time). Destroying a GameObject destroys its children and components.
    void Destroy(Object* target, float delay = 0);
    // Immediate destruction: OnDisable and OnDestroy run now, and every Ref to the object and its
    // subtree reads empty when this returns.
    void DestroyImmediate(Object* target);
    // Destroys every object that does not survive scene changes (with lifecycle calls).
    void DestroyAllExceptSurvivors();
    void DestroyAll();
    // Runs the deferred destructions that are due.
    void FlushDestroyed(double gameTime);

    // Deep-copies `original` (from any scene) into this scene under `parent`; see Instantiate.h.
    // `copies` receives every original object and component with its copy.
    GameObject* InstantiateCopy(const GameObject& original, Transform* parent, const Vector3* position,
                                const Quaternion* rotation, std::vector<std::pair<const Object*, Object*>>* copies);
    // Copies several hierarchies as one: references between them are remapped too, and no copy wakes
    // before all are built (how a scene file becomes the live scene). Copies become roots, in order.
    std::vector<GameObject*> InstantiateAll(const std::vector<const GameObject*>& originals);

    // Moves a root object to the end of the root order and keeps it across scene changes.
    void MarkSurvivor(GameObject* go);

    // ---- lifecycle driving, used by the engine loop
    void RunPendingStarts();
    // Calls `callback` (flagged `which`, a FrameCallback bit) on every started, enabled behaviour whose class
    // overrides it.
    void ForEachActiveBehaviour(void (Behaviour::*callback)(), uint32_t which);
    void BroadcastApplicationQuit();
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
    // The registered behaviours of any of `types` (or of classes below them), in registration order,
    // as behaviours() lists them. Kept up to date from the first call on, so that a pass over a few
    // classes (the interface's widgets) does not walk every behaviour of a big horde. The same types in
    // the same order give the same list; at most kMaxTypedLists different ones. The list changes
    // when behaviours are registered or destroyed: do neither while walking it.
    const std::vector<Behaviour*>& BehavioursOf(std::initializer_list<const TypeInfo*> types);
    static constexpr size_t kMaxTypedLists = 8;
    // Behaviours queued for Start (destroyed ones may leave a few empty slots until the next pass).
    size_t pendingStartSlots() const { return pendingStart_.size(); }

    // ---- bookkeeping, used by GameObject, Transform and Behaviour
    void OnActivated(GameObject* go);    // go became active in the hierarchy
    void OnDeactivated(GameObject* go);  // go became inactive in the hierarchy
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void OnBehaviourEnabledChanged(Behaviour* b);
    void AddRoot(GameObject* go, int index = -1);
    void RemoveRoot(GameObject* go);

private:
    void Awaken(Behaviour* b);
    void Enable(Behaviour* b);
    void Disable(Behaviour* b);
    void DestroyObjectImmediate(GameObject* go);
    void DestroyComponentImmediate(Component* c);
    void CompactBehaviours();
    void CompactPendingStarts();

    std::string name_;
    bool live_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t objectsMade_ = 0;
    std::vector<GameObject*> roots_;
    std::vector<Behaviour*> behaviours_;  // registration order; null slots are compacted per frame
    size_t nullBehaviours_ = 0;
    std::vector<Behaviour*> frameBehaviours_;  // those with frame callbacks, in registration order
    struct TypedList {
        std::vector<const TypeInfo*> types;
        std::vector<Behaviour*> members;  // registration order
        bool Wants(const Behaviour* b) const;
    };
    std::vector<std::unique_ptr<TypedList>> typedLists_;  // see BehavioursOf; a behaviour's bits say which
    std::vector<Behaviour*> pendingStart_;  // in the order they were enabled; null slots left by destruction
    size_t nullStarts_ = 0;
    bool startingBehaviours_ = false;  // RunPendingStarts is walking pendingStart_: no compaction
    struct PendingDestroy {
        RefBase target;
        double due;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    int iterating_ = 0;  // >0 while the behaviour list is being walked: no compaction
};

}  // namespace platform

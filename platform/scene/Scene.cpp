/*
 * Owns a scene's objects and drives their behaviours from waking to destruction. Behaviours enter
 * by registration; activation wakes and enables them and queues Start, RunPendingStarts empties
 * that queue, and only started behaviours receive frame callbacks. Handlers may change the scene
 * at nearly every step, so the walks go by index, removal leaves null slots that are compacted
 * later, and weak references tell whether an object outlived a handler. Each behaviour stores its
 * own slot numbers, which must be rewritten whenever a list is compacted. Deferred destruction
 * waits in a queue until FlushDestroyed passes the due entries to DestroyImmediate.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <stdexcept>

#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

namespace platform {

Scene::Scene(std::string name, bool live) : name_(std::move(name)), live_(live) {}

Scene::~Scene() {
    // Children before parents is not needed here: hierarchy links are not followed while freeing.
    behaviours_.clear();
    frameBehaviours_.clear();
    typedLists_.clear();
    // With index -1, UnregisterBehaviour returns at its first test, so a call made while the
    // objects are freed never indexes the lists emptied above.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (auto* b = AsBehaviour(c.get())) b->listIndex_ = -1;
    objects_.clear();
}

GameObject* Scene::CreateGameObject(const std::string& n, Transform* parent, size_t components) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, n, components));
    GameObject* go = owned.get();
    // The object's slot in objects_, taken before the push; DestroyObjectImmediate uses it to find
    // the owning pointer without a search.
    go->ownerIndex_ = objects_.size();
    ++objectsMade_;
    objects_.push_back(std::move(owned));
    // A parent from another scene is ignored and the object becomes a root here.
    if (parent && parent->gameObject()->scene() == this) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
        go->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
    } else {
        roots_.push_back(go);
        go->activeInHierarchy_ = true;
    }
    return go;
}

void Scene::AddRoot(GameObject* go, int index) {
    // With three roots, index 1 inserts before the second, while -1 or 3 appends.
    if (index < 0 || static_cast<size_t>(index) >= roots_.size())
        roots_.push_back(go);
    else
        roots_.insert(roots_.begin() + index, go);
}

void Scene::RemoveRoot(GameObject* go) {
    auto it = std::find(roots_.begin(), roots_.end(), go);
    if (it != roots_.end()) roots_.erase(it);
}

void Scene::MarkSurvivor(GameObject* go) {
    // The mark goes on the topmost object because DestroyAllExceptSurvivors looks only at roots;
    // marking a child therefore keeps its whole hierarchy.
    Transform* root = go->transform()->root();
    root->gameObject()->survivesSceneChange_ = true;
}

// ---- lifecycle -----------------------------------------------------------------------------------------

void Scene::RegisterBehaviour(Behaviour* b) {
    if (b->listIndex_ >= 0) return;
    b->listIndex_ = static_cast<int>(behaviours_.size());
    behaviours_.push_back(b);
    b->frameCallbacks_ = b->GetType().frameCallbacks;
    if (b->frameCallbacks_) {
        b->frameIndex_ = static_cast<int>(frameBehaviours_.size());
        frameBehaviours_.push_back(b);
    }
    for (size_t i = 0; i < typedLists_.size(); ++i)
        if (typedLists_[i]->Wants(b)) {
            typedLists_[i]->members.push_back(b);
            // Bit i stands for typedLists_[i]: membership of the third list sets 1 << 2 = 4. One
            // byte holds exactly the eight lists allowed.
            b->typedLists_ |= uint8_t(1u << i);
        }
}

bool Scene::TypedList::Wants(const Behaviour* b) const {
    const TypeInfo& type = b->GetType();
    for (const TypeInfo* t : types)
        if (type.IsA(*t)) return true;
    return false;
}

const std::vector<Behaviour*>& Scene::BehavioursOf(std::initializer_list<const TypeInfo*> types) {
    // Types are compared in order, so {A, B} and {B, A} make two lists and use up two of the
    // slots.
    for (const auto& list : typedLists_)
        if (std::equal(list->types.begin(), list->types.end(), types.begin(), types.end())) return list->members;
    if (typedLists_.size() == kMaxTypedLists) throw std::logic_error("Scene::BehavioursOf: too many different lists");
    auto list = std::make_unique<TypedList>();
    list->types.assign(types.begin(), types.end());
    const uint8_t bit = uint8_t(1u << typedLists_.size());
    for (Behaviour* b : behaviours_)
        if (b && list->Wants(b)) {
            list->members.push_back(b);
            b->typedLists_ |= bit;
        }
    typedLists_.push_back(std::move(list));
    // The reference stays valid when further lists are added, since each list lives in its own
    // allocation and only the pointers move.
    return typedLists_.back()->members;
}

void Scene::UnregisterBehaviour(Behaviour* b) {
    if (b->listIndex_ < 0) return;
    // The slot is emptied, not erased, so other behaviours' indices stay right and a walk in
    // progress keeps its place.
    behaviours_[static_cast<size_t>(b->listIndex_)] = nullptr;
    ++nullBehaviours_;
    b->listIndex_ = -1;
    if (b->frameIndex_ >= 0) frameBehaviours_[static_cast<size_t>(b->frameIndex_)] = nullptr;
    b->frameIndex_ = -1;
    // Told by the bits, not the type: a behaviour being destroyed no longer reports its own class.
    for (size_t i = 0; b->typedLists_ && i < typedLists_.size(); ++i)
        if (b->typedLists_ & (1u << i)) {
            auto& members = typedLists_[i]->members;
            // Typed lists hold no empty slots: erasing shifts the later members and keeps
            // registration order, at the cost of a linear search.
            members.erase(std::find(members.begin(), members.end(), b));
            b->typedLists_ &= uint8_t(~(1u << i));
        }
    if (b->startIndex_ >= 0) {
        pendingStart_[static_cast<size_t>(b->startIndex_)] = nullptr;
        b->startIndex_ = -1;
        ++nullStarts_;
    }
    // Objects made and destroyed between frames must not leave the lists to grow until the frame
    // ends: once half of a list is empty slots it is compacted, which keeps every destroy constant
    // time on average.
    if (nullStarts_ > 16 && 2 * nullStarts_ > pendingStart_.size()) CompactPendingStarts();
    // Over 16 and strictly more than half: 17 empty slots compact a list of 33 but not one of 34.
    // During a walk the call does nothing, and the slots wait for a later unregistration or
    // FlushDestroyed.
    if (nullBehaviours_ > 16 && 2 * nullBehaviours_ > behaviours_.size()) CompactBehaviours();
}

void Scene::CompactPendingStarts() {
    // RunPendingStarts holds a position in this list, and moving entries would make it skip some.
    // It clears the list itself when done.
    if (startingBehaviours_) return;
    size_t keep = 0;
    for (Behaviour* b : pendingStart_) {
        if (!b) continue;
        // Entries slide down in place, in order: [A, null, B] becomes [A, B] and B's index goes
        // from 2 to 1. The write position never passes the read position.
        b->startIndex_ = static_cast<int>(keep);
        pendingStart_[keep++] = b;
    }
    pendingStart_.resize(keep);
    nullStarts_ = 0;
}

void Scene::CompactBehaviours() {
    if (iterating_ || nullBehaviours_ == 0) return;
    size_t keep = 0;
    for (Behaviour* b : behaviours_) {
        if (!b) continue;
        b->listIndex_ = static_cast<int>(keep);
        behaviours_[keep++] = b;
    }
    behaviours_.resize(keep);
    // The frame list needs no count of its own: a slot there is emptied only by
    // UnregisterBehaviour, which also raises nullBehaviours_.
    keep = 0;
    for (Behaviour* b : frameBehaviours_) {
        if (!b) continue;
        b->frameIndex_ = static_cast<int>(keep);
        frameBehaviours_[keep++] = b;
    }
    frameBehaviours_.resize(keep);
    nullBehaviours_ = 0;
}

void Scene::Awaken(Behaviour* b) {
    if (b->awoken_) return;
    // Set before the call, so an Awake that causes another activation does not run twice.
    b->awoken_ = true;
    b->Awake();
}

void Scene::Enable(Behaviour* b) {
    if (b->enableNotified_ || !b->isActiveAndEnabled()) return;
    b->enableNotified_ = true;
    b->OnEnable();
    // Start is queued once. A behaviour disabled and enabled again before its Start keeps its
    // first place in the queue, and one already started is not queued again.
    if (!b->started_ && !b->startQueued_) {
        b->startQueued_ = true;
        b->startIndex_ = static_cast<int>(pendingStart_.size());
        pendingStart_.push_back(b);
    }
}

void Scene::Disable(Behaviour* b) {
    // OnDisable runs only to match an earlier OnEnable; a behaviour that was never enabled gets
    // neither.
    if (!b->enableNotified_) return;
    b->enableNotified_ = false;
    b->OnDisable();
}

void Scene::OnActivated(GameObject* go) {
    if (!live_) return;
    RefBase alive(go);
    // Awake and OnEnable run per behaviour, in component order; either may change the scene, even
    // destroy this object (a duplicate singleton removes itself): nothing of it is read once it is gone.
    for (size_t i = 0; alive.IsAlive() && i < go->components_.size(); ++i) {
        if (!alive.IsAlive() || !go->activeInHierarchy() || go->destroying_) return;
        auto* b = AsBehaviour(go->components_[i].get());
        if (!b) continue;
        RefBase bAlive(b);
        Awaken(b);
        // Awake runs even for a disabled behaviour on an active object; OnEnable needs the
        // behaviour's own flag too. Awake may have destroyed the behaviour or deactivated the
        // object, so both are tested again.
        if (bAlive.IsAlive() && go->activeInHierarchy() && b->enabled_) Enable(b);
    }
}

void Scene::OnDeactivated(GameObject* go) {
    if (!live_) return;
    RefBase alive(go);
    for (size_t i = 0; alive.IsAlive() && i < go->components_.size(); ++i) {
        auto* b = AsBehaviour(go->components_[i].get());
        if (!b) continue;
        b->DropScheduledCalls();
        Disable(b);
    }
}

void Scene::OnBehaviourEnabledChanged(Behaviour* b) {
    // In an inactive hierarchy the change only stays in enabled_, which OnActivated reads later.
    if (!live_ || !b->gameObject()->activeInHierarchy()) return;
    if (b->enabled_) {
        Awaken(b);
        Enable(b);
    } else {
        Disable(b);
    }
}

void Scene::RunPendingStarts() {
    // Starts may enable further behaviours; those start in the same pass.
    startingBehaviours_ = true;
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Behaviour* b = pendingStart_[i];
        if (!b) continue;
        // Slot and index are cleared before Start runs, so a behaviour destroyed by its own Start
        // has no queue entry left to clean up.
        pendingStart_[i] = nullptr;
        b->startIndex_ = -1;
        if (!b->isActiveAndEnabled()) {
            b->startQueued_ = false;  // queued again when next enabled
            continue;
        }
        // Set before the call: a Start that turns its behaviour off and on again does not queue a
        // second one.
        b->started_ = true;
        b->startQueued_ = false;
        b->Start();
    }
    pendingStart_.clear();
    nullStarts_ = 0;
    startingBehaviours_ = false;
}

void Scene::ForEachActiveBehaviour(void (Behaviour::*callback)(), uint32_t which) {
    // A counter rather than a flag, because a callback may begin another walk and the inner one
    // must not allow compaction on leaving. Compaction would shrink the list below the fixed n.
    ++iterating_;
    size_t n = frameBehaviours_.size();  // behaviours added during the walk wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = frameBehaviours_[i];
        if (b && (b->frameCallbacks_ & which) && b->started_ && b->enableNotified_ && b->enabled_) (b->*callback)();
    }
    --iterating_;
}

void Scene::BroadcastApplicationQuit() {
    ++iterating_;
    // The size is read again each turn, so behaviours registered by a quit handler are reached
    // too. Disabled behaviours are also called.
    for (size_t i = 0; i < behaviours_.size(); ++i)
        if (Behaviour* b = behaviours_[i]) b->OnApplicationQuit();
    --iterating_;
}

// ---- destruction -------------------------------------------------------------------------------------

void Scene::Destroy(Object* target, float delay) {
    if (!target) return;
    // A negative delay counts as zero. At game time 10 a delay of 2.5 gives a due time of 12.5.
    pendingDestroy_.push_back({RefBase(target), Time::timeAsDouble + (delay > 0 ? delay : 0)});
}

void Scene::FlushDestroyed(double gameTime) {
    if (!pendingDestroy_.empty()) {
        // Destroy handlers may queue more; those wait for the next flush.
        std::vector<PendingDestroy> queue;
        queue.swap(pendingDestroy_);
        for (auto& p : queue) {
            if (!p.target.IsAlive()) continue;
            // The small tolerance absorbs rounding: at game time 5, an entry due at 5.000005 goes
            // now and one due at 5.1 is put back.
            if (p.due > gameTime + 1e-5)
                pendingDestroy_.push_back(std::move(p));
            else
                DestroyImmediate(p.target.GetObject());
        }
    }
    CompactBehaviours();
}

void Scene::DestroyImmediate(Object* target) {
    if (!target) return;
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        if (go->scene_ == this) DestroyObjectImmediate(go);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (c->gameObject() && c->gameObject()->scene_ == this) {
            // An object cannot lose only its Transform, so destroying that destroys the whole
            // object.
            if (dynamic_cast<Transform*>(c))
                DestroyObjectImmediate(c->gameObject());
            else
                DestroyComponentImmediate(c);
        }
    }
}

namespace {
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
    // Parents come before their children; DestroyObjectImmediate walks the list backwards to free
    // children first.
    out.push_back(go);
    for (Transform* child : go->transform()->children()) CollectSubtree(child->gameObject(), out);
}
}  // namespace

void Scene::DestroyObjectImmediate(GameObject* go) {
    if (go->destroying_) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    std::vector<RefBase> alive;
    for (GameObject* o : subtree) {
        // The whole subtree is marked before any handler runs, so a handler that destroys one of
        // these objects again returns at the first test.
        o->destroying_ = true;
        alive.emplace_back(o);
    }
    if (live_) {
        for (size_t k = 0; k < subtree.size(); ++k) {
            if (!alive[k].IsAlive()) continue;
            for (size_t i = 0; i < subtree[k]->components_.size(); ++i)
                if (auto* b = AsBehaviour(subtree[k]->components_[i].get())) {
                    b->DropScheduledCalls();
                    Disable(b);
                }
        }
        // A second pass, so every OnDisable in the subtree comes before the first OnDestroy.
        // Behaviours that never woke get no OnDestroy.
        for (size_t k = 0; k < subtree.size(); ++k) {
            if (!alive[k].IsAlive()) continue;
            for (size_t i = 0; i < subtree[k]->components_.size(); ++i)
                if (auto* b = AsBehaviour(subtree[k]->components_[i].get()))
                    if (b->awoken_) b->OnDestroy();
        }
    }
    if (!RefBase(go).IsAlive()) return;
    // Unlink the subtree's root, then free children before parents.
    if (Transform* p = go->transform_->parent_) {
        auto& siblings = p->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), go->transform_));
    } else {
        RemoveRoot(go);
    }
    for (size_t k = subtree.size(); k-- > 0;) {
        if (!alive[k].IsAlive()) continue;
        GameObject* o = subtree[k];
        size_t idx = o->ownerIndex_;
        std::unique_ptr<GameObject> owned = std::move(objects_[idx]);
        // The last object fills the gap, which avoids shifting: removing B from [A, B, C, D] gives
        // [A, D, C], with D's index now 1. The object is freed only once the table is consistent
        // again.
        if (idx + 1 != objects_.size()) {
            objects_[idx] = std::move(objects_.back());
            objects_[idx]->ownerIndex_ = idx;
        }
        objects_.pop_back();
        owned.reset();
    }
}

void Scene::DestroyComponentImmediate(Component* c) {
    GameObject* go = c->gameObject();
    RefBase alive(c);
    if (auto* b = AsBehaviour(c); b && live_) {
        b->DropScheduledCalls();
        Disable(b);
        if (alive.IsAlive() && b->awoken_) b->OnDestroy();
    }
    if (!alive.IsAlive()) return;
    auto& comps = go->components_;
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == c) {
            // Taken out of the list before it is freed, so its destructor runs when the object no
            // longer lists it.
            std::unique_ptr<Component> owned = std::move(comps[i]);
            comps.erase(comps.begin() + static_cast<long>(i));
            owned.reset();
            return;
        }
}

void Scene::DestroyAllExceptSurvivors() {
    // The roots are gathered first because each destruction changes roots_, and a handler may
    // destroy another root in the list.
    std::vector<RefBase> doomed;
    for (GameObject* r : roots_)
        if (!r->survivesSceneChange_) doomed.emplace_back(r);
    for (auto& r : doomed)
        if (r.IsAlive()) DestroyImmediate(r.GetObject());
}

void Scene::DestroyAll() {
    std::vector<RefBase> doomed;
    for (GameObject* r : roots_) doomed.emplace_back(r);
    for (auto& r : doomed)
        if (r.IsAlive()) DestroyImmediate(r.GetObject());
    // Drops requests still waiting, including those the handlers above have just queued.
    pendingDestroy_.clear();
    CompactBehaviours();
}

}  // namespace platform

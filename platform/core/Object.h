#pragma once
#include <memory>
#include <string>

namespace platform {

class Object;
struct TypeInfo;

// Shared liveness cell: every Ref to an object points at its cell, and the object clears the cell when
// it is really destroyed. A Ref therefore reads empty once its target is gone, at the cost of one load.
struct ObjectHandle {
    Object* ptr = nullptr;
};

// Base of everything a Ref can point to: scene objects, components and loaded assets.
// A copy is a new object: it gets its own instance id and liveness cell.
class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return id_; }
    const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }
    // Number of Refs that point here (the object's own link excluded); used to release unused assets.
    long RefCount() const { return handle_.use_count() - 1; }

    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const = 0;

private:
    int id_;
    std::shared_ptr<ObjectHandle> handle_;
};

// Untyped part of a Ref, so that reflection can visit and remap references of any type.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) : handle_(o ? o->Handle() : nullptr) {}
    Object* GetObject() const { return handle_ ? handle_->ptr : nullptr; }
    void SetObject(const Object* o) { handle_ = o ? o->Handle() : nullptr; }
    bool IsAlive() const { return handle_ && handle_->ptr; }
    // True when the Ref was set to an object that has since been destroyed.
    bool IsDangling() const { return handle_ && !handle_->ptr; }

private:
    std::shared_ptr<ObjectHandle> handle_;
};

// A reference to an object that tests false once the object is destroyed.
template <class T>
class Ref : public RefBase {
public:
    using element_type = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : RefBase(o.get()) {}

    T* get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return IsAlive(); }
    operator T*() const { return get(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
};

}  // namespace platform

#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace platform {

class Object;
struct TypeInfo;

// Shared liveness cell: every Ref to an object points at its cell, and the object clears the cell when
// it is really destroyed. A Ref therefore reads empty once its target is gone, at the cost of one load.
struct ObjectHandle {
    Object* ptr = nullptr;
    long holders = 0;  // the object itself and every HandlePtr to the cell; the last one frees it
};

// A counted pointer to a liveness cell. The count is a plain integer, not an atomic one: objects and
// Refs are made, copied and dropped on the game thread only (worker threads, such as the navigation
// bake's, work on plain data and never hold a Ref).
class HandlePtr {
public:
    HandlePtr() = default;
    explicit HandlePtr(ObjectHandle* cell) : cell_(cell) { Hold(); }
    HandlePtr(const HandlePtr& o) : cell_(o.cell_) { Hold(); }
    HandlePtr(HandlePtr&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    HandlePtr& operator=(const HandlePtr& o) {
        HandlePtr copy(o);
        std::swap(cell_, copy.cell_);
        return *this;
    }
    HandlePtr& operator=(HandlePtr&& o) noexcept {
        std::swap(cell_, o.cell_);
        return *this;
    }
    ~HandlePtr() {
        if (cell_ && --cell_->holders == 0) Free(cell_);
    }

    ObjectHandle* get() const { return cell_; }
    ObjectHandle* operator->() const { return cell_; }
    explicit operator bool() const { return cell_ != nullptr; }
    long use_count() const { return cell_ ? cell_->holders : 0; }

private:
    void Hold() {
        if (cell_) ++cell_->holders;
    }
    static void Free(ObjectHandle* cell);  // out of line: the last holder is rare
    ObjectHandle* cell_ = nullptr;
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
    const HandlePtr& Handle() const { return handle_; }
    // Number of Refs that point here (the object's own link excluded); used to release unused assets.
    long RefCount() const { return handle_.use_count() - 1; }

    static const TypeInfo& StaticType();
    virtual const TypeInfo& GetType() const = 0;

private:
    int id_;
    HandlePtr handle_;
};

// Untyped part of a Ref, so that reflection can visit and remap references of any type.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) : handle_(o ? o->Handle() : HandlePtr()) {}
    Object* GetObject() const { return handle_ ? handle_->ptr : nullptr; }
    void SetObject(const Object* o) { handle_ = o ? o->Handle() : HandlePtr(); }
    bool IsAlive() const { return handle_ && handle_->ptr; }
    // True when the Ref was set to an object that has since been destroyed.
    bool IsDangling() const { return handle_ && !handle_->ptr; }

protected:
    // Reports `->` or `*` on a Ref to a destroyed object (or on an empty one) with the Ref's type,
    // then stops the program: going on would read a null object.
    [[noreturn]] void FailDereference(const char* typeName) const;

private:
    HandlePtr handle_;
};

// Checks on `->` and `*` of a Ref: on in builds with assertions, off in release builds (where such a
// dereference is a plain null access). A translation unit may set it before including this header.
#ifndef PLATFORM_REF_CHECKS
#ifdef NDEBUG
#define PLATFORM_REF_CHECKS 0
#else
#define PLATFORM_REF_CHECKS 1
#endif
#endif

// A reference to an object that tests false once the object is destroyed. It converts to a raw
// pointer only when asked (get(), or an explicit cast), so that a pointer that may outlive its object
// is always visible in the code.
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
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return IsAlive(); }
    explicit operator T*() const { return get(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* Checked() const {
        T* p = get();
#if PLATFORM_REF_CHECKS
        if (!p) FailDereference(typeid(T).name());
#endif
        return p;
    }
};

}  // namespace platform

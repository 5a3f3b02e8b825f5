/*
 * Gives each object its id and liveness cell, and clears the cell on destruction so that
 * outstanding Refs read empty.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/core/Log.h"

namespace platform {

namespace {
int nextInstanceId = 1;
}

void HandlePtr::Free(ObjectHandle* cell) { delete cell; }

// handle_ becomes the new cell's first holder, raising its count to 1.
Object::Object() : id_(nextInstanceId++), handle_(new ObjectHandle{this, 0}) {}

Object::Object(const Object&) : Object() {}

Object::~Object() { handle_->ptr = nullptr; }

void RefBase::FailDereference(const char* mangled) const {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    const std::string type = status == 0 && name ? name.get() : mangled;
    Log::Error("dereference of a Ref<" + type + "> " +
               (IsDangling() ? "whose object has been destroyed" : "that was never set"));
    std::abort();
}

}  // namespace platform

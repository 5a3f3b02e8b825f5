#include "platform/core/Object.h"

namespace platform {

namespace {
int nextInstanceId = 1;
}

Object::Object() : id_(nextInstanceId++), handle_(std::make_shared<ObjectHandle>()) { handle_->ptr = this; }

Object::Object(const Object&) : Object() {}

Object::~Object() { handle_->ptr = nullptr; }

}  // namespace platform

/*
 * Implements a handle that reaches an ObjectPrivate either through a raw pointer it owns and
 * deletes, or through a weak_ptr to one held elsewhere. The weak flag decides which of them
 * objectPrivate returns.
 */
#include "zarn/object.h"

#include <utility>

#include "private/objectprivate.h"

namespace ruk {
namespace zarn {

Object::Object() = default;

Object::Object(ObjectPrivate* owned) : owned(owned) {}

Object::Object(std::weak_ptr<ObjectPrivate> weakPrivate)
    : weak(true), weakPrivate(std::move(weakPrivate)) {}

// The owned pointer is not copied, since both handles would then delete the same object.
Object::Object(const Object& other) : weak(other.weak), weakPrivate(other.weakPrivate) {}

Object& Object::operator=(const Object& other) {
    // A handle that owns its private keeps it; the value class copies the fields itself.
    if (this != &other && owned == nullptr) {
        weak = other.weak;
        weakPrivate = other.weakPrivate;
    }
    return *this;
}

Object::~Object() { delete owned; }

void Object::setWeakPrivate(std::weak_ptr<ObjectPrivate> newPrivate) {
    weak = true;
    weakPrivate = std::move(newPrivate);
}

ObjectPrivate* Object::objectPrivate() const {
    if (weak) {
        // The temporary shared_ptr ends with this statement, so the result is valid only while
        // another shared_ptr keeps the object alive. It is null once the object has gone.
        return weakPrivate.lock().get();
    }
    return owned;
}

std::string Object::toString() const {
    const ObjectPrivate* p = objectPrivate();
    return p != nullptr ? "Object, name: " + p->name() : "Object, no private";
}

}  // namespace zarn
}  // namespace ruk

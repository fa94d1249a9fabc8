/*
 * Checks the two ways an Object can hold its ObjectPrivate. WeakThing watches a private that a
 * shared_ptr elsewhere owns: once that owner lets go, the handle and its copies turn invalid and
 * answer null or -1. ValueThing creates one private per handle and copies content between
 * privates, so later changes to one handle do not reach another.
 */
#include "zarn/object.h"

#include <gtest/gtest.h>

#include <memory>

#include "private/objectprivate.h"

namespace ruk {
namespace zarn {
namespace {

class ThingPrivate : public ObjectPrivate {
public:
    ThingPrivate() { setName("ruk::zarn::Thing"); }
    int value = 0;
};

// A weak-mode handle as the library's File, Device and DataSource are.
class WeakThing : public Object {
public:
    WeakThing() : Object(std::weak_ptr<ObjectPrivate>()) {}
    explicit WeakThing(const std::shared_ptr<ThingPrivate>& p)
        : Object(std::weak_ptr<ObjectPrivate>(p)), d(p) {}

    bool isValid() const override { return objectPrivate() != nullptr; }
    int value() const {
        // Locking once keeps the private alive while its value is read; an expired or empty handle
        // gives -1.
        std::shared_ptr<ThingPrivate> p = d.lock();
        return p ? p->value : -1;
    }

private:
    std::weak_ptr<ThingPrivate> d;
};

// A value-mode handle as Error, FileInfo and DeviceInfo are.
class ValueThing : public Object {
public:
    ValueThing() : ValueThing(new ThingPrivate()) {}
    // Copies the other private into a new one, so two handles never share a pointer.
    ValueThing(const ValueThing& other) : ValueThing(new ThingPrivate(*other.d)) {}
    // Copies content only. Replacing d would leave it different from the pointer the base received
    // at construction.
    ValueThing& operator=(const ValueThing& other) {
        *d = *other.d;
        return *this;
    }
    bool isValid() const override { return true; }
    ThingPrivate* d;

private:
    explicit ValueThing(ThingPrivate* p) : Object(p), d(p) {}
};

TEST(WeakHandle, TurnsInvalidWhenThePrivateIsDropped) {
    auto p = std::make_shared<ThingPrivate>();
    p->value = 7;
    WeakThing handle(p);
    WeakThing copy(handle);
    WeakThing assigned;
    EXPECT_FALSE(assigned.isValid());
    assigned = handle;

    EXPECT_TRUE(handle.isWeak());
    EXPECT_TRUE(copy.isValid());
    EXPECT_TRUE(assigned.isValid());
    EXPECT_EQ(copy.value(), 7);
    EXPECT_EQ(handle.toString(), "Object, name: ruk::zarn::Thing");
    // Three handles refer to the private here, yet p is still its single owner.
    EXPECT_EQ(p.use_count(), 1) << "weak handles never keep their private alive";

    // Drops the last owner, so all three handles must expire together.
    p.reset();
    for (const WeakThing* h : {&handle, &copy, &assigned}) {
        EXPECT_FALSE(h->isValid());
        EXPECT_EQ(h->objectPrivate(), nullptr);
        EXPECT_EQ(h->value(), -1);
    }
    // Destroying them afterwards is safe (checked under the sanitizers).
}

TEST(WeakHandle, DefaultHandleHasNoPrivate) {
    WeakThing none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.objectPrivate(), nullptr);
    EXPECT_EQ(none.toString(), "Object, no private");
}

TEST(ValueHandle, OwnsItsPrivateAndCopiesDeeply) {
    ValueThing a;
    a.d->value = 3;
    ValueThing b(a);
    ValueThing c;
    c = a;
    a.d->value = 4;
    EXPECT_EQ(b.d->value, 3);
    EXPECT_EQ(c.d->value, 3);
    EXPECT_FALSE(a.isWeak());
    EXPECT_EQ(a.objectPrivate(), a.d);
    EXPECT_NE(b.objectPrivate(), a.objectPrivate());
    EXPECT_EQ(c.objectPrivate(), c.d) << "assignment keeps the handle's own private";
}

}  // namespace
}  // namespace zarn
}  // namespace ruk

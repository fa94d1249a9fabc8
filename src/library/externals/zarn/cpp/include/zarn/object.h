// Object: the handle base of every public class of ruk::zarn. A handle either owns its
// private (value mode: Core, Error, FileInfo, DeviceInfo) or refers to it weakly (File,
// Device, DataSource, DataTrack<T>) and turns invalid once the library drops it.
// Handles are not synchronised; objectPrivate() may be called while another thread drops
// the private, since the weak lock is atomic.
#pragma once

#include <memory>
#include <string>

namespace ruk {
namespace zarn {

class ObjectPrivate;

class Object {
public:
    virtual ~Object();

    virtual bool isValid() const = 0;
    // "Object, name: " and the private's name.
    virtual std::string toString() const;

    // The private, or null when the handle has none or its private is gone. In weak mode
    // the pointer is only safe while the caller holds the lock of the private's file.
    ObjectPrivate* objectPrivate() const;

    bool isWeak() const { return weak; }

protected:
    // An invalid handle: no private at all.
    Object();
    // Value mode: the handle owns `owned` and deletes it with itself.
    explicit Object(ObjectPrivate* owned);
    // Weak mode.
    explicit Object(std::weak_ptr<ObjectPrivate> weakPrivate);

    // Copying shares a weak reference; an owned private is never shared, so value
    // classes build their own copy of it and hand it to Object(ObjectPrivate*).
    Object(const Object& other);
    Object& operator=(const Object& other);

    // Replaces the weak reference (weak-mode handles that are re-pointed).
    void setWeakPrivate(std::weak_ptr<ObjectPrivate> weakPrivate);

private:
    ObjectPrivate* owned = nullptr;
    bool weak = false;
    std::weak_ptr<ObjectPrivate> weakPrivate;
};

}  // namespace zarn
}  // namespace ruk

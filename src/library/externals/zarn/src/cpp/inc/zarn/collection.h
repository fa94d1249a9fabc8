// Collection<T, Msg>: an ordered list of shared objects that converts as a whole to and
// from one message (the devices of a file, the sources of a device, the runs of an
// index). The instance gives toMessage and fromMessage. Not synchronised: used under the
// lock of the file it belongs to.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "zarn/serializable.h"

namespace ruk {
namespace zarn {

template <class T, class Msg>
class Collection : public Serializable<Msg> {
public:
    using Item = std::shared_ptr<T>;
    using List = std::vector<Item>;

    // Insertion order.
    const List& items() const { return list; }
    List& items() { return list; }

    void append(Item item) { list.push_back(std::move(item)); }
    std::size_t count() const { return list.size(); }
    bool isEmpty() const { return list.empty(); }
    void clear() { list.clear(); }

private:
    List list;
};

}  // namespace zarn
}  // namespace ruk

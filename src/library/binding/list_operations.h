// The list-style members of the exported vectors (FloatVector, StringVector,
// KivInfoVector). Indexes and counts arrive as signed 32-bit numbers; every check happens
// before the vector is touched, so a refused call leaves it unchanged.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "binding/binding_runtime.h"

namespace kivUtilities {
namespace binding {
namespace list {

template <typename T>
int32_t size(const std::vector<T>& v) {
    return static_cast<int32_t>(v.size());
}

// 0 <= index < size
template <typename T>
void checkElement(const std::vector<T>& v, int32_t index) {
    if (index < 0 || index >= size(v)) throw ListIndexError("index");
}

// 0 <= index <= size: a position between elements.
template <typename T>
void checkPosition(const std::vector<T>& v, int32_t index) {
    if (index < 0 || index > size(v)) throw ListIndexError("index");
}

template <typename T>
void checkRange(const std::vector<T>& v, int32_t index, int32_t count) {
    if (index < 0) throw ListIndexError("index");
    if (count < 0) throw ListIndexError("count");
    if (index > size(v) || count > size(v) - index) throw ListRangeError();
}

// Null; tests set it to make the reserve of a new list fail as an allocation would.
inline void (*beforeReserve)(size_t capacity) = nullptr;

template <typename T>
std::vector<T>* withCapacity(int32_t capacity) {
    if (capacity < 0) throw ListIndexError("capacity");
    // Owned until handed out: a reserve that throws must not leave the vector behind.
    auto v = std::make_unique<std::vector<T>>();
    if (beforeReserve) beforeReserve(static_cast<size_t>(capacity));
    v->reserve(static_cast<size_t>(capacity));
    return v.release();
}

template <typename T>
const T& at(const std::vector<T>& v, int32_t index) {
    checkElement(v, index);
    return v[static_cast<size_t>(index)];
}
template <typename T>
T& at(std::vector<T>& v, int32_t index) {
    checkElement(v, index);
    return v[static_cast<size_t>(index)];
}

template <typename T>
void setItem(std::vector<T>& v, int32_t index, const T& value) {
    at(v, index) = value;
}

template <typename T>
void addRange(std::vector<T>& v, const std::vector<T>& other) {
    // A copy first when the other vector is this one: the insertion may move the very
    // elements it reads.
    if (&other == &v) {
        const std::vector<T> copy(other);
        v.insert(v.end(), copy.begin(), copy.end());
        return;
    }
    v.insert(v.end(), other.begin(), other.end());
}

template <typename T>
std::vector<T>* getRange(const std::vector<T>& v, int32_t index, int32_t count) {
    checkRange(v, index, count);
    return new std::vector<T>(v.begin() + index, v.begin() + index + count);
}

template <typename T>
void insert(std::vector<T>& v, int32_t index, const T& value) {
    checkPosition(v, index);
    v.insert(v.begin() + index, value);
}

template <typename T>
void insertRange(std::vector<T>& v, int32_t index, const std::vector<T>& other) {
    checkPosition(v, index);
    // A copy first: the other vector may be this one.
    const std::vector<T> copy(other);
    v.insert(v.begin() + index, copy.begin(), copy.end());
}

template <typename T>
void removeAt(std::vector<T>& v, int32_t index) {
    checkElement(v, index);
    v.erase(v.begin() + index);
}

template <typename T>
void removeRange(std::vector<T>& v, int32_t index, int32_t count) {
    checkRange(v, index, count);
    v.erase(v.begin() + index, v.begin() + index + count);
}

template <typename T>
std::vector<T>* repeat(const T& value, int32_t count) {
    if (count < 0) throw ListIndexError("count");
    return new std::vector<T>(static_cast<size_t>(count), value);
}

template <typename T>
void reverse(std::vector<T>& v, int32_t index, int32_t count) {
    checkRange(v, index, count);
    std::reverse(v.begin() + index, v.begin() + index + count);
}

template <typename T>
void setRange(std::vector<T>& v, int32_t index, const std::vector<T>& other) {
    if (index < 0 || static_cast<int64_t>(index) + static_cast<int64_t>(other.size()) > size(v))
        throw ListIndexError("index");
    const std::vector<T> copy(other);
    std::copy(copy.begin(), copy.end(), v.begin() + index);
}

// Equality is the element type's ==: for floats NaN equals nothing and 0.0 equals -0.0.
template <typename T>
int32_t indexOf(const std::vector<T>& v, const T& value) {
    auto it = std::find(v.begin(), v.end(), value);
    return it == v.end() ? -1 : static_cast<int32_t>(it - v.begin());
}

template <typename T>
int32_t lastIndexOf(const std::vector<T>& v, const T& value) {
    auto it = std::find(v.rbegin(), v.rend(), value);
    return it == v.rend() ? -1 : static_cast<int32_t>(v.rend() - it - 1);
}

template <typename T>
bool remove(std::vector<T>& v, const T& value) {
    auto it = std::find(v.begin(), v.end(), value);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

}  // namespace list
}  // namespace binding
}  // namespace kivUtilities

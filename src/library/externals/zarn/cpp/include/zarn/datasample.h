// DataSampleInterface and DataSample<T>: the common shape of the samples that a data
// track stores, one message of the schema each. A sample is a plain value owned by whoever
// made it and used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ruk {
namespace zarn {

class DataTrackIndex;
class FileStream;
class SerializableBase;

class DataSampleInterface {
public:
    // The private's conversion to and from the sample's message.
    virtual SerializableBase& serializable() = 0;
    virtual const SerializableBase& serializable() const = 0;
    virtual uint32_t size() const = 0;
    // True when the sample holds at least one element.
    virtual bool isValid() const = 0;

    // Appends the sample's message to a track stream and counts it in the track's index.
    // Defined with the tracks.
    bool save(FileStream& stream, const std::shared_ptr<DataTrackIndex>& index) const;

protected:
    // Samples are always destroyed as their own class, never through this interface; the
    // sample classes are final, so nothing else can be destroyed in their place.
    ~DataSampleInterface() = default;
};

template <class T>
class DataSamplePrivate {
public:
    virtual ~DataSamplePrivate() = default;

    std::vector<T> data;
};

template <class T>
class DataSample : public DataSampleInterface {
public:
    using Element = T;

    DataSample(const DataSample&) = delete;
    DataSample& operator=(const DataSample&) = delete;

    std::vector<T>& data() { return samplePrivate->data; }
    const std::vector<T>& data() const { return samplePrivate->data; }

    bool isValid() const override { return !samplePrivate->data.empty(); }

protected:
    // Takes ownership of the concrete class's private.
    explicit DataSample(DataSamplePrivate<T>* p) : samplePrivate(p) {}
    ~DataSample() { delete samplePrivate; }

private:
    DataSamplePrivate<T>* samplePrivate;
};

}  // namespace zarn
}  // namespace ruk

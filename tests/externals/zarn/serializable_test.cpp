// The serialisation base: typed messages, failed conversions and failed parses.
#include "zarn/serializable.h"

#include <gtest/gtest.h>

#include "FileInfo.pb.h"
#include "RawData.pb.h"
#include "zarn/collection.h"
#include "zarn/counterdata.h"
#include "zarn/rawdata.h"

namespace ruk {
namespace zarn {
namespace {

TEST(Serializable, NewMessageIsOfTheObjectsType) {
    RawData sample;
    sample.data() = {1.0f};
    std::unique_ptr<google::protobuf::Message> message = sample.serializable().newMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_NE(dynamic_cast<Zarn::RawData*>(message.get()), nullptr);
}

TEST(Serializable, NewMessageIsNullWhenTheConversionFails) {
    CounterData twoElements;
    twoElements.data().emplace_back(1, 0, 1);
    twoElements.data().emplace_back(2, 0, 2);
    EXPECT_EQ(twoElements.serializable().newMessage(), nullptr);
}

TEST(Serializable, MessageOfAnotherTypeIsRefused) {
    RawData sample;
    sample.data() = {1.0f};
    Zarn::FileInfo other;
    EXPECT_FALSE(sample.serializable().toMessage(other));
    EXPECT_FALSE(sample.serializable().fromMessage(other));
    EXPECT_EQ(sample.size(), 1u);
    Zarn::RawData same;
    EXPECT_TRUE(sample.serializable().toMessage(same));
    EXPECT_EQ(same.values_size(), 1);
}

TEST(Serializable, FailedParseLeavesTheObjectUnchanged) {
    RawData sample;
    sample.data() = {4.0f, 5.0f};
    sample.flags(3);
    const std::string malformed[] = {std::string("\x08", 1), std::string("\x12\x08\x00", 3),
                                     std::string("\x0F", 1)};
    for (const std::string& bytes : malformed) {
        EXPECT_FALSE(sample.serializable().parse(bytes));
        EXPECT_EQ(sample.data(), (std::vector<float>{4.0f, 5.0f}));
        EXPECT_EQ(sample.flags(), 3u);
    }
}

TEST(Serializable, EmptyBytesParseAnEmptyMessage) {
    RawData sample;
    sample.data() = {4.0f};
    sample.flags(3);
    ASSERT_TRUE(sample.serializable().parse(std::string()));
    EXPECT_TRUE(sample.data().empty());
    EXPECT_EQ(sample.flags(), 0u);
}

// A collection of shared values that converts to one message, one element per item.
class ValueCollection : public Collection<float, Zarn::RawData> {
public:
    using Serializable<Zarn::RawData>::toMessage;
    using Serializable<Zarn::RawData>::fromMessage;

    bool toMessage(Zarn::RawData& message) const override {
        message.Clear();
        for (const Item& item : items()) message.add_values(*item);
        return true;
    }
    bool fromMessage(const Zarn::RawData& message) override {
        clear();
        for (float value : message.values()) append(std::make_shared<float>(value));
        return true;
    }
};

TEST(Collection, KeepsInsertionOrderThroughAMessage) {
    ValueCollection collection;
    EXPECT_TRUE(collection.isEmpty());
    for (float value : {3.0f, 1.0f, 2.0f}) collection.append(std::make_shared<float>(value));
    std::unique_ptr<google::protobuf::Message> message = collection.newMessage();
    ASSERT_NE(message, nullptr);

    ValueCollection back;
    ASSERT_TRUE(back.parse(message->SerializeAsString()));
    ASSERT_EQ(back.count(), 3u);
    EXPECT_EQ(*back.items()[0], 3.0f);
    EXPECT_EQ(*back.items()[1], 1.0f);
    EXPECT_EQ(*back.items()[2], 2.0f);

    std::weak_ptr<float> held = collection.items()[0];
    collection.clear();
    EXPECT_TRUE(held.expired()) << "the collection holds the only reference";
}

}  // namespace
}  // namespace zarn
}  // namespace ruk

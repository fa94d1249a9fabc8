// The serialisation base: typed messages, failed conversions and failed parses.
#include "zarn/serializable.h"

#include <gtest/gtest.h>

#include "FileInfo.pb.h"
#include "RawData.pb.h"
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

}  // namespace
}  // namespace zarn
}  // namespace ruk

// ICore::instance through a replaced loader, one case per failure.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/core_loader.h"
#include "kivUtilities/kivUtilities.h"

namespace kivUtilities {
namespace {

ICore* refusingEntry(uint32_t) { return nullptr; }
ICore* acceptingEntry(uint32_t version) { return GetKIVUtilitiesAPI(version); }

int gLibrary;

class CoreInstanceTest : public ::testing::Test {
protected:
    void TearDown() override { setCoreLoader({}); }

    static void install(void* library, void* entry) {
        CoreLoader loader;
        loader.openLibrary = [library] { return library; };
        loader.resolve = [entry](void* opened, const char* name) -> void* {
            EXPECT_EQ(opened, &gLibrary);
            EXPECT_STREQ(name, "GetKIVUtilitiesAPI");
            return entry;
        };
        setCoreLoader(loader);
    }
};

TEST_F(CoreInstanceTest, EachFailureGivesItsCodeAndText) {
    struct Case {
        void* library;
        void* entry;
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, reinterpret_cast<void*>(&acceptingEntry), 0x80000009, "Loading the dynamic library failed"},
        {&gLibrary, nullptr, 0x80000031, "Resolving the entrance function failed"},
        {&gLibrary, reinterpret_cast<void*>(&refusingEntry), 0x80000032, "The requested API version is not supported"},
    };
    for (const Case& c : cases) {
        install(c.library, c.entry);
        Result result(ResultCode::ERR_BUSY, "stale");
        EXPECT_EQ(ICore::instance(&result), nullptr);
        EXPECT_EQ(result.code(), c.code);
        EXPECT_EQ(result.text(), c.text);
        EXPECT_EQ(ICore::instance(), nullptr) << "a null result pointer is allowed";
    }
}

TEST_F(CoreInstanceTest, ExceptionOnTheWayGivesInternalError) {
    CoreLoader loader;
    loader.openLibrary = []() -> void* { throw std::runtime_error("loader broke"); };
    loader.resolve = [](void*, const char*) -> void* { return nullptr; };
    setCoreLoader(loader);
    Result result;
    EXPECT_EQ(ICore::instance(&result), nullptr);
    EXPECT_EQ(result.code(), 0x80000001u);
    EXPECT_EQ(result.text(), "Unspecified internal error");
    EXPECT_EQ(ICore::instance(nullptr), nullptr);
}

TEST_F(CoreInstanceTest, SuccessGivesTheEntryPointsObjectAndCodeZero) {
    install(&gLibrary, reinterpret_cast<void*>(&acceptingEntry));
    Result result(ResultCode::ERR_BUSY, "stale");
    EXPECT_EQ(ICore::instance(&result), GetKIVUtilitiesAPI(0x00080000));
    EXPECT_EQ(result, Result(0, ""));
}

TEST_F(CoreInstanceTest, EntryIsCalledWithTheLibrarysApiVersion) {
    static uint32_t requested = 0;
    requested = 0;
    install(&gLibrary, reinterpret_cast<void*>(+[](uint32_t version) -> ICore* {
                requested = version;
                return nullptr;
            }));
    ICore::instance();
    EXPECT_EQ(requested, 0x00080000u);
}

}  // namespace
}  // namespace kivUtilities

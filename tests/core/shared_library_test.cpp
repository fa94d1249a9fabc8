// The library as a host sees it: the shared object and the umbrella header only.
#include <kivUtilities/kivUtilities.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SharedLibrary, InstanceLoadsTheLibraryItselfAndGivesTheEntryPointsObject) {
    kivUtilities::Result result(kivUtilities::ResultCode::ERR_BUSY, "stale");
    kivUtilities::ICore* core = kivUtilities::ICore::instance(&result);
    ASSERT_NE(core, nullptr) << result.code() << " " << result.text();
    EXPECT_EQ(result.code(), 0u);
    EXPECT_EQ(result.text(), "");
    EXPECT_EQ(core, GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION));
    EXPECT_EQ(kivUtilities::ICore::instance(), core);
}

TEST(SharedLibrary, WrongApiVersionGivesNull) {
    EXPECT_EQ(GetKIVUtilitiesAPI(0x00090000), nullptr);
}

TEST(SharedLibrary, RegisteredTraceFunctionReceivesTheLibraryInfoLine) {
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(0x00080000);
    ASSERT_NE(core, nullptr);
    std::vector<std::string> lines;
    core->setTraceLevel(2);
    core->setTraceFunction([&](uint8_t, const std::string& text) { lines.push_back(text); });
    core->setTraceFunction(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("Library info:  Compiled as ", 0), 0u) << lines[1];
    EXPECT_EQ(core->libraryVersionAsString(), "1.04.00.16162");
    EXPECT_EQ(core->notificationCodeToString(kivUtilities::ResultCode::ERR_NOT_CONNECTED), "notConnected");
    EXPECT_EQ(kivUtilities::resultCodeName(kivUtilities::ResultCode::ERR_NOT_CONNECTED), "ERR_NOT_CONNECTED");
}

TEST(SharedLibrary, CreateKivGivesANewUnconnectedSessionEachTimeAndTheScannerSlotIsFilled) {
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION);
    ASSERT_NE(core, nullptr);
    std::unique_ptr<kivUtilities::IKiv> first(core->createKiv());
    std::unique_ptr<kivUtilities::IKiv> second(core->createKiv());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_FALSE(first->isConnected());
    EXPECT_EQ(first->deviceType(), 10);
    EXPECT_EQ(first->systemMode(kivUtilities::WaitFunction()).first.code(), kivUtilities::ResultCode::ERR_NOT_CONNECTED);
    EXPECT_EQ(first->disconnect().code(), 0u);
    std::unique_ptr<kivUtilities::IDeviceScanner> scanner(core->createDeviceScanner());
    EXPECT_NE(scanner, nullptr);
    // A format that no start accepts still gives a reader; it fails at start.
    std::unique_ptr<kivUtilities::IRawData> reader(core->createKivRawData(7));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->fileFormat(), 7u);
    EXPECT_FALSE(reader->isStarted());
    EXPECT_EQ(reader->start(first.get(), 1, 1000, "", 10, kivUtilities::WaitFunction()).code(),
              kivUtilities::ResultCode::ERR_INVALID_ARGUMENT);
    std::unique_ptr<kivUtilities::IRawData> created(kivUtilities::IRawData::create(1));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->fileFormat(), 1u);
}

TEST(SharedLibrary, TheHistoryReaderSlotGivesAFreshReaderWithNothingRead) {
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION);
    ASSERT_NE(core, nullptr);
    std::unique_ptr<kivUtilities::IHistoryReader> first(core->createKivHistoryReader());
    std::unique_ptr<kivUtilities::IHistoryReader> second(core->createKivHistoryReader());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    first->cancel();
    EXPECT_EQ(first->writeToCsvFile("", kivUtilities::CsvParameters()).code(), kivUtilities::ResultCode::ERR_NO_DATA);
    EXPECT_EQ(first->read(static_cast<kivUtilities::IKiv*>(nullptr), kivUtilities::WaitFunction()).code(),
              kivUtilities::ResultCode::ERR_INVALID_ARGUMENT);
}

TEST(SharedLibrary, TesmarAndSpectrumSlotsGiveNewObjects) {
    kivUtilities::ICore* core = GetKIVUtilitiesAPI(kivUtilities::KIV_UTILITIES_API_VERSION);
    ASSERT_NE(core, nullptr);
    std::unique_ptr<kivUtilities::IKiv> session(core->createKiv());
    std::unique_ptr<kivUtilities::IRawDataTesmar> tesmar(core->createKivRawDataTesmar(5));
    ASSERT_NE(tesmar, nullptr);
    EXPECT_EQ(tesmar->fileFormat(), 5u);
    EXPECT_EQ(tesmar->start(session.get(), "", 10, kivUtilities::WaitFunction()).code(),
              kivUtilities::ResultCode::ERR_INVALID_ARGUMENT);
    std::unique_ptr<kivUtilities::IRawDataTesmar> createdTesmar(kivUtilities::IRawDataTesmar::create(1));
    ASSERT_NE(createdTesmar, nullptr);
    EXPECT_EQ(createdTesmar->fileFormat(), 1u);

    std::unique_ptr<kivUtilities::ISpectrum> spectrum(core->createSpectrum());
    std::unique_ptr<kivUtilities::ISpectrum> other(kivUtilities::ISpectrum::create());
    ASSERT_NE(spectrum, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(spectrum.get(), other.get());
    EXPECT_EQ(spectrum->frequencyResolution(0), 24.414f);
    EXPECT_EQ(spectrum->start(session.get(), 1, kivUtilities::ISpectrum::SpectrumFunction()).code(),
              kivUtilities::ResultCode::ERR_NOT_CONNECTED);

    std::unique_ptr<kivUtilities::IParametersTesmar> setup(core->createParametersTesmar());
    std::unique_ptr<kivUtilities::IParametersTesmar> createdSetup(kivUtilities::IParametersTesmar::create());
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(createdSetup, nullptr);
    EXPECT_EQ(setup->writeToDevice(session.get(), kivUtilities::WaitFunction()).code(),
              kivUtilities::ResultCode::ERR_NOT_CONNECTED);
}

}  // namespace

// The life-cycle events: their envelopes and fields, the device-info hash,
// the version text without the driver, the bit sets and the local time
// offset.

#include <gtest/gtest.h>

#include <xxhash.h>

#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"

namespace analytics_events_tests
{
using namespace analytics_test;
using OmbraEngine::CloudWebService::CloudServiceEvent;

// The fixed time stamp allows whole texts to be compared, and it stays set on the caller's event.
// Version 0 gives the flat form; any other version used here wraps the fields in "msg" and puts
// the prefix and version into the type, as in analytics.appStart.v3.
std::string Json(CloudServiceEvent& event, uint32_t version = 0)
{
    event.SetTimeStamp(1700000000123ull);
    core::string text;
    CloudServiceEvent::ToJson(event, text, version, "analytics");
    return text.c_str();
}

TEST(AnalyticsEvents, WriteTheirFieldsInOrder)
{
    AppStartEvent start;
    EXPECT_EQ(Json(start), R"({"type":"appStart","ts":1700000000123})");
    EXPECT_EQ(Json(start, 3), R"({"type":"analytics.appStart.v3","msg":{"ts":1700000000123}})");
    AppStopEvent stop;
    EXPECT_EQ(Json(stop), R"({"type":"appStop","ts":1700000000123})");
    EXPECT_EQ(start.GetPriority(), 1);

    AppInstallEvent install;
    install.engineVersion = "5.6.3f1";
    install.appVersion = "1.0";
    EXPECT_EQ(Json(install), R"({"type":"appInstall","ts":1700000000123,"ombra_ver":"5.6.3f1","app_ver":"1.0"})");
    // The engine version is left unset, and the expected text has no ombra_ver: an empty version
    // is omitted, not written as "".
    AppUpdateEvent update;
    update.appVersion = "1.1";
    EXPECT_EQ(Json(update), R"({"type":"appUpdate","ts":1700000000123,"app_ver":"1.1"})");

    // The three zero durations are left out, whereas the local time offset is written even when it
    // is 0, as the next event shows.
    AppRunningEvent running(61, 0, 0, 0);
    running.localTimeOffset = -7200000;
    EXPECT_EQ(Json(running), R"({"type":"appRunning","ts":1700000000123,"duration":61,"local_time_offset":-7200000})");
    EXPECT_EQ(running.GetPriority(), 0);
    AppRunningEvent withDurations(1, 2, 3, 4);
    EXPECT_EQ(Json(withDurations), R"({"type":"appRunning","ts":1700000000123,"duration":1,"focus_duration":2,)"
                                   R"("play_duration":3,"user_duration":4,"local_time_offset":0})");

    DeviceInfoEvent ads("ads-1", false);
    EXPECT_EQ(Json(ads), R"({"type":"deviceInfo","ts":1700000000123,"adsid":"ads-1","ads_tracking":false})");
    EXPECT_EQ(ads.GetPriority(), 2);
}

TEST(AnalyticsEvents, DeviceInfoHashIsXXH32OfTheQuickFields)
{
    // The fields are joined without separators and true becomes "1", so the hashed text is "Linux
    // 6.11.05.6.3f11". The order, the flag's text and the seed all matter: a change to any of them
    // makes stored hashes differ, and clients would send their device information again.
    const std::string text = "Linux 6.1" + std::string("1.0") + "5.6.3f1" + "1" + "" + "";
    EXPECT_EQ(ComputeDeviceInfoHash("Linux 6.1", "1.0", "5.6.3f1", true, "", ""),
              XXH32(text.data(), text.size(), 0x8f37154b));
    EXPECT_NE(ComputeDeviceInfoHash("Linux 6.1", "1.0", "5.6.3f1", false, "", ""),
              ComputeDeviceInfoHash("Linux 6.1", "1.0", "5.6.3f1", true, "", ""));
}

TEST(AnalyticsEvents, VersionLosesTheDriverTextFromPositionTwoOn)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    };
    // The cut starts one character before the driver text. In the first case the driver is at
    // position 14, so the space at 13 goes too and 13 characters remain. That character is removed
    // whatever it is: "abdrv" has the driver at 2, loses the b and leaves "a". An empty or absent
    // driver changes nothing.
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"3.2 drv ", "drv", "3.2 "},  // the space before it goes, the one after stays
        {"3.2 drv", "drv", "3.2"},
        {"drv 3.2", "drv", "drv 3.2"},    // at the start: kept
        {"xdrv 3.2", "drv", "xdrv 3.2"},  // at position 1: kept
        {"abdrv", "drv", "a"},
        {"3.2", "", "3.2"},
        {"3.2", "other", "3.2"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(StripDriverFromVersion(c.version, c.driver).c_str(), c.expected) << c.version;
}

TEST(AnalyticsEvents, BitSetsHaveTheirFixedBits)
{
    // Both format tables are cleared first, so the expected values do not depend on what a new
    // GraphicsCaps holds.
    GraphicsCaps caps;
    for (bool& supported : caps.supportsTextureFormat)
        supported = false;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = false;
    caps.npotSupport = 1;
    caps.npotRenderTextureSupport = 0;
    caps.hasNoSoftShadows = true;
    EXPECT_EQ(GraphicsTextureBits(caps), 1u);
    EXPECT_EQ(GraphicsRenderTextureBits(caps), 1u);
    EXPECT_EQ(GraphicsFlagBits(caps, false), (1u << 0) | (1u << 14));
    EXPECT_EQ(DeviceFlagBits(caps), (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31));
    // With every argument false, bits 1, 2 and 7 remain, which is 0x86. The five arguments account
    // for the other five bits of 0xff: 0, 3, 4, 5 and 6.
    EXPECT_EQ(DeviceSensorBits(false, false, false, false, false), (1u << 1) | (1u << 2) | (1u << 7));
    EXPECT_EQ(DeviceSensorBits(true, true, true, true, true), 0xffu);

    caps.supportsTextureFormat[12] = true;
    caps.supportsTextureFormat[18] = true;
    caps.supportsRenderTextureFormat[3] = true;
    caps.supportsRenderTextureFormat[13] = true;
    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.npotSupport = 2;
    caps.npotRenderTextureSupport = 2;
    caps.hasDepthTextures = true;
    caps.hasNativeShadowMap = true;
    caps.hasShadows = true;
    // An entry's index is not its bit number: with formats 12 and 18 supported, bits 1 and 9 are
    // expected beside the fixed bit 0.
    EXPECT_EQ(GraphicsTextureBits(caps), 1u | (1u << 1) | (1u << 9));
    EXPECT_EQ(GraphicsRenderTextureBits(caps), 1u | (1u << 2) | (1u << 7) | (1u << 8));
    const uint32_t flags = GraphicsFlagBits(caps, true);
    for (int bit : {0, 1, 5, 13, 14, 16, 18, 22})
        EXPECT_NE(flags & (1u << bit), 0u) << bit;
    // Bit 22 is the highest one this function may set; the loop above checks that the listed bits
    // are present, not that the others are clear.
    EXPECT_EQ(flags >> 23, 0u);
    EXPECT_EQ(GraphicsFlagBits(caps, false) & (1u << 22), 0u) << "bit 22 needs the build's shadows";
    EXPECT_EQ(DeviceFlagBits(caps) & ((1u << 24) | (1u << 25)), (1u << 24) | (1u << 25));
}

TEST(AnalyticsEvents, LocalTimeOffsetIsTheNegatedZoneOffset)
{
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell an unset variable from an empty one.
    const std::string previous = saved != nullptr ? saved : "";
    struct Case
    {
        const char* zone;
        int32_t offset;
    };
    // POSIX zone names count west of UTC as positive.
    const Case cases[] = {{"UTC0", 0}, {"XXX-2", -7200000}, {"XXX5", 18000000}, {"XXX-5:30", -19800000}};
    for (const Case& c : cases)
    {
        setenv("TZ", c.zone, 1);
        // The C library has to read TZ again after each change; the same call at the end makes the
        // restored zone take effect for later tests.
        tzset();
        EXPECT_EQ(LocalTimeOffsetMilliseconds(1700000000), c.offset) << c.zone;
    }
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(AnalyticsEvents, NamesOfLanguagesAndInstallModes)
{
    EXPECT_STREQ(SystemLanguageName(10), "English");
    // The last valid index is 41. One past it and a negative index both give "Unknown", whereas an
    // install mode out of range gives an empty string.
    EXPECT_STREQ(SystemLanguageName(41), "ChineseTraditional");
    EXPECT_STREQ(SystemLanguageName(42), "Unknown");
    EXPECT_STREQ(SystemLanguageName(-1), "Unknown");
    EXPECT_STREQ(InstallModeName(1), "store");
    EXPECT_STREQ(InstallModeName(5), "editor");
    EXPECT_STREQ(InstallModeName(6), "");
}

// This test uses the fixture, unlike the others here, so the bundle, the player and build settings
// and the install id are in place when the fields are filled.
TEST_F(AnalyticsTest, FullDeviceInfoNamesNoHostAndAFixedModel)
{
    DeviceInfoEvent info;
    info.FillDeviceFields();
    const std::string json = Json(info);
    // The pattern spans three neighbouring keys and the comma after them, so it also fixes their
    // order and the empty device name.
    EXPECT_NE(json.find(R"("make":"iPhonePlayer","model":"Linux","device_name":"",)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("cpu_freq":0,)"), std::string::npos);
    EXPECT_NE(json.find(R"("os_ver":"Linux )"), std::string::npos);
    EXPECT_EQ(json.find("vr_device_name"), std::string::npos) << "no VR device: not written";
    EXPECT_EQ(json.find("\"adsid\""), std::string::npos);
    // The hash is computed again from the event's own system and application versions, so the
    // check holds on any machine.
    EXPECT_EQ(info.hash, ComputeDeviceInfoHash(info.osVersion, info.appVersion, "5.6.3f1", false, "", ""));
    // Keys in their order, the last one last.
    EXPECT_LT(json.find("\"device_info_hash\""), json.find("\"make\""));
    EXPECT_LT(json.find("\"gfx_flags\""), json.find("\"max_texture_size\""));
    EXPECT_NE(json.find("\"render_target_count\":"), std::string::npos);
}
}  // namespace analytics_events_tests

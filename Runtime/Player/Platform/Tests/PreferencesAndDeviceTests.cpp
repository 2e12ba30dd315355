// Player preferences over the user defaults, and the device information:
// the generation and DPI tables, fallback fonts by language, the
// per-installation identifier, the preferred language.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Host/Foundation/UserDefaults.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Platform/SystemInfo.h"
#include "Runtime/Player/Platform/Tests/PlatformTestSupport.h"
#include "Runtime/Player/Platform/UserAuthorization.h"

using namespace platform_test;

TEST(PlayerPrefs, KeysValuesAndKindsFollowTheStoreRules)
{
    // Needed before the first preference call: until the end of this scope the shared defaults use
    // a file in a temporary folder, which the destructor then deletes.
    TemporaryDefaults defaults;
    host::UserDefaults& store = host::UserDefaults::Standard();
    EXPECT_TRUE(PrefsSetInt(core::string("best@score"), 42));
    EXPECT_EQ(PrefsGetInt(core::string("best_score"), -1), 42) << "\"@\" and \"_\" name one entry";
    EXPECT_TRUE(store.Has("best_score"));

    struct Case
    {
        const char* name;
        host::Value stored;
        int32_t expected;
    };
    // Integers of other widths are cut to their low 32 bits: 0x100000005 is 2^32 + 5, so 5
    // remains, while -3 keeps its sign. The real 3.0, the text "12" and the boolean are not
    // converted and yield the caller's default, -1.
    const Case cases[] = {
        {"32-bit integer", host::Value::Integer(7, 'i'), 7},
        {"8-bit unsigned", host::Value::Integer(200, 'C'), 200},
        {"64-bit integer cut to 32 bits", host::Value::Integer(0x100000005ll, 'q'), 5},
        {"negative 64-bit", host::Value::Integer(-3, 'q'), -3},
        {"real", host::Value::Real(3.0), -1},
        {"text", host::Value::Text("12"), -1},
        {"boolean", host::Value::Boolean(true), -1},
    };
    for (const Case& c : cases)
    {
        store.Set("value", c.stored);
        EXPECT_EQ(PrefsGetInt(core::string("value"), -1), c.expected) << c.name;
    }
    EXPECT_EQ(PrefsGetInt(core::string("missing"), 9), 9);

    EXPECT_TRUE(PrefsSetString(core::string("name"), core::string("Ada")));
    EXPECT_TRUE(PrefsHasKey(core::string("name")));
    EXPECT_EQ(PrefsGetString(core::string("name"), core::string("x")), "Ada");
    EXPECT_EQ(PrefsGetString(core::string("best_score"), core::string("x")), "x") << "a number is no text";
    EXPECT_EQ(PrefsGetInt(core::string("name"), 4), 4);

    // Saving must precede Restart, which sets the same path again so that the reads below come
    // from the file.
    EXPECT_TRUE(PrefsSave());
    TemporaryDefaults::Restart();
    EXPECT_EQ(PrefsGetInt(core::string("best@score"), -1), 42);
    EXPECT_EQ(PrefsGetString(core::string("name"), core::string()), "Ada");
}

TEST(DeviceInfo, GenerationsAndScreenDensityFollowTheModel)
{
    struct Case
    {
        const char* model;
        int32_t generation;
        float dpi;
    };
    // The numbers on both sides of the comma count: iPad2,1 is generation 10 at 132 dpi, iPad2,5
    // is 15 at 163. iPhone10,1, iPad5,0 and iPod9,1 get a value per family, 10001, 10002 and
    // 10003, still with a density. A name of no such family, or an empty one, gives 0 for both.
    const Case cases[] = {
        {"iPhone2,1", 3, 163},      {"iPhone5,3", 17, 326},
        {"iPhone5,1", 13, 326},     {"iPhone7,1", 22, 401},
        {"iPhone9,4", 32, 401},     {"iPod4,1", 9, 326},
        {"iPad2,5", 15, 163},       {"iPad2,1", 10, 132},
        {"iPad4,7", 23, 326},       {"iPad4,4", 20, 326},
        {"iPad4,1", 19, 264},       {"iPad5,2", 28, 326},
        {"iPad5,3", 24, 264},       {"iPad6,8", 27, 264},
        {"iPad6,4", 30, 264},       {"iPad6,11", 34, 264},
        {"iPad5,0", 10002, 264},    {"iPad6,5", 10002, 264},
        {"iPhone10,1", 10001, 326}, {"iPod9,1", 10003, 326},
        {"x86_64", 0, 0},           {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation) << c.model;
        // Looks up the row's expected generation, not the returned one, so the two functions are
        // checked independently.
        EXPECT_EQ(ScreenDPIForGeneration(c.generation), c.dpi) << c.model;
    }
}

TEST(DeviceInfo, TheFirstFourFallbackFontsFollowThePreferredLanguage)
{
    struct Case
    {
        const char* language;
        const char* first;
        const char* fourth;
    };
    const Case cases[] = {
        {"ko-KR", "Apple SD Gothic Neo", "Heiti SC"},
        {"zh-Hant", "Heiti TC", "Apple SD Gothic Neo"},
        {"en-GB", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"},
        {nullptr, "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"},
    };
    for (const Case& c : cases)
    {
        // Sixteen slots are needed: fifteen names, with ".LastResort" at index 14, and the null at
        // index 15 that ends the list.
        const char* names[16];
        FallbackFontNamesForLanguage(c.language, names);
        EXPECT_STREQ(names[0], c.first);
        EXPECT_STREQ(names[3], c.fourth);
        EXPECT_STREQ(names[14], ".LastResort");
        EXPECT_EQ(names[15], nullptr);
    }
}

TEST(DeviceInfo, TheIdentifierIsRandomPerInstallationAndKept)
{
    TemporaryDefaults defaults;
    // Drops what was cached earlier in the process, so that the identifier comes from this test's
    // own defaults file.
    ResetDeviceInfoCaches();
    const std::string first = OmbraGetDeviceIdentifier();
    EXPECT_EQ(first.size(), 36u);
    // In the 8-4-4-4-12 layout of 36 characters, index 14 (8 + 1 + 4 + 1) opens the third group,
    // where the version digit stands.
    EXPECT_EQ(first[14], '4') << "a version-4 identifier";
    EXPECT_STREQ(OmbraGetVendorIdentifier(), first.c_str());
    // Kept as a bare pointer, unlike the copy in first, so the comparison after the reset reads
    // the very storage handed out here.
    const char* handedOut = OmbraGetDeviceIdentifier();
    // A new process reads the same identifier back.
    TemporaryDefaults::Restart();
    ResetDeviceInfoCaches();
    EXPECT_EQ(std::string(handedOut), first) << "a text handed out before a reset stays readable";
    EXPECT_EQ(std::string(OmbraGetDeviceIdentifier()), first);
    // Another installation has another.
    host::UserDefaults::Standard().Remove(kInstallationIdentifierKey);
    ResetDeviceInfoCaches();
    EXPECT_NE(std::string(OmbraGetDeviceIdentifier()), first);
    ResetDeviceInfoCaches();
}

TEST(DeviceInfo, ThePreferredLanguageIsTheUsersListElseTheLocale)
{
    TemporaryDefaults defaults;
    host::UserDefaults::Standard().Set("AppleLanguages", host::Value::List({host::Value::Text("pt-BR")}));
    ResetDeviceInfoCaches();
    EXPECT_STREQ(OmbraGetPreferredLanguage(), "pt-BR");
    host::UserDefaults::Standard().Remove("AppleLanguages");
    ResetDeviceInfoCaches();
    const char* previous = std::getenv("LANGUAGE");
    // Consulted because AppleLanguages is gone by now. The value is a colon-separated priority
    // list: its first entry, zh_TW, wins and gains a script, giving zh-Hant-TW.
    setenv("LANGUAGE", "zh_TW:en", 1);
    EXPECT_STREQ(OmbraGetPreferredLanguage(), "zh-Hant-TW");
    // The environment belongs to the whole process, so the earlier value, or its absence, is put
    // back before the caches are dropped.
    if (previous != nullptr)
        setenv("LANGUAGE", previous, 1);
    else
        unsetenv("LANGUAGE");
    ResetDeviceInfoCaches();
    EXPECT_EQ(OmbraGetCaptureAuthorizationStatus(), 2);
}

TEST(SystemInfo, LanguagesMemoryAndVersions)
{
    struct Case
    {
        const char* tag;
        int language;
    };
    // Without a script the region decides for Chinese: zh-HK and zh-TW give 41 like zh-Hant-TW,
    // while bare zh gives 6. Unknown, empty and null tags share 42.
    const Case cases[] = {
        {"zh-Hans-CN", 40}, {"zh-Hant-TW", 41}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh", 6}, {"pt-BR", 28}, {"en", 10},
        {"iw", 17},         {"nb-NO", 26},      {"hr", 31},    {"xx", 42},    {"", 42},  {nullptr, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageFromTag(c.tag), c.language) << (c.tag != nullptr ? c.tag : "null");
    EXPECT_EQ(GetGraphicsMemoryMB(2000), 512);
    EXPECT_EQ(GetGraphicsMemoryMB(4096), 1024);
    // The MemTotal figure is in kB: 16384000 / 1024 = 16000 MB. Text without that entry gives 0.
    EXPECT_EQ(MemoryMBFromMeminfo("MemTotal:       16384000 kB\nMemFree: 1 kB\n"), 16000);
    EXPECT_EQ(MemoryMBFromMeminfo("garbage"), 0);
    EXPECT_GT(GetSystemMemoryMB(), 0);
    EXPECT_TRUE(IsSystemVersionAtLeast("0.1"));
    EXPECT_FALSE(IsSystemVersionAtLeast("100000"));
    EXPECT_EQ(GetOperatingSystemText().rfind("Linux ", 0), 0u);
}

TEST(UserAuthorization, StatusesCombineAsTheEngineAsks)
{
    struct Case
    {
        int mode, camera, microphone, expected;
    };
    // The mode is a mask: 1 asks about the camera, 2 about the microphone. A device not asked
    // about is ignored, so {2, 0, 1} gives 1. With mode 0 nothing is asked and the answer is 1,
    // even if both devices are at 2.
    const Case cases[] = {
        {0, 2, 2, 1}, {1, 2, 1, 2}, {2, 1, 2, 2}, {3, 2, 1, 2}, {3, 1, 2, 2}, {3, 1, 1, 1},
        {3, 0, 1, 0}, {3, 1, 0, 0}, {1, 0, 2, 0}, {2, 0, 1, 1}, {1, 1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombineAuthorization(c.mode, c.camera, c.microphone), c.expected)
            << c.mode << " " << c.camera << " " << c.microphone;
    EXPECT_EQ(OmbraHasUserAuthorization(3), 2) << "this build's devices are denied";
    EXPECT_EQ(OmbraHasUserAuthorization(0), 1);
}

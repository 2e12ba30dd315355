// The persistent values (keys in order, reset, reading what is there) and
// the cloud user id (the settings' cache, the preference, an earlier values
// file, a new GUID).

#include <gtest/gtest.h>

#include "Runtime/OnlineServices/Analytics/PersistentValues.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"

namespace persistent_values_tests
{
using namespace analytics_test;

// Checks the values the analytics code keeps between runs and how it settles on a user id. The
// JSON tests fill a PersistentValues, write it or read into it, and compare the result. The id
// tests take the text search and the hex check alone, then lead GetCloudUserId through its sources
// by emptying the earlier ones. An id taken from an earlier file or newly drawn is written back to
// the preference, so the preference must be set again before a later source can be reached.
TEST(PersistentValues, WritesItsKeysInTableOrderAndResetKeepsTheVersions)
{
    PersistentValues values;
    // The tag contains its own quotes, so ToJson has to escape them to keep the text readable as
    // JSON.
    values.configEtag = "\"e1\"";
    values.appInfoHash = 7;
    values.appInstalled = true;
    values.engineVersion = "5.6.3f1";
    values.appVersion = "1.2";
    // Larger than 2^32 - 1, so a time cut to 32 bits would show in the text.
    values.customEventTime = 1234567890123ull;
    values.customEventCount = 3;
    EXPECT_STREQ(values.ToJson().c_str(),
                 "{\"config_etag\":\"\\\"e1\\\"\",\"app_info_hash\":7,\"app_installed\":true,"
                 "\"engine_ver\":\"5.6.3f1\",\"app_ver\":\"1.2\",\"custom_event_time\":1234567890123,"
                 "\"custom_event_count\":3}");
    // Reset puts five fields back to empty, 0 or false; engineVersion and appVersion stay as set.
    values.Reset();
    EXPECT_STREQ(values.ToJson().c_str(),
                 "{\"config_etag\":\"\",\"app_info_hash\":0,\"app_installed\":false,\"engine_ver\":\"5.6.3f1\","
                 "\"app_ver\":\"1.2\",\"custom_event_time\":0,\"custom_event_count\":0}");
}

// A key that is absent leaves its field alone: with just app_info_hash in the text, the count
// stays 2 and the tag stays "old". Values of another kind are converted, so the text "12" gives 12
// and the number 5 gives "5".
TEST(PersistentValues, ReadsWhatIsThereAndKeepsTheRest)
{
    struct Case
    {
        const char* name;
        const char* text;
        uint32_t hash;
        bool installed;
        uint32_t count;
        const char* etag;
    };
    const Case cases[] = {
        {"all keys", R"({"config_etag":"t","app_info_hash":9,"app_installed":true,"custom_event_count":4})", 9, true, 4,
         "t"},
        {"no custom_event_count keeps it", R"({"app_info_hash":9})", 9, false, 2, "old"},
        {"other kinds convert", R"({"app_info_hash":"12","app_installed":"true","config_etag":5})", 12, true, 2, "5"},
        {"not an object reads nothing", R"([1,2,3])", 1, false, 2, "old"},
        {"empty text reads nothing", "", 1, false, 2, "old"},
    };
    for (const Case& c : cases)
    {
        PersistentValues values;
        // Starting values that differ from a reset object's 0 and empty text, so a kept field can
        // be told from a cleared one.
        values.appInfoHash = 1;
        values.customEventCount = 2;
        values.configEtag = "old";
        // The result tells whether the text could be parsed, not whether something was read: an
        // array and an empty text both return true and change no field.
        EXPECT_TRUE(values.FromJson(c.text)) << c.name;
        EXPECT_EQ(values.appInfoHash, c.hash) << c.name;
        EXPECT_EQ(values.appInstalled, c.installed) << c.name;
        EXPECT_EQ(values.customEventCount, c.count) << c.name;
        EXPECT_STREQ(values.configEtag.c_str(), c.etag) << c.name;
    }
    PersistentValues values;
    values.appInfoHash = 5;
    EXPECT_FALSE(values.FromJson("{\"app_info_hash\":")) << "a torn file does not parse";
    EXPECT_EQ(values.appInfoHash, 5u);
}

// The lookup works on the raw text, not on parsed JSON. It needs "userid":" exactly, without a
// space after the colon, and a closing quote; otherwise it returns an empty string.
TEST(PersistentValues, FindsTheUserIdOfAnEarlierValuesText)
{
    struct Case
    {
        const char* text;
        const char* id;
    };
    const Case cases[] = {
        {R"({"a":1,"userid":"0123456789abcdef0123456789abcdef"})", "0123456789abcdef0123456789abcdef"},
        {R"({"userid": "0123456789abcdef0123456789abcdef"})", ""},  // a space after the colon
        {R"({"userid":"0123456789abcdef)", ""},                     // no closing quote
        {R"({"user_id":"x"})", ""},
        {"", ""},
        {R"({"userid":"","userid":"second"})", ""},  // the first occurrence counts
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FindUserIdInValuesText(c.text).c_str(), c.id) << c.text;
    // Upper and lower case digits may be mixed; the length must be 32, so the 31 digits on the
    // next line fail.
    EXPECT_TRUE(IsHexUserId("0123456789ABCDEF0123456789abcdef"));
    EXPECT_FALSE(IsHexUserId("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(IsHexUserId("0123456789abcdef0123456789abcdeg"));
    EXPECT_FALSE(IsHexUserId("0123456789abcdef\"0123456789abcd"));
}

class CloudUserId : public AnalyticsTest
{
protected:
    std::string Earlier(const char* folder) const
    {
        // The "proj" part must equal the cloudProjectId a test sets on the player, or
        // GetCloudUserId looks in another folder.
        return GetPersistentDataPath().c_str() + std::string("/Ombra/proj/") + folder + "/values";
    }
};

TEST_F(CloudUserId, ComesFromTheCacheThePreferenceAnEarlierFileOrANewGuid)
{
    EXPECT_STREQ(GetCloudUserId(nullptr).c_str(), "") << "no settings, no id";

    player->cloudProjectId = "proj";
    OmbraConnectSettings cached;
    cached.cloudUserId = "cached";
    // A cached id is returned as it stands; "cached" would not pass IsHexUserId.
    EXPECT_STREQ(GetCloudUserId(&cached).c_str(), "cached");

    // A new settings object has no cached id, which lets the lookup go on to the preference.
    OmbraConnectSettings fromPreference;
    PrefsSetString(kCloudUserIdPreference, "abcdefabcdefabcdefabcdefabcdefab");
    EXPECT_STREQ(GetCloudUserId(&fromPreference).c_str(), "abcdefabcdefabcdefabcdefabcdefab");

    // 32 zeros are replaced: first by the id of an earlier file, the
    // "Analytics" folder before the "Cloud/Analytics" one.
    PrefsSetString(kCloudUserIdPreference, kZeroUserId);
    WriteWhole(Earlier("Cloud/Analytics"), R"({"userid":"22222222222222222222222222222222"})");
    // At this point just the "Cloud/Analytics" file exists, so the search has to go on to the
    // second folder.
    OmbraConnectSettings fromCloudFolder;
    EXPECT_STREQ(GetCloudUserId(&fromCloudFolder).c_str(), "22222222222222222222222222222222");
    EXPECT_STREQ(PrefsGetString(kCloudUserIdPreference, "").c_str(), "22222222222222222222222222222222");

    // The previous call stored the 2s in the preference, which would be returned before a file is
    // looked at. Both files exist from here on, and the "Analytics" one wins.
    PrefsSetString(kCloudUserIdPreference, kZeroUserId);
    WriteWhole(Earlier("Analytics"), R"({"userid":"11111111111111111111111111111111"})");
    OmbraConnectSettings fromAnalyticsFolder;
    EXPECT_STREQ(GetCloudUserId(&fromAnalyticsFolder).c_str(), "11111111111111111111111111111111");
}

TEST_F(CloudUserId, AnEarlierIdThatIsNotAGuidTextDrawsANewOne)
{
    player->cloudProjectId = "proj";
    const char* const texts[] = {
        R"({"userid":"1111111111111111)",                     // no closing quote
        R"({"userid": "11111111111111111111111111111111"})",  // space after the colon
        R"({"userid":"../../x\r\nInjected: 1"})",             // not 32 hex digits
    };
    int drawn = 0;
    for (const char* text : texts)
    {
        WriteWhole(Earlier("Analytics"), text);
        // Each round needs an empty preference and fresh settings, or the id drawn in the round
        // before would be returned again.
        PrefsSetString(kCloudUserIdPreference, "");
        OmbraConnectSettings fresh;
        const core::string id = GetCloudUserId(&fresh);
        ++drawn;
        // The nth GUID drawn is expected to be the digit n 32 times. The second text holds 32 ones
        // but must give 32 twos, which shows that the file's id was not used.
        const std::string expected(32, char('0' + drawn));
        EXPECT_STREQ(id.c_str(), expected.c_str()) << text;
        EXPECT_STREQ(PrefsGetString(kCloudUserIdPreference, "").c_str(), expected.c_str()) << text;
    }
    // The new id was synchronised to storage at once.
    EXPECT_NE(ReadWhole(m_Root + "/UserDefaults.json").find("33333333333333333333333333333333"), std::string::npos);
}
}  // namespace persistent_values_tests

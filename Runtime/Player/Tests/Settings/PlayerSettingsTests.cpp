/*
 * Checks how PlayerSettings is defaulted, stored, read back, repaired and applied. Most tests
 * create an object through the fixture, set its fields directly and compare what the getters
 * return. Stored data takes one of two paths: RoundTrip writes and reads the current layout in
 * binary, while the old-layout test passes a type tree along with the bytes. Loading also changes
 * the stack trace modes, which lie outside the settings object, so the fixture saves them before
 * each test and restores them afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Input/Cursor.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace player_settings_tests
{
using player_test::PlayerTest;

// Player settings as data of an older layout stored them: renamed fields,
// and nothing after them.
struct OldPlayerSettings
{
    // Stored under the type name of the real class, so the bytes and tree made from this struct
    // stand for a PlayerSettings object.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("PlayerSettings")
    StoredGUID productGUID;
    int32_t defaultWebScreenWidth = 0;
    int32_t defaultWebScreenHeight = 0;
    core::string iPhoneBundleVersion;
    bool overrideIPodMusic = false;
};

// The names given here are the ones found in the stored tree, so they have to stay the old ones.
// The last field has spaces in its stored name and cannot share it with a C++ member, hence the
// explicit string.
template <class TransferFunction>
void OldPlayerSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(productGUID);
    TRANSFER(defaultWebScreenWidth);
    TRANSFER(defaultWebScreenHeight);
    TRANSFER(iPhoneBundleVersion);
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
}

class PlayerSettingsTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // The modes are read through free functions, not from the settings object, so a change
        // made by one test would otherwise still hold in the next.
        for (int type = 0; type < kLogTypeCount; ++type)
            m_SavedModes[type] = GetStackTraceLogType(LogType(type));
    }
    void TearDown() override
    {
        // Put back while the base fixture is still set up, the reverse of the order in SetUp.
        for (int type = 0; type < kLogTypeCount; ++type)
            SetStackTraceLogType(LogType(type), m_SavedModes[type]);
        PlayerTest::TearDown();
    }
    // Writes the object and reads the bytes into a second, newly made one, so a value that was not
    // stored shows up as a default. A failed read is recorded but the object is still returned.
    // CheckConsistency is not called here; a test that wants the clamping calls it on the result.
    PlayerSettings* RoundTrip(PlayerSettings& written)
    {
        const dynamic_array<uint8_t> bytes = player_test::WriteObject(written, 0);
        PlayerSettings* read = Make<PlayerSettings>();
        EXPECT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
        return read;
    }

private:
    StackTraceLogType m_SavedModes[kLogTypeCount] = {};
};

TEST_F(PlayerSettingsTest, DefaultsOfTheStoredForm)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    EXPECT_EQ(settings->GetDefaultScreenOrientation(), 4);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 960);
    EXPECT_EQ(settings->macAppStoreCategory, "public.app-category.games");
    EXPECT_EQ(settings->GetBundleVersion(), "1.0");
    EXPECT_EQ(settings->GetStackTraceTypes().size(), 6u);
    EXPECT_EQ(settings->GetStackTraceTypes()[5], 1);
    // The colour channels are 34/255 and 54/255, compared with a tolerance of a few units in the
    // last place.
    EXPECT_FLOAT_EQ(settings->GetSplashScreen().GetBackgroundColor().r, 0.13333334f);
    EXPECT_FLOAT_EQ(settings->GetSplashScreen().GetBackgroundColor().b, 0.21176471f);
    EXPECT_EQ(settings->GetSplashScreen().GetBackgroundPortraitUvs(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(settings->vrSettings.hololens.depthFormat, 1);
    EXPECT_TRUE(settings->m_SupportedAspectRatios.others);
    EXPECT_EQ(settings->GetMacFullscreenMode(), 2);
}

// Separates two stages of repair: the fullscreen mode is already valid after the read alone, while
// the colour space and the stack trace list are checked after CheckConsistency.
TEST_F(PlayerSettingsTest, ReadingRepairsTheFullscreenModeAndConsistencyClampsTheRest)
{
    struct Case
    {
        int macFullscreenMode;
        int colorSpace;
        size_t stackTraceCount;
        int expectedMode;
        int expectedColorSpace;
    };
    // In the first row mode 0 becomes 1, colour space 5 drops to 1 and three trace entries grow to
    // six. In the second, colour space -3 rises to 0 and eight entries are cut to six. The third
    // row is valid and passes unchanged.
    const Case cases[] = {
        {0, 5, 3, 1, 1},
        {2, -3, 8, 2, 0},
        {1, 1, 6, 1, 1},
    };
    for (const Case& c : cases)
    {
        PlayerSettings* settings = Make<PlayerSettings>();
        settings->macFullscreenMode = c.macFullscreenMode;
        settings->m_ActiveColorSpace = c.colorSpace;
        // Emptied first, because the list starts with six default entries and the fill value only
        // goes into entries that the resize adds.
        settings->m_StackTraceTypes.clear();
        settings->m_StackTraceTypes.resize_initialized(c.stackTraceCount, 2);
        PlayerSettings* read = RoundTrip(*settings);
        // Has to come before CheckConsistency, or the test could not tell which of the two
        // repaired the mode.
        EXPECT_EQ(read->GetMacFullscreenMode(), c.expectedMode);
        read->CheckConsistency();
        EXPECT_EQ(read->GetActiveColorSpace(), c.expectedColorSpace);
        ASSERT_EQ(read->GetStackTraceTypes().size(), 6u);
        // Stored entries keep their 2 and added ones get 1: a count of 3 gives 2, 2, 2, 1, 1, 1.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(read->GetStackTraceTypes()[i], i < c.stackTraceCount ? 2 : 1) << i;
    }
}

// Two of the flags are cleared, and the lookup has to answer false at exactly indices 1 and 3.
TEST_F(PlayerSettingsTest, AutorotationByOrientationIndex)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeLeft = false;
    const bool expected[] = {true, false, true, false};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(settings->GetAutorotationAllowed(index), expected[index]) << index;

    // An index just past either end answers false and files one error report, so two calls give
    // two reports.
    ReportCapture reports;
    EXPECT_FALSE(settings->GetAutorotationAllowed(4));
    EXPECT_FALSE(settings->GetAutorotationAllowed(-1));
    ASSERT_EQ(reports.Reports().size(), 2u);
    EXPECT_EQ(reports.Reports()[0].message, "orientation out of range");
    EXPECT_EQ(reports.Reports()[0].mode, kModeError);
}

// The field itself accepts a negative value; the getter raises it to zero, so readers should go
// through GetOverlayOpacity.
TEST_F(PlayerSettingsTest, SplashOpacityIsNeverNegative)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->GetSplashScreen().m_SplashScreenOverlayOpacity = -0.5f;
    EXPECT_EQ(settings->GetSplashScreen().GetOverlayOpacity(), 0.0f);
    settings->GetSplashScreen().m_SplashScreenOverlayOpacity = 0.25f;
    EXPECT_EQ(settings->GetSplashScreen().GetOverlayOpacity(), 0.25f);
}

// Fields are matched by their stored names here, which is why the tree of the old layout must
// accompany the bytes.
TEST_F(PlayerSettingsTest, OldFieldNamesAreReadIntoTheCurrentFields)
{
    OldPlayerSettings old;
    old.defaultWebScreenWidth = 1280;
    old.defaultWebScreenHeight = 720;
    old.iPhoneBundleVersion = "2.4.1";
    old.overrideIPodMusic = true;
    // Bytes and tree come from the same value, so the tree describes exactly the layout that was
    // written.
    const dynamic_array<uint8_t> bytes = player_test::WriteValue(old);
    const TypeTree stored = player_test::TreeOfValue(old);

    PlayerSettings* settings = Make<PlayerSettings>();
    player_test::CheckedReadObject(*settings, stored, bytes);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 1280);
    EXPECT_EQ(settings->defaultScreenHeightWeb, 720);
    EXPECT_EQ(settings->GetBundleVersion(), "2.4.1");
    EXPECT_TRUE(settings->GetMuteOtherAudioSources());
    // Fields the old data lacks keep their defaults.
    EXPECT_EQ(settings->GetDefaultScreenWidth(), 1024);
    // The default mode 2 also passes the repair done on reading, which changes 0 to 1.
    EXPECT_EQ(settings->GetMacFullscreenMode(), 2);
}

// Covers the two places where settings take effect: AwakeFromLoad sets the stack trace modes and
// PostInitializeClass sets the cursor.
TEST_F(PlayerSettingsTest, LoadingAppliesStackTraceModesClampedAndTheCursor)
{
    // Installed in the manager table, since the static PostInitializeClass is given no object to
    // work on.
    PlayerSettings* settings = Install<PlayerSettings>(ManagerIndex::PlayerSettings);
    settings->m_StackTraceTypes = dynamic_array<int32_t>{0, 1, 2, 7, -1};  // five entries, two out of range
    settings->cursorHotspot = Vector2f(3.0f, 4.0f);
    settings->AwakeFromLoad(kAwakeFromStoredFile);
    // Out-of-range values go to the nearest end, 7 to full and -1 to none. The sixth type has no
    // stored entry and gets the default 1, script only.
    const StackTraceLogType expected[] = {kStackTraceNone, kStackTraceScriptOnly, kStackTraceFull,
                                          kStackTraceFull, kStackTraceNone,       kStackTraceScriptOnly};
    for (int type = 0; type < kLogTypeCount; ++type)
        EXPECT_EQ(GetStackTraceLogType(LogType(type)), expected[type]) << type;

    // A different cursor is set first, so the checks below can only pass if PostInitializeClass
    // replaces it. No cursor texture was assigned, hence the id 0.
    SetCursor(99, Vector2f(0.0f, 0.0f));
    PlayerSettings::PostInitializeClass();
    EXPECT_EQ(GetCursorRecord().textureInstanceID, 0);
    EXPECT_EQ(GetCursorRecord().hotspot, Vector2f(3.0f, 4.0f));
}

// Binary data carries no field names, so a field written and read with different sizes or in a
// different order would shift those after it. Setting values far apart in the object makes such a
// shift visible.
TEST_F(PlayerSettingsTest, FarFieldsSurviveAWriteAndARead)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->SetBundleVersion(core::string("3.1"));
    settings->enableNewInputSystem = true;
    settings->vrSettings.daydream.useSustainedPerformanceMode = true;
    settings->m_SupportedAspectRatios.ratio16x10 = false;
    settings->cloudProjectId = "project";
    settings->prepareIOSForRecording = true;
    // The top bit is set, so the value must survive as a full unsigned 32-bit number.
    settings->xboxSpeechDB = 0xDEADBEEF;
    SplashScreenLogo logo;
    logo.duration = 1.5f;
    settings->GetSplashScreen().m_SplashScreenLogos.push_back(logo);
    // Only the instance id is compared after the read; no object with this id is needed.
    settings->preloadedAssets.push_back(PPtr<Object>(42));

    PlayerSettings* read = RoundTrip(*settings);
    EXPECT_EQ(read->GetBundleVersion(), "3.1");
    EXPECT_TRUE(read->enableNewInputSystem);
    EXPECT_TRUE(read->vrSettings.daydream.useSustainedPerformanceMode);
    EXPECT_FALSE(read->m_SupportedAspectRatios.ratio16x10);
    EXPECT_TRUE(read->m_SupportedAspectRatios.ratio16x9);
    EXPECT_EQ(read->GetCloudProjectId(), "project");
    EXPECT_TRUE(read->GetPrepareIOSForRecording());
    EXPECT_EQ(read->xboxSpeechDB, 0xDEADBEEFu);
    ASSERT_EQ(read->GetSplashScreen().GetLogos().size(), 1u);
    EXPECT_EQ(read->GetSplashScreen().GetLogos()[0].duration, 1.5f);
    ASSERT_EQ(read->preloadedAssets.size(), 1u);
    EXPECT_EQ(read->preloadedAssets[0].GetInstanceID(), 42);
}

TEST_F(PlayerSettingsTest, TypeTreeDetailsOfTheValueTypes)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    const TypeTree tree = player_test::TreeOfObject(*settings);
    int found = 0;
    for (const TypeTreeNode& node : tree.GetNodes())
    {
        // Copied into a string so that the comparisons below look at the text and not at pointers.
        const std::string name = tree.GetNameAt(node.m_Name);
        if (name == "cursorHotspot" || name == "m_SplashScreenBackgroundColor")
        {
            EXPECT_NE(node.m_MetaFlag & 0x200000, 0) << name;
            ++found;
        }
        if (name == "m_SplashScreenBackgroundLandscapeUvs" || name == "m_SplashScreenBackgroundPortraitUvs")
        {
            EXPECT_EQ(node.m_Version, 2) << name;
            ++found;
        }
        if (name == "Prepare IOS For Recording" || name == "enableNewInputSystem")
            ++found;
        if (name == "defaultCursor")
        {
            EXPECT_STREQ(tree.GetNameAt(node.m_Type), "PPtr<Texture2D>");
            ++found;
        }
    }
    // The checks in the loop run only for names that occur, so a missing field would pass
    // unnoticed without this count: two flagged fields, two rectangles, two names and one pointer.
    EXPECT_EQ(found, 7);
    // The first node is the root, so this is the version of PlayerSettings itself.
    EXPECT_EQ(tree.GetNodes()[0].m_Version, 11);
}
}  // namespace player_settings_tests

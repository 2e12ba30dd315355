/*
 * Checks the quality levels: their default values, their validation, the choice of the current
 * level on load, and their stored form with upgrades from older versions. The fixture puts two
 * replacements into global hooks, a preference reader fed from file-level variables and a recorder
 * for the texture settings. A loading test can thus decide which level is preferred and see what
 * applying it does. Small structs with the type names and versions of older data are written out
 * and read into a real QualitySettings to exercise the upgrades.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace quality_settings_tests
{
using player_test::PlayerTest;

// Kept at file level because the reader below is installed as a plain function pointer and cannot
// carry state of its own.
int32_t g_StoredPreference = 0;
bool g_HasPreference = false;
// Answers with the stored value only for the one quality key and only while a preference is said
// to exist. Otherwise the caller gets its own default back, as a missing preference would give.
int32_t ReadPreference(const char* key, int32_t defaultValue)
{
    return g_HasPreference && std::strcmp(key, "OmbraGraphicsQuality") == 0 ? g_StoredPreference : defaultValue;
}

// Records what applying a level sets in the texture system.
class RecordingTargets final : public QualityLevelTargets
{
public:
    void SetAnisotropicFiltering(int32_t mode) override { calls.push_back("aniso " + std::to_string(mode)); }
    void SetMasterTextureLimit(int32_t limit) override { calls.push_back("limit " + std::to_string(limit)); }
    // One list for both setters, so a test sees the order of the calls as well as their values.
    std::vector<std::string> calls;
};

// A manager of version 4: six levels and the old default-level fields.
struct StoredVersion4
{
    // The type name is that of the real manager, so the tree made from this struct reads as an
    // older QualitySettings.
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version stored with the data is what tells the reader that an upgrade is due.
        transfer.SetVersion(4);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
    }
    // The four indices 5, 4, 1 and 3 all differ, so the index found after the upgrade shows which
    // field it came from.
    int32_t current = 5;
    std::vector<QualitySetting> levels;
    int32_t standalone = 4;
    int32_t mobile = 1;
    int32_t editor = 3;
};

// A level of version 1 with its vertical-sync switch.
struct StoredLevelVersion1
{
    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(syncToVBL, "syncToVBL");
    }
    core::string name{"Old"};
    // The old switch is a bool where the present level has a count; true is expected to arrive as
    // a vSyncCount of 1.
    bool syncToVBL = true;
};

// Joins a manager of version 5 with a level of version 1, so the level's upgrade is tested without
// the version 4 default-level fields.
struct StoredManagerWithOldLevel
{
    static const char* GetTypeString() { return "QualitySettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(levels, "m_QualitySettings");
    }
    // One level with the defaults above. A default member initializer cannot use the parenthesised
    // form directly, so the vector is spelled out.
    std::vector<StoredLevelVersion1> levels = std::vector<StoredLevelVersion1>(1);
};

// Holds the recorder and the hooks' previous values, so every test starts with no stored
// preference and leaves the hooks as it found them.
class QualitySettingsTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // The flag outlives a test, so a preference set by an earlier one must be switched off
        // here.
        g_HasPreference = false;
        m_PreviousPreference = g_ReadIntPreference.Set(&ReadPreference);
        // Set returns the former value, which TearDown needs for putting it back.
        m_PreviousTargets = g_QualityLevelTargets.Set(&m_Targets);
    }
    void TearDown() override
    {
        // The hook points at a member of this fixture, so it must be reset before the fixture is
        // destroyed.
        g_QualityLevelTargets.Set(m_PreviousTargets);
        g_ReadIntPreference.Set(m_PreviousPreference);
        PlayerTest::TearDown();
    }

    // Installs a new manager and fills it through Reset, which gives six levels with the last one,
    // index 5, as current. Make alone leaves the list empty.
    QualitySettings* WithDefaultLevels()
    {
        QualitySettings* settings = Install<QualitySettings>(ManagerIndex::QualitySettings);
        settings->Reset();
        return settings;
    }

    RecordingTargets m_Targets;
    QualityLevelTargets* m_PreviousTargets = nullptr;
    ReadIntPreferenceFunction m_PreviousPreference = nullptr;
};

TEST_F(QualitySettingsTest, DefaultLevelsFollowTheirColumns)
{
    QualitySetting levels[kDefaultQualityLevelCount];
    BuildDefaultQualityLevels(levels);
    const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    // Each budget is four times the one before, from 4 up to 4096.
    const int budgets[] = {4, 16, 64, 256, 1024, 4096};
    for (int i = 0; i < kDefaultQualityLevelCount; ++i)
    {
        EXPECT_EQ(levels[i].name, names[i]);
        EXPECT_EQ(levels[i].particleRaycastBudget, budgets[i]);
        // Only the lowest level has a texture quality of 1; the others use 0.
        EXPECT_EQ(levels[i].textureQuality, i == 0 ? 1 : 0) << i;
        // The splits are the floats nearest to 1/3 and to 1/15, 3/15 and 7/15, and are compared
        // exactly.
        EXPECT_EQ(levels[i].shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(levels[i].shadowCascade4Split, Vector3f(0.06666667f, 0.2f, 0.46666667f));
        EXPECT_EQ(levels[i].asyncUploadBufferSize, 4);
    }
    const QualitySetting& good = levels[kDefaultGoodQualityLevel];
    EXPECT_EQ(good.pixelLightCount, 2);
    EXPECT_EQ(good.shadows, 2);
    EXPECT_EQ(good.shadowResolution, 1);
    EXPECT_EQ(good.shadowCascades, 2);
    EXPECT_EQ(good.shadowDistance, 40.0f);
    EXPECT_EQ(good.anisotropicTextures, 1);
    EXPECT_TRUE(good.softVegetation);
    EXPECT_FALSE(good.softParticles);
    EXPECT_EQ(good.lodBias, 1.0f);
    EXPECT_EQ(levels[4].antiAliasing, 2);
    // A level made without values is the fastest one.
    const QualitySetting plain;
    EXPECT_EQ(plain.name, "Fastest");
    EXPECT_EQ(plain.lodBias, 0.3f);
    EXPECT_EQ(plain.shadowDistance, 15.0f);

    QualitySettings* settings = WithDefaultLevels();
    EXPECT_EQ(settings->GetLevelCount(), 6);
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
}

// Every row starts from a default level, spoils one field and looks at that field after
// ValidateQualityLevel.
TEST_F(QualitySettingsTest, ValidationClampsEveryField)
{
    struct Case
    {
        const char* field;
        // Plain function pointers are enough, since the lambdas in the table capture nothing.
        void (*set)(QualitySetting&);
        bool (*check)(const QualitySetting&);
    };
    // Fields that allow only certain values fall to the next lower one: 3 cascades become 2, 5
    // samples become 4, 3 weights become 2. Below the smallest they rise to it, as 0 cascades
    // become 1. Ranges are cut at their ends, so texture quality 12 becomes 10. A NaN lod bias
    // ends at the minimum 0.01, which matters because comparisons with NaN are false. The raycast
    // budget is not limited, so -5 stays.
    const Case cases[] = {
        {"cascades 3", [](QualitySetting& l) { l.shadowCascades = 3; },
         [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"cascades 0", [](QualitySetting& l) { l.shadowCascades = 0; },
         [](const QualitySetting& l) { return l.shadowCascades == 1; }},
        {"cascades 7", [](QualitySetting& l) { l.shadowCascades = 7; },
         [](const QualitySetting& l) { return l.shadowCascades == 4; }},
        {"msaa 3", [](QualitySetting& l) { l.antiAliasing = 3; },
         [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"msaa 5", [](QualitySetting& l) { l.antiAliasing = 5; },
         [](const QualitySetting& l) { return l.antiAliasing == 4; }},
        {"msaa 16", [](QualitySetting& l) { l.antiAliasing = 16; },
         [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"msaa 1", [](QualitySetting& l) { l.antiAliasing = 1; },
         [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"weights 3", [](QualitySetting& l) { l.blendWeights = 3; },
         [](const QualitySetting& l) { return l.blendWeights == 2; }},
        {"weights 0", [](QualitySetting& l) { l.blendWeights = 0; },
         [](const QualitySetting& l) { return l.blendWeights == 1; }},
        {"lights -2", [](QualitySetting& l) { l.pixelLightCount = -2; },
         [](const QualitySetting& l) { return l.pixelLightCount == 0; }},
        {"shadows 5", [](QualitySetting& l) { l.shadows = 5; }, [](const QualitySetting& l) { return l.shadows == 2; }},
        {"resolution -1", [](QualitySetting& l) { l.shadowResolution = -1; },
         [](const QualitySetting& l) { return l.shadowResolution == 0; }},
        {"distance -3", [](QualitySetting& l) { l.shadowDistance = -3.0f; },
         [](const QualitySetting& l) { return l.shadowDistance == 0.0f; }},
        {"texture 12", [](QualitySetting& l) { l.textureQuality = 12; },
         [](const QualitySetting& l) { return l.textureQuality == 10; }},
        {"vsync 4", [](QualitySetting& l) { l.vSyncCount = 4; },
         [](const QualitySetting& l) { return l.vSyncCount == 2; }},
        {"lod bias 0", [](QualitySetting& l) { l.lodBias = 0.0f; },
         [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"lod bias NaN", [](QualitySetting& l) { l.lodBias = std::numeric_limits<float>::quiet_NaN(); },
         [](const QualitySetting& l) { return l.lodBias == 0.01f; }},
        {"lod level 9", [](QualitySetting& l) { l.maximumLODLevel = 9; },
         [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
        {"budget kept", [](QualitySetting& l) { l.particleRaycastBudget = -5; },
         [](const QualitySetting& l) { return l.particleRaycastBudget == -5; }},
    };
    for (const Case& c : cases)
    {
        // A new level for each row, so that no earlier change carries over.
        QualitySetting level;
        c.set(level);
        ValidateQualityLevel(level);
        EXPECT_TRUE(c.check(level)) << c.field;
    }
}

// The list is empty and the index 4 points nowhere. CheckConsistency adds the level named Good,
// and with one level the only valid index is 0.
TEST_F(QualitySettingsTest, AnEmptyListBecomesOneGoodLevelAndTheIndexStaysInRange)
{
    QualitySettings* settings = Make<QualitySettings>();
    settings->m_CurrentQuality = 4;
    settings->CheckConsistency();
    ASSERT_EQ(settings->GetLevelCount(), 1);
    EXPECT_EQ(settings->GetCurrent().name, "Good");
    EXPECT_EQ(settings->GetCurrent().pixelLightCount, 2);
    EXPECT_EQ(settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, LoadingTakesThePreferredLevelClampedAndAppliesIt)
{
    struct Case
    {
        bool stored;
        int32_t preference;
        int expected;
    };
    // With six levels a preference of 9 is cut to 5 and -1 is raised to 0, while 2 is taken as it
    // is. In the last row no preference exists, so the 0 is ignored and the manager's own index 3
    // stays.
    const Case cases[] = {{true, 9, 5}, {true, -1, 0}, {true, 2, 2}, {false, 0, 3}};
    for (const Case& c : cases)
    {
        QualitySettings* settings = WithDefaultLevels();
        settings->m_CurrentQuality = 3;
        g_HasPreference = c.stored;
        g_StoredPreference = c.preference;
        // Dropped here so that the comparison below sees only the calls made by AwakeFromLoad.
        m_Targets.calls.clear();
        settings->AwakeFromLoad(kAwakeFromStoredFile);
        EXPECT_EQ(settings->GetCurrentIndex(), c.expected) << c.preference;
        const QualitySetting& level = settings->GetCurrent();
        // Exactly two calls are expected, filtering before the texture limit, with the values of
        // the chosen level. The extra parentheses keep the commas inside the braces from splitting
        // the macro's arguments.
        EXPECT_EQ(m_Targets.calls, (std::vector<std::string>{"aniso " + std::to_string(level.anisotropicTextures),
                                                             "limit " + std::to_string(level.textureQuality)}));
    }
}

TEST_F(QualitySettingsTest, ShadowDistanceAndLodLevel)
{
    QualitySettings* settings = WithDefaultLevels();
    // A negative distance is stored as zero; a positive one is kept unchanged.
    settings->SetCurrentShadowDistance(-5.0f);
    EXPECT_EQ(settings->GetCurrentShadowDistance(), 0.0f);
    settings->SetCurrentShadowDistance(42.0f);
    EXPECT_EQ(settings->GetCurrentShadowDistance(), 42.0f);
    // The player's world is always playing: the stripped level raises it.
    settings->m_StrippedMaximumLODLevel = 2;
    EXPECT_EQ(settings->GetAppliedMaximumLODLevel(), 2);
}

TEST_F(QualitySettingsTest, TheTypeTreeRootIsBaseOfTheRegisteredClass)
{
    QualitySettings* settings = Make<QualitySettings>();
    TypeTree tree(kMemTest);
    GenerateTypeTree(*settings, tree, 0);
    // The root node carries the fixed name Base, while the class name appears as its type.
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "QualitySettings");
    std::vector<std::string> fields;
    // Walks only the direct children, so the fields inside a level are not listed. The order
    // matters too, as it is the order in which the fields are stored.
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_CurrentQuality:int", "m_QualitySettings:vector",
                                                "m_StrippedMaximumLODLevel:int"}));
}

TEST_F(QualitySettingsTest, StoredLevelsReplaceThePresentOnes)
{
    QualitySettings* written = Make<QualitySettings>();
    written->m_QualitySettings.resize(3);
    written->m_QualitySettings[1].name = "Middle";
    written->m_QualitySettings[2].antiAliasing = 4;
    written->m_CurrentQuality = 2;
    const dynamic_array<uint8_t> bytes = player_test::WriteObject(*written, 0);
    // Three levels of 100 bytes each ("Fastest" and "Middle" pad to 12), the
    // index, the count and the stripped LOD level.
    EXPECT_EQ(bytes.size(), 3u * 100 + 12);

    // The target already holds six levels, so a read that added to the list or only overwrote its
    // start would not end with three.
    QualitySettings* read = WithDefaultLevels();
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
    ASSERT_EQ(read->GetLevelCount(), 3);
    EXPECT_EQ(read->m_QualitySettings[1].name, "Middle");
    // The current index 2 was stored as well, so GetCurrent reaches the level whose antiAliasing
    // was changed.
    EXPECT_EQ(read->GetCurrent().antiAliasing, 4);
}

TEST_F(QualitySettingsTest, OlderVersionsAreUpgraded)
{
    {
        StoredVersion4 old;
        // All six levels start with the default name Fastest, so the names found below were given
        // by position during the upgrade.
        old.levels.resize(6);
        QualitySettings* settings = Make<QualitySettings>();
        player_test::CheckedReadObject(*settings, player_test::TreeOfValue(old), player_test::WriteValue(old));
        ASSERT_EQ(settings->GetLevelCount(), 6);
        // The index comes from the old mobile default, not from the stored current index 5.
        EXPECT_EQ(settings->GetCurrentIndex(), 1);
        EXPECT_EQ(settings->m_QualitySettings[3].name, "Good");
        EXPECT_EQ(settings->m_QualitySettings[5].name, "Fantastic");
    }
    {
        StoredVersion4 old;
        // One level more than the default six, which is enough to stop the renaming.
        old.levels.resize(7);
        old.levels[6].name = "Custom";
        QualitySettings* settings = Make<QualitySettings>();
        player_test::CheckedReadObject(*settings, player_test::TreeOfValue(old), player_test::WriteValue(old));
        ASSERT_EQ(settings->GetLevelCount(), 7);
        EXPECT_EQ(settings->m_QualitySettings[3].name, "Fastest");  // seven levels keep their names
        EXPECT_EQ(settings->m_QualitySettings[6].name, "Custom");
    }
    {
        StoredManagerWithOldLevel old;
        QualitySettings* settings = Make<QualitySettings>();
        player_test::CheckedReadObject(*settings, player_test::TreeOfValue(old), player_test::WriteValue(old));
        ASSERT_EQ(settings->GetLevelCount(), 1);
        EXPECT_EQ(settings->GetCurrent().name, "Old");
        // The old bool was true, so the level now syncs on every first vertical blank count.
        EXPECT_EQ(settings->GetCurrent().vSyncCount, 1);
    }
}
}  // namespace quality_settings_tests

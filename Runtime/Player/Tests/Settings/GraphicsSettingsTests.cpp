/*
 * Checks how GraphicsSettings is stored, read, reset and looked up. The layout test pins the byte
 * size and the field order; the reading tests use both the plain reader and the checked reader,
 * which is given a type tree along with the bytes. Two small structs play the part of differently
 * stored data by writing another version or fewer fields under the same type name. The fixture
 * hooks the light refresh into a global counter, so tests can tell a real change of a light flag
 * from a read that changed nothing. Tests zero that counter after their own setter calls and
 * before the read they measure.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace graphics_settings_tests
{
using player_test::PlayerTest;

// Lives outside the fixture because the refresh hook is a plain function pointer and has no object
// to count into.
int g_Refreshes = 0;
void CountRefresh()
{
    ++g_Refreshes;
}

// Graphics settings as an older writer stored them: version 10, both light
// flags set.
struct StoredVersion10
{
    // Uses the real type's name so that the tree built from this struct describes a
    // GraphicsSettings.
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is written into the tree, and the reader goes by it: the two flags below are
        // stored as true, yet the test expects them to be ignored.
        transfer.SetVersion(10);
        transfer.Transfer(sortMode, "m_TransparencySortMode");
        transfer.Transfer(linear, "m_LightsUseLinearIntensity");
        transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    }
    int32_t sortMode = 1;
    bool linear = true;
    bool temperature = true;
};

// The current version without the linear-intensity flag.
struct StoredWithoutLinearIntensity
{
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Equals the version that the layout test expects from the real class, so the missing
        // field is the one difference that matters here.
        transfer.SetVersion(12);
        transfer.Transfer(temperature, "m_LightsUseColorTemperature");
    }
    bool temperature = true;
};

class GraphicsSettingsTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        g_Refreshes = 0;
        SetRefreshAllLightsFunction(&CountRefresh);
    }
    void TearDown() override
    {
        // Unhooks the counter so that light changes in tests outside this fixture no longer reach
        // it.
        SetRefreshAllLightsFunction(nullptr);
        PlayerTest::TearDown();
    }
};

TEST_F(GraphicsSettingsTest, StoredLayoutFollowsTheFileFormat)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // Eight 16-byte pass records, two empty arrays, two references, the sort
    // mode and axis, three 12-byte tiers padded to 16, two flag bytes.
    EXPECT_EQ(player_test::WriteObject(*settings).size(), 8u * 16 + 2 * 4 + 2 * 12 + 4 + 12 + 3 * 16 + 2);

    const TypeTree tree = player_test::TreeOfObject(*settings);
    // Node 0 is the root, and its version is the one stored for the whole object.
    EXPECT_EQ(tree.GetNodes()[0].m_Version, 12);
    std::vector<std::string> topLevel;
    for (const TypeTreeNode& node : tree.GetNodes())
        if (node.m_Level == 1)
            topLevel.push_back(std::string(tree.GetNameAt(node.m_Type)) + " " + tree.GetNameAt(node.m_Name));
    // The order is part of the format, because the plain reader finds fields by position alone.
    // Moving a Transfer call in the class would make existing data unreadable to it.
    const std::vector<std::string> expected = {
        "BuiltinShaderSettings m_Deferred",
        "BuiltinShaderSettings m_DeferredReflections",
        "BuiltinShaderSettings m_ScreenSpaceShadows",
        "BuiltinShaderSettings m_LegacyDeferred",
        "BuiltinShaderSettings m_DepthNormals",
        "BuiltinShaderSettings m_MotionVectors",
        "BuiltinShaderSettings m_LightHalo",
        "BuiltinShaderSettings m_LensFlare",
        "vector m_AlwaysIncludedShaders",
        "vector m_PreloadedShaders",
        "PPtr<Material> m_SpritesDefaultMaterial",
        "PPtr<QuarnBehaviour> m_CustomRenderPipeline",
        "int m_TransparencySortMode",
        "Vector3f m_TransparencySortAxis",
        "TierGraphicsSettings m_TierSettings_Tier1",
        "TierGraphicsSettings m_TierSettings_Tier2",
        "TierGraphicsSettings m_TierSettings_Tier3",
        "bool m_LightsUseLinearIntensity",
        "bool m_LightsUseColorTemperature",
    };
    EXPECT_EQ(topLevel, expected);
    const std::string shape = player_test::Shape(tree);
    // The shape text indents two spaces per level, so six spaces put the element under its array,
    // which is itself under the field.
    EXPECT_NE(shape.find("      PPtr<ShaderVariantCollection> data"), std::string::npos) << shape;
    EXPECT_NE(shape.find("  BuiltinShaderSettings m_Deferred\n    int m_Mode\n    PPtr<Shader> m_Shader"),
              std::string::npos)
        << shape;
    EXPECT_NE(shape.find("    bool useHDR align"), std::string::npos) << shape;
}

TEST_F(GraphicsSettingsTest, ValuesSurviveAWriteAndARead)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    // A new object has mode 1 here, so 0 proves that the value came from the data.
    settings->m_ScreenSpaceShadows.m_Mode = 0;
    settings->m_LensFlare.m_Shader.instanceID = 7;
    settings->m_AlwaysIncludedShaders.push_back(ShaderReference{11});
    settings->m_TierSettings[2].useHDR = true;
    settings->m_TierSettings[2].realtimeGICPUUsage = 50;
    settings->m_TransparencySortAxis = Vector3f(0.0f, 1.0f, 0.0f);
    settings->SetLightsUseLinearIntensity(true);
    const dynamic_array<uint8_t> bytes = player_test::WriteObject(*settings, 0);

    GraphicsSettings* read = Make<GraphicsSettings>();
    // The setter above may have counted a refresh of its own; zeroing here leaves just what the
    // read causes.
    g_Refreshes = 0;
    // The linear flag goes from false to true on this read, which accounts for the single refresh
    // expected below.
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
    EXPECT_EQ(read->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode, 0);
    EXPECT_EQ(read->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.instanceID, 7);
    ASSERT_EQ(read->m_AlwaysIncludedShaders.size(), 1u);
    EXPECT_EQ(read->m_AlwaysIncludedShaders[0].instanceID, 11);
    EXPECT_TRUE(read->GetTierSettings(2).useHDR);
    EXPECT_EQ(read->GetTierSettings(2).realtimeGICPUUsage, 50);
    EXPECT_EQ(read->m_TransparencySortAxis, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(read->GetLightsUseLinearIntensity());
    EXPECT_EQ(g_Refreshes, 1);  // the flag changed on reading

    // Reading the same value again changes nothing, so nothing is refreshed.
    ASSERT_TRUE(player_test::ReadObject<BinaryReadTransfer>(*read, bytes, 0));
    EXPECT_EQ(g_Refreshes, 1);
}

TEST_F(GraphicsSettingsTest, OldDataHasNoLightFlagsAndAbsentFlagsKeepTheirValue)
{
    {
        StoredVersion10 old;
        GraphicsSettings* settings = Make<GraphicsSettings>();
        // The sort mode of 1 arrives, which shows that the data was really read and that the flags
        // alone were passed over.
        player_test::CheckedReadObject(*settings, player_test::TreeOfValue(old), player_test::WriteValue(old));
        EXPECT_EQ(settings->m_TransparencySortMode, 1);
        EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
        EXPECT_FALSE(settings->GetLightsUseColorTemperature());
    }
    {
        StoredWithoutLinearIntensity stored;
        GraphicsSettings* settings = Make<GraphicsSettings>();
        // Set to true beforehand so that keeping the value can be told apart from falling back to
        // the default of false.
        settings->SetLightsUseLinearIntensity(true);
        g_Refreshes = 0;
        player_test::CheckedReadObject(*settings, player_test::TreeOfValue(stored), player_test::WriteValue(stored));
        EXPECT_TRUE(settings->GetLightsUseLinearIntensity());
        EXPECT_TRUE(settings->GetLightsUseColorTemperature());
        EXPECT_EQ(g_Refreshes, 1);  // only the stored flag's change
    }
}

// The registry hooks below are lambdas without captures, so they count into globals.
int g_RegistriesCreated = 0;
int g_RegistriesDestroyed = 0;

TEST_F(GraphicsSettingsTest, ClassHooksCreateAndDestroyTheCameraRegistry)
{
    g_RegistriesCreated = g_RegistriesDestroyed = 0;
    SetCameraRegistryLifetime({[] { ++g_RegistriesCreated; }, [] { ++g_RegistriesDestroyed; }});
    // Cleanup comes first because the classes are already initialised when a test runs.
    // Initialising them again afterwards also leaves the type registry usable for the tests that
    // follow.
    GetTypeRegistry()->CleanupAllClasses();
    EXPECT_EQ(0, g_RegistriesCreated);
    EXPECT_EQ(1, g_RegistriesDestroyed);
    GetTypeRegistry()->InitializeAllClasses();
    // Drops the hooks before the test ends so that later class setup or cleanup does not count
    // here. The checks after it also show that replacing the hooks runs neither of them.
    SetCameraRegistryLifetime({});
    EXPECT_EQ(1, g_RegistriesCreated);
    EXPECT_EQ(1, g_RegistriesDestroyed);
}

TEST_F(GraphicsSettingsTest, PassRecordsByTypeAndReset)
{
    GraphicsSettings* settings = Make<GraphicsSettings>();
    struct Case
    {
        int type;
        // Holds an address, so the test checks that the very member is returned and not a record
        // with equal contents.
        const BuiltinShaderSettings* record;
    };
    // Type numbers outside the known ones, such as 99 and -1, fall back to the deferred record, so
    // the lookup gives a valid reference for them too.
    const Case cases[] = {
        {kBuiltinShaderDeferred, &settings->m_Deferred},
        {kBuiltinShaderDeferredReflections, &settings->m_DeferredReflections},
        {kBuiltinShaderLegacyDeferred, &settings->m_LegacyDeferred},
        {kBuiltinShaderScreenSpaceShadows, &settings->m_ScreenSpaceShadows},
        {kBuiltinShaderDepthNormals, &settings->m_DepthNormals},
        {kBuiltinShaderMotionVectors, &settings->m_MotionVectors},
        {kBuiltinShaderLightHalo, &settings->m_LightHalo},
        {kBuiltinShaderLensFlare, &settings->m_LensFlare},
        {99, &settings->m_Deferred},
        {-1, &settings->m_Deferred},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&settings->GetBuiltinShaderSettings(c.type), c.record) << c.type;

    // Each value set here differs from its default, so the checks after Reset show which ones it
    // restores.
    settings->m_DepthNormals.m_Mode = 0;
    settings->m_AlwaysIncludedShaders.push_back(ShaderReference{3});
    settings->m_PreloadedShaders.push_back(ShaderVariantCollectionReference{4});
    settings->m_TierSettings[0].renderingPath = 1;
    settings->m_TransparencySortAxis = Vector3f(1.0f, 0.0f, 0.0f);
    settings->Reset();
    EXPECT_EQ(settings->m_DepthNormals.m_Mode, 1);
    // Reset leaves the always-included shaders as they were but empties the preloaded list.
    EXPECT_EQ(settings->m_AlwaysIncludedShaders.size(), 1u);
    EXPECT_TRUE(settings->m_PreloadedShaders.empty());
    EXPECT_EQ(settings->GetTierSettings(0).renderingPath, 0);
    // The default sort axis points along positive z.
    EXPECT_EQ(settings->m_TransparencySortAxis, Vector3f(0.0f, 0.0f, 1.0f));
}
}  // namespace graphics_settings_tests

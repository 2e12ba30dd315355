/*
 * Checks the table that maps a resource name and class to an object in the default resources file.
 * The table belongs to one process-wide manager, so the fixture empties it around each test, and a
 * test fills it with InitializeBuiltinResources before it expects lookups to succeed. From there a
 * lookup goes from name and class to a row, from the row to an instance id, and from the id to the
 * stored object, which WriteDefaultResources puts on disk where a test needs it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Tests/PlayerDataTestSupport.h"

namespace builtin_resource_tests
{
using player_data_test::PlayerDataTest;

class BuiltinResourceTest : public PlayerDataTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the manager is cleared while the
        // player data environment exists.
        PlayerDataTest::SetUp();
        GetBuiltinResourceManager().Clear();
    }
    void TearDown() override
    {
        GetBuiltinResourceManager().Clear();
        PlayerDataTest::TearDown();
    }

    // The default resources file with a font, its texture and, at the error
    // shader's file id, a texture instead of a shader.
    void WriteDefaultResources()
    {
        std::filesystem::create_directories(DataFolder() + "/Library");
        const std::string path = kBuiltinResourcesPath;
        WriteFile(path, {{10102, MakeStored(GetBuiltinType(BuiltinType::Font), path, 10102, "Arial")},
                         {10103, MakeStored(GetBuiltinType(BuiltinType::Texture2D), path, 10103, "Font Texture")},
                         {17, MakeStored(GetBuiltinType(BuiltinType::Texture2D), path, 17, "Not a shader")}});
    }
    static const TypeRecord* Type(BuiltinType type) { return GetBuiltinType(type); }
};

TEST_F(BuiltinResourceTest, BeforeTheTableIsFilledOnlySoftPsdMayBeAskedForAndIsNotFound)
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    // With an empty table this lookup gives null and reports nothing, which the empty report list
    // confirms before the next call adds to it.
    EXPECT_EQ(resources.GetResource(Type(BuiltinType::Font), "Arial.ttf"), nullptr);
    EXPECT_TRUE(reports.Reports().empty());

    // Soft.psd takes the other path on an empty table: the result is still null, but one error is
    // reported.
    EXPECT_EQ(resources.GetResource(Type(BuiltinType::Texture2D), "Soft.psd"), nullptr);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message, "The resource Soft.psd could not be loaded from the resource file!");
    EXPECT_EQ(reports.Reports()[0].mode, kModeError);
}

TEST_F(BuiltinResourceTest, RowsAreKeyedByNameAndClassCaseSensitively)
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.InitializeBuiltinResources();
    EXPECT_EQ(resources.GetResourcePath(), kBuiltinResourcesPath);
    EXPECT_EQ(resources.GetRows().size(), 56u);

    // The same name has two rows, one for each class, and each leads to a different object. The
    // ids come from the table alone, as this test writes no resources file; the font's is the one
    // that the file path and file id 10102 give.
    const int32_t font = resources.GetResourceInstanceID(Type(BuiltinType::Font), "Arial.ttf");
    const int32_t texture = resources.GetResourceInstanceID(Type(BuiltinType::Texture2D), "Arial.ttf");
    EXPECT_NE(font, 0);
    EXPECT_NE(texture, 0);
    EXPECT_NE(font, texture);
    EXPECT_EQ(font, IdOf(kBuiltinResourcesPath, 10102));
    // An id of 0 means that no row matched: here for a name in the wrong case, for a class without
    // such a row and for a null type.
    EXPECT_EQ(resources.GetResourceInstanceID(Type(BuiltinType::Font), "arial.ttf"), 0);
    EXPECT_EQ(resources.GetResourceInstanceID(Type(BuiltinType::Shader), "Arial.ttf"), 0);
    EXPECT_EQ(resources.GetResourceInstanceID(nullptr, "Arial.ttf"), 0);
    EXPECT_EQ(resources.GetResourceInstanceID(Type(BuiltinType::Texture2D), "Soft.psd"),
              IdOf(kBuiltinResourcesPath, 10001));
    EXPECT_EQ(resources.GetResourceInstanceID(Type(BuiltinType::QuarnScript), "GUISkin"),
              IdOf(kBuiltinResourcesPath, 12001));
    EXPECT_EQ(resources.GetResourceInstanceID(Type(BuiltinType::Texture2D), "GameSkin/textfield hover.png"),
              IdOf(kBuiltinResourcesPath, 11026));

    // Sorted by (name as the C library compares it, class id).
    const auto& rows = resources.GetRows();
    for (size_t i = 1; i < rows.size(); ++i)
    {
        // The order is strict, so two rows with the same name and class would fail here too. The
        // two Arial.ttf rows are neighbours whose names compare equal, and the class id decides
        // between them.
        const int byName = std::strcmp(rows[i - 1].name, rows[i].name);
        EXPECT_TRUE(byName < 0 || (byName == 0 && rows[i - 1].type->classId < rows[i].type->classId)) << i;
    }
}

TEST_F(BuiltinResourceTest, LookupsLoadTheStoredObjectAndReportMissesAndWrongClasses)
{
    WriteDefaultResources();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.InitializeBuiltinResources();

    Object* font = resources.GetResource(Type(BuiltinType::Font), "Arial.ttf");
    ASSERT_NE(font, nullptr);
    // The object carries the name stored in the file, Arial, and not the name of the row,
    // Arial.ttf.
    EXPECT_STREQ(font->GetName(), "Arial");
    Object* texture = resources.GetResource(Type(BuiltinType::Texture2D), "Arial.ttf");
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture, font);
    // Rows match their class exactly: a base class finds none.
    EXPECT_EQ(resources.GetResource(Type(BuiltinType::NamedObject), "Arial.ttf"), nullptr);
    EXPECT_TRUE(reports.Contains("The resource Arial.ttf could not be loaded from the resource file!"));

    struct Case
    {
        BuiltinType type;
        const char* name;
    };
    // The three cases fail at different stages (no row, wrong class in the file, no object in the
    // file), yet the caller sees the same null and the same message.
    const Case misses[] = {
        {BuiltinType::Font, "arial.ttf"},                      // no row: names are case-sensitive
        {BuiltinType::Shader, "Internal-ErrorShader.shader"},  // a texture stored where the shader belongs
        {BuiltinType::Mesh, "Cube.fbx"},                       // a row whose object the file lacks
    };
    for (const Case& miss : misses)
    {
        EXPECT_EQ(resources.GetResource(Type(miss.type), miss.name), nullptr) << miss.name;
        EXPECT_TRUE(
            reports.Contains(std::string("The resource ") + miss.name + " could not be loaded from the resource file!"))
            << miss.name;
    }
}

TEST_F(BuiltinResourceTest, DestroyingAllResourcesDestroysWhatIsLiveAndEmptiesTheTable)
{
    WriteDefaultResources();
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.InitializeBuiltinResources();
    // The id is taken now because the row that gives it is gone after DestroyAllResources; without
    // it the test could not ask whether the font is still live.
    const int32_t fontID = resources.GetResourceInstanceID(Type(BuiltinType::Font), "Arial.ttf");
    ASSERT_NE(resources.GetResource(Type(BuiltinType::Font), "Arial.ttf"), nullptr);

    resources.DestroyAllResources();

    EXPECT_EQ(Live(fontID), nullptr);
    EXPECT_TRUE(resources.GetRows().empty());
    EXPECT_EQ(resources.GetResource(Type(BuiltinType::Font), "Arial.ttf"), nullptr);
}
}  // namespace builtin_resource_tests

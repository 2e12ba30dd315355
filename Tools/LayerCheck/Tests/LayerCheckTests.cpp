// The layer check over a small source tree written into a temporary folder:
// three libraries in a line (Core <- Middle <- Top), one nested in another's
// folder, and the includes each may and may not make; then one library whose
// folders stand on floors of a folder table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tools/LayerCheck/LayerCheck.h"

namespace layer_check_tests
{
namespace fs = std::filesystem;
using layer_check::Library;

// Every test starts from the same small tree and adds its own files with Write. That tree breaks
// no rule by itself, so each expected list holds just what the test added. Check returns the
// violations as sentences, which keeps a failed comparison readable.
class LayerCheckTest : public testing::Test
{
protected:
    // The test's name is part of the folder name, so tests running at the same time do not share a
    // tree. The suite's name is not part of it, so tests of the two fixtures need different names
    // too.
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() /
                 ("ombra-layer-check-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that was cut off may have left; a folder that does not exist is no
        // error here.
        fs::remove_all(m_Root);
        Write("Core/Core.h", "#pragma once\n");
        Write("Middle/Middle.h", "#pragma once\n#include \"Core/Core.h\"\n");
        Write("Middle/Nested/Nested.h", "#pragma once\n");
        Write("Middle/Nested/CMakeLists.txt", "");
        Write("Top/Top.h", "#pragma once\n");
        // Tools has no row in m_Libraries, so this header is in the tree but belongs to no
        // library. The last case of the violation test needs that.
        Write("Tools/Tool.h", "#pragma once\n");
        // Each row gives a name, a folder and the direct dependencies only. Top lists Middle but
        // not Core, so a test that includes Core from Top shows that dependencies are followed
        // further down. Middle/Nested lies inside Middle's folder, yet its files count as
        // Nested's.
        m_Libraries = {{"Core", "Core", {}},
                       {"Middle", "Middle", {"Core"}},
                       {"Nested", "Middle/Nested", {"Middle"}},
                       {"Top", "Top", {"Middle"}}};
    }
    // GoogleTest calls this even when the test or SetUp failed, so the folder goes in those cases
    // too.
    void TearDown() override { fs::remove_all(m_Root); }
    // The path is relative to m_Root and missing folders are made on the way. The stream is a
    // temporary, so the file is closed when the statement ends and a following Check reads the
    // whole text.
    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories((m_Root / path).parent_path());
        std::ofstream(m_Root / path) << text;
    }
    // Runs the library check alone: no folder rows are passed.
    std::vector<std::string> Check()
    {
        std::vector<std::string> lines;
        for (const layer_check::Violation& violation : layer_check::CheckLayers(m_Root, m_Libraries))
            lines.push_back(violation.Describe());
        return lines;
    }

    fs::path m_Root;
    std::vector<Library> m_Libraries;
};

TEST_F(LayerCheckTest, IncludesWithinTheDependencyClosurePass)
{
    // Top reaches Core through Middle (Top, Middle, Core), although its own row names only Middle.
    Write("Top/Top.cpp", "#include \"Top/Top.h\"\n#include \"Middle/Middle.h\"\n#include \"Core/Core.h\"\n");
    Write("Middle/Nested/Nested.cpp", "#include \"Middle/Nested/Nested.h\"\n#include \"Core/Core.h\"\n");
    // Headers that are not in the tree (system headers in quotes) are not ours.
    Write("Core/Core.cpp", "#include <vector>\n#include \"zlib.h\"\n#include \"Core/Core.h\"\n");
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(LayerCheckTest, EachViolationNamesTheFileTheLineAndBothLibraries)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"an upward include", "Core/Up.cpp", "// x\n#include \"Middle/Middle.h\"\n",
         "Core/Up.cpp:2: includes \"Middle/Middle.h\" of Middle, which Core does not depend on"},
        {"a sibling that is not a dependency", "Middle/Side.h", "#include \"Top/Top.h\"\n",
         "Middle/Side.h:1: includes \"Top/Top.h\" of Top, which Middle does not depend on"},
        {"a nested library's header from its parent's folder", "Middle/Uses.cpp",
         "  #  include \"Middle/Nested/Nested.h\"\n",
         "Middle/Uses.cpp:1: includes \"Middle/Nested/Nested.h\" of Nested, which Middle does not depend on"},
        {"a header no library owns", "Top/Tool.cpp", "#include \"Tools/Tool.h\"\n",
         "Top/Tool.cpp:1: includes \"Tools/Tool.h\" of no library, which Top cannot depend on"},
    };
    for (const Case& test : cases)
    {
        Write(test.file, test.text);
        // The whole list is compared, so a surplus violation fails the case as much as a missing
        // one.
        EXPECT_EQ(Check(), std::vector<std::string>{test.expected}) << test.name;
        // Without the removal the next case would find this violation as well as its own.
        fs::remove(m_Root / test.file);
    }
}

TEST_F(LayerCheckTest, TestsAndBenchmarksOfALibraryAreNotProductionCode)
{
    // The same kind of include directly in Core is a violation, as Core/Up.cpp shows above; here
    // the Tests and Benchmarks folders exempt it.
    Write("Core/Tests/CoreTests.cpp", "#include \"Top/Top.h\"\n");
    Write("Core/Benchmarks/CoreBenchmarks.cpp", "#include \"Top/Top.h\"\n");
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST(LayerCheckLibraries, TheLibrariesFileIsParsedOrRefusedWithItsReason)
{
    std::vector<Library> libraries;
    std::string error;
    // The slash after the folder is dropped ("Core/" becomes "Core") and the empty line at the end
    // adds no library.
    ASSERT_TRUE(layer_check::ParseLibraries("Core Core/\nTop Top Core\n\n", libraries, error)) << error;
    ASSERT_EQ(libraries.size(), 2u);
    EXPECT_EQ(libraries[0].folder, "Core");
    EXPECT_EQ(libraries[1].dependencies, std::vector<std::string>{"Core"});

    libraries.clear();
    EXPECT_FALSE(layer_check::ParseLibraries("Core\n", libraries, error));
    EXPECT_EQ(error, "line 1: a library needs a name and a folder");
    libraries.clear();
    // This refusal names the library and not a line, unlike the one for a row that is too short.
    EXPECT_FALSE(layer_check::ParseLibraries("Top Top Missing\n", libraries, error));
    EXPECT_EQ(error, "Top depends on Missing, which is not a listed library");
}

// A library "Game" with a folder table: Base at the bottom, Frame above it
// (with its sub-folder Frame/Top a floor higher, above Model), Model above
// Frame, and the library's own folder at the top; Plug is a library of its
// own inside Game's folder, which every row may use.
class FolderTableTest : public LayerCheckTest
{
protected:
    // The base SetUp must run first: it sets m_Root, which Write uses, and assigns m_Libraries,
    // which would wipe out rows added before it.
    void SetUp() override
    {
        LayerCheckTest::SetUp();
        Write("Game/Base/Base.h", "#pragma once\n#include \"Core/Core.h\"\n");
        Write("Game/Frame/Frame.h", "#pragma once\n#include \"Game/Base/Base.h\"\n");
        Write("Game/Frame/Inner/Inner.h", "#pragma once\n");
        Write("Game/Frame/Top/Top.h", "#pragma once\n#include \"Game/Model/Model.h\"\n");
        Write("Game/Model/Model.h", "#pragma once\n#include \"Game/Frame/Inner/Inner.h\"\n");
        Write("Game/Image.cpp", "#include \"Game/Frame/Top/Top.h\"\n");
        Write("Game/Plug/Plug.h", "#pragma once\n");
        Write("Game/Plug/CMakeLists.txt", "");
        m_Libraries.push_back({"Plug", "Game/Plug", {"Core"}});
        m_Libraries.push_back({"Game", "Game", {"Core", "Plug"}});
        std::string error;
        // A row is a folder followed by the folders it may include. Each row names only the floor
        // right below it; the rest follows through the chain Game, Game/Frame/Top, Game/Model,
        // Game/Frame, Game/Base. The libraries must be listed by now, because a folder outside
        // them is refused.
        ASSERT_TRUE(layer_check::ParseFolders("Game/Base\n"
                                              "Game/Frame/ Game/Base\n"
                                              "Game/Model Game/Frame\n"
                                              "Game/Frame/Top Game/Model\n"
                                              "Game Game/Frame/Top\n",
                                              m_Libraries, m_Rows, error))
            << error;
    }
    std::vector<std::string> CheckFolders()
    {
        std::vector<std::string> lines;
        for (const layer_check::Violation& violation : layer_check::CheckLayers(m_Root, m_Libraries, m_Rows))
            lines.push_back(violation.Describe());
        return lines;
    }

    // In the order of the table's text: index 1 is Game/Frame, and the last row is Game, which one
    // test takes away.
    std::vector<layer_check::FolderRow> m_Rows;
};

TEST_F(FolderTableTest, IncludesDownTheFloorsPass)
{
    // Down the floors and through them (the image reaches Base through Top,
    // Model and Frame), into a sub-folder without a row of its own, and into
    // other libraries, which only the library check judges.
    Write("Game/Top.cpp", "#include \"Game/Base/Base.h\"\n#include \"Game/Plug/Plug.h\"\n");
    // Game/Frame is the parent folder of Game/Frame/Top but stands below it in the table, so this
    // include goes down through Game/Model.
    Write("Game/Frame/Top/Uses.cpp", "#include \"Game/Frame/Frame.h\"\n#include \"Game/Base/Base.h\"\n");
    EXPECT_EQ(CheckFolders(), std::vector<std::string>{});
}

TEST_F(FolderTableTest, EachViolationNamesTheFileTheLineAndBothFolders)
{
    struct Case
    {
        const char* name;
        const char* file;
        const char* text;
        const char* expected;
    };
    // A file belongs to the deepest row above it: Game/Frame/Inner has no row, so the last case is
    // reported under Game/Frame, while Game/Frame/Top counts as itself.
    const Case cases[] = {
        {"an upward include", "Game/Base/Up.cpp", "// x\n#include \"Game/Frame/Frame.h\"\n",
         "Game/Base/Up.cpp:2: includes \"Game/Frame/Frame.h\" of folder Game/Frame, which folder Game/Base may "
         "not include"},
        {"a sub-folder row above its parent", "Game/Frame/Uses.h", "#include \"Game/Frame/Top/Top.h\"\n",
         "Game/Frame/Uses.h:1: includes \"Game/Frame/Top/Top.h\" of folder Game/Frame/Top, which folder "
         "Game/Frame may not include"},
        {"the model above its sub-folder's parent", "Game/Model/Up.cpp", "#include \"Game/Frame/Top/Top.h\"\n",
         "Game/Model/Up.cpp:1: includes \"Game/Frame/Top/Top.h\" of folder Game/Frame/Top, which folder "
         "Game/Model may not include"},
        {"the top of the library", "Game/Frame/Inner/Image.cpp", "#include \"Game/Top.h\"\n",
         "Game/Frame/Inner/Image.cpp:1: includes \"Game/Top.h\" of folder Game, which folder Game/Frame may not "
         "include"},
    };
    // Stays in place for all cases, since the last one includes it; it includes nothing and so
    // adds no violation.
    Write("Game/Top.h", "#pragma once\n");
    for (const Case& test : cases)
    {
        Write(test.file, test.text);
        EXPECT_EQ(CheckFolders(), std::vector<std::string>{test.expected}) << test.name;
        fs::remove(m_Root / test.file);
    }
}

TEST_F(FolderTableTest, InATabledLibraryAFileUnderNoRowIsAViolation)
{
    // Without the top row the image and a new folder lie under no row.
    m_Rows.pop_back();
    Write("Game/Extra/Extra.h", "#pragma once\n");
    Write("Game/Base/Uses.cpp", "#include \"Game/Extra/Extra.h\"\n");
    // The first line is an include whose target has no row, the second a file that has none
    // itself. Extra.h includes nothing and is not reported. The extra parentheses keep the macro
    // from splitting its argument at the commas inside the braces.
    EXPECT_EQ(CheckFolders(),
              (std::vector<std::string>{
                  "Game/Base/Uses.cpp:1: includes \"Game/Extra/Extra.h\" of no folder of Game's table, which folder "
                  "Game/Base cannot depend on",
                  "Game/Image.cpp:1: includes \"Game/Frame/Top/Top.h\" of folder Game/Frame/Top, but the file lies "
                  "under no folder of Game's table"}));
}

TEST_F(FolderTableTest, TheFolderTableIsParsedOrRefusedWithItsReason)
{
    EXPECT_EQ(m_Rows.size(), 5u);
    EXPECT_EQ(m_Rows[1].folder, "Game/Frame");
    // The table's text never names the library; it is found from the folder.
    EXPECT_EQ(m_Rows[1].library, "Game");
    EXPECT_EQ(m_Rows[2].allowed, std::vector<std::string>{"Game/Frame"});

    struct Case
    {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"Game/Base\nElsewhere/Folder Game/Base\n", "line 2: Elsewhere/Folder lies in no listed library"},
        {"Game/Base\n\nGame/Base/\n", "line 3: Game/Base has a row already"},
        {"Game/Model Game/Frame\n", "Game/Model may include Game/Frame, which has no row"},
        {"Game/Model Core\nCore\n", "Game/Model may include Core, which is not in Game"},
    };
    for (const Case& test : cases)
    {
        std::vector<layer_check::FolderRow> rows;
        std::string error;
        EXPECT_FALSE(layer_check::ParseFolders(test.text, m_Libraries, rows, error)) << test.text;
        EXPECT_EQ(error, test.reason);
    }
}
}  // namespace layer_check_tests

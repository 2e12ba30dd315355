// The layer check over a small source tree written into a temporary folder:
// three libraries in a line (Core <- Middle <- Top), one nested in another's
// folder, and the includes each may and may not make.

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

class LayerCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::temp_directory_path() /
                 ("ombra-layer-check-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Root);
        Write("Core/Core.h", "#pragma once\n");
        Write("Middle/Middle.h", "#pragma once\n#include \"Core/Core.h\"\n");
        Write("Middle/Nested/Nested.h", "#pragma once\n");
        Write("Middle/Nested/CMakeLists.txt", "");
        Write("Top/Top.h", "#pragma once\n");
        Write("Tools/Tool.h", "#pragma once\n");
        m_Libraries = {{"Core", "Core", {}},
                       {"Middle", "Middle", {"Core"}},
                       {"Nested", "Middle/Nested", {"Middle"}},
                       {"Top", "Top", {"Middle"}}};
    }
    void TearDown() override { fs::remove_all(m_Root); }
    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories((m_Root / path).parent_path());
        std::ofstream(m_Root / path) << text;
    }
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
        EXPECT_EQ(Check(), std::vector<std::string>{test.expected}) << test.name;
        fs::remove(m_Root / test.file);
    }
}

TEST_F(LayerCheckTest, TestsAndBenchmarksOfALibraryAreNotProductionCode)
{
    Write("Core/Tests/CoreTests.cpp", "#include \"Top/Top.h\"\n");
    Write("Core/Benchmarks/CoreBenchmarks.cpp", "#include \"Top/Top.h\"\n");
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST(LayerCheckLibraries, TheLibrariesFileIsParsedOrRefusedWithItsReason)
{
    std::vector<Library> libraries;
    std::string error;
    ASSERT_TRUE(layer_check::ParseLibraries("Core Core/\nTop Top Core\n\n", libraries, error)) << error;
    ASSERT_EQ(libraries.size(), 2u);
    EXPECT_EQ(libraries[0].folder, "Core");
    EXPECT_EQ(libraries[1].dependencies, std::vector<std::string>{"Core"});

    libraries.clear();
    EXPECT_FALSE(layer_check::ParseLibraries("Core\n", libraries, error));
    EXPECT_EQ(error, "line 1: a library needs a name and a folder");
    libraries.clear();
    EXPECT_FALSE(layer_check::ParseLibraries("Top Top Missing\n", libraries, error));
    EXPECT_EQ(error, "Top depends on Missing, which is not a listed library");
}
}  // namespace layer_check_tests

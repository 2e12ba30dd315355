// The emblem's triangles as the game compiles them (EmblemTable.h, written
// by Tools/EmblemBuilder): the winding the figure reverses, the extent the
// figure's box is sized by; and the builder's source, which must read back
// as the same floats, and its report of a file it cannot write.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/Services/Presentation/EmblemTable.h"
#include "Tools/EmblemBuilder/EmblemBuilder.h"

namespace GameTests::emblem_table_tests
{
namespace
{

namespace EmblemTable = Game::EmblemTable;

// Twice the signed area of triangle t, corners in stored order A, B, C.
double StoredArea2(std::int32_t t)
{
    const float* v = EmblemTable::kTriangles + t * EmblemTable::kValuesPerTriangle;
    return (static_cast<double>(v[2]) - v[0]) * (static_cast<double>(v[5]) - v[1]) -
           (static_cast<double>(v[4]) - v[0]) * (static_cast<double>(v[3]) - v[1]);
}

TEST(EmblemTableTest, EveryTriangleIsStoredCounterClockwiseAndNotDegenerate)
{
    std::int32_t clockwiseOrFlat = 0;
    std::int32_t first = -1;
    for (std::int32_t t = 0; t < EmblemTable::kTriangleCount; ++t)
        if (!(StoredArea2(t) > 1e-3))
        {
            ++clockwiseOrFlat;
            if (first < 0)
                first = t;
        }
    EXPECT_EQ(clockwiseOrFlat, 0) << "first at triangle " << first;
}

TEST(EmblemTableTest, CentredOnTheOriginWithinTheRoundel)
{
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    std::int32_t outside = 0;
    for (std::int32_t i = 0; i < EmblemTable::kValueCount; i += 2)
    {
        const float x = EmblemTable::kTriangles[i];
        const float y = EmblemTable::kTriangles[i + 1];
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << "value " << i;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        if (std::hypot(x, y) > 250.001f)
            ++outside;
    }
    EXPECT_EQ(outside, 0);
    // The outer ring's corners reach the full radius on both axes.
    EXPECT_NEAR(minX, -250.0f, 0.01f);
    EXPECT_NEAR(maxX, 250.0f, 0.01f);
    EXPECT_NEAR(minY, -250.0f, 0.01f);
    EXPECT_NEAR(maxY, 250.0f, 0.01f);
}

// The compiled table is the builder's, value for value: a stale or
// hand-edited source would differ.
TEST(EmblemTableTest, IsWhatTheBuilderBuilds)
{
    const std::vector<float> built = emblem_builder::BuildTriangles();
    ASSERT_EQ(built.size(), static_cast<std::size_t>(EmblemTable::kValueCount));
    EXPECT_EQ(std::memcmp(built.data(), EmblemTable::kTriangles, built.size() * sizeof(float)), 0);
}

class EmblemSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ombra-emblem-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }
    std::string m_Folder;
};

// Whole numbers, a negative zero, tiny and long values: every one a float
// literal that reads back bit for bit.
TEST_F(EmblemSourceTest, ValuesReadBackAsTheSameFloats)
{
    const std::vector<float> values = {250.0f, -205.0f, 0.0f, -0.0f, 1e-7f, 3.14159274f, 249.994064f, -1.5e-14f};
    const std::string path = m_Folder + "/table.cpp";
    std::string error;
    ASSERT_TRUE(emblem_builder::WriteSource(values, path, error)) << error;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const std::size_t open = source.find("kTriangles[kValueCount] = {");
    const std::size_t close = source.find("};", open);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    std::stringstream list(source.substr(source.find('{', open) + 1, close - source.find('{', open) - 1));
    std::vector<float> read;
    std::string token;
    while (std::getline(list, token, ','))
    {
        token.erase(0, token.find_first_not_of(" \n"));
        if (token.empty())
            continue;
        ASSERT_EQ(token.back(), 'f') << token;
        ASSERT_NE(token.find_first_of(".e"), std::string::npos) << token << " is not a float literal";
        read.push_back(std::strtof(token.c_str(), nullptr));
    }
    ASSERT_EQ(read.size(), values.size());
    EXPECT_EQ(std::memcmp(read.data(), values.data(), values.size() * sizeof(float)), 0);
}

TEST_F(EmblemSourceTest, AFileThatCannotBeWrittenIsReported)
{
    const std::string path = m_Folder + "/missing/table.cpp";
    std::string error;
    EXPECT_FALSE(emblem_builder::WriteSource({1.0f}, path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace GameTests::emblem_table_tests

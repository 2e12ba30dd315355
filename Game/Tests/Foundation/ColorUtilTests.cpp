// ColorUtil::ToGrey: the luma's three shifted products, kept to 8 bits, in
// every channel, the alpha kept.

#include <gtest/gtest.h>

#include "Game/Foundation/ColorUtil.h"

namespace GameTests::color_util_tests
{
namespace
{

using OmbraEngine::Color32;

TEST(ColorUtil, ToGreyShiftsEachProductBeforeTheSum)
{
    struct Row
    {
        const char* name;
        Color32 colour;
        std::uint8_t level;
    };
    const Row rows[] = {
        {"white", Color32(255, 255, 255, 128), 251},  // 53 + 181 + 17
        {"black", Color32(0, 0, 0, 77), 0},
        {"red", Color32(255, 0, 0, 255), 53},
        {"green", Color32(0, 255, 0, 255), 181},
        {"blue", Color32(0, 0, 255, 255), 17},
        // 4 x 54 = 216 and 4 x 18 = 72 each shift to 0; summed first they
        // would give (216 + 728 + 72) >> 8 = 3.
        {"small channels", Color32(4, 4, 4, 9), 2},
        {"mixed", Color32(200, 100, 50, 0), 42 + 71 + 3},
    };
    for (const Row& row : rows)
    {
        const Color32 grey = Game::ColorUtil::ToGrey(row.colour);
        EXPECT_EQ(grey.r, row.level) << row.name;
        EXPECT_EQ(grey.g, row.level) << row.name;
        EXPECT_EQ(grey.b, row.level) << row.name;
        EXPECT_EQ(grey.a, row.colour.a) << row.name;
    }
}

}  // namespace
}  // namespace GameTests::color_util_tests

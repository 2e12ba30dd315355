// MultiplyColourAlpha: the alpha scaled by an opacity in integer arithmetic,
// the colour channels untouched.

#include "Game/Foundation/ColourAlpha.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::colour_alpha_tests
{

using OmbraEngine::Color32;

// Runs alpha and opacity pairs through the function with one fixed colour, whose three different
// channel values would reveal a changed or swapped channel.
TEST(MultiplyColourAlpha, ScalesOnlyTheAlphaAndTruncates)
{
    struct Case
    {
        std::uint8_t alpha;
        std::int32_t opacity;
        std::uint8_t expected;
    };
    // The product is divided by 255 and truncated: 100 × 128 / 255 = 50.2 gives 50, and 1 × 254 /
    // 255 gives 0, while opacity 255 keeps the alpha.
    for (const Case& row : {Case{200, 255, 200}, Case{200, 0, 0}, Case{255, 128, 128}, Case{100, 128, 50},
                            Case{1, 254, 0}, Case{255, 255, 255}, Case{0, 255, 0}})
    {
        const Color32 result = Game::MultiplyColourAlpha(Color32(12, 34, 56, row.alpha), row.opacity);
        EXPECT_EQ(result.a, row.expected) << int(row.alpha) << " x " << row.opacity;
        EXPECT_EQ(result.r, 12);
        EXPECT_EQ(result.g, 34);
        EXPECT_EQ(result.b, 56);
    }
}

}  // namespace GameTests::colour_alpha_tests

// The clip encoder on real engine textures: two frames of a Texture2D read
// through GetPixels32 in the booted player.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Game/Shapes/GifEncoder.h"
#include "Game/Tests/Support/GamePlayer.h"

namespace GameTests
{
namespace
{

using OmbraEngine::Color;
using quarn::New;

class GifEncoderInPlayer : public GamePlayerTest
{
};

TEST_F(GifEncoderInPlayer, EncodesTwoFramesOfATexture)
{
    // The sides differ, so swapped axes would show in the header, and both fit in one byte, so the
    // high byte of each little-endian size is 0.
    constexpr std::int32_t kWidth = 8, kHeight = 6;
    auto texture = New<OmbraEngine::Texture2D>(kWidth, kHeight);
    const Color blue(0.1f, 0.3f, 0.8f, 1.0f), yellow(1.0f, 0.85f, 0.1f, 1.0f);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            texture->SetPixel(x, y, x < kWidth / 2 ? blue : yellow);
    texture->Apply();

    auto encoder = New<Game::GifEncoder>();
    encoder->SetRepeat(0);
    auto stream = New<quarn::MemoryStream>();
    ASSERT_TRUE(encoder->Start(stream));
    ASSERT_TRUE(encoder->AddFrame(texture));
    texture->SetPixel(0, 0, yellow);
    texture->Apply();
    ASSERT_TRUE(encoder->AddFrame(texture));
    ASSERT_TRUE(encoder->Finish());

    const auto bytes = stream->Bytes();
    const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
    // The signature and screen descriptor take 13 bytes and 256 colours of three bytes take 768.
    // The check is fatal because the loop below indexes into that table.
    ASSERT_GT(file.size(), 13u + 768u);
    // 0xF7 announces a global colour table with size field 7, which means 2^(7+1) = 256 entries.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 11),
              (std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a', kWidth, 0, kHeight, 0, 0xF7}));
    // Both texture colours are in the first frame's table.
    for (const Color& colour : {blue, yellow})
    {
        std::int32_t nearest = 1000;
        // Entry 255 is left out because the encoder keeps it for transparency.
        for (std::size_t k = 0; k < 255; ++k)
        {
            const std::uint8_t* entry = &file[13 + 3 * k];
            nearest = std::min(nearest, std::abs(entry[0] - static_cast<int>(colour.r * 255)) +
                                            std::abs(entry[1] - static_cast<int>(colour.g * 255)) +
                                            std::abs(entry[2] - static_cast<int>(colour.b * 255)));
        }
        // The distance is summed over the three channels. Blue is compared as 25, 76, 204, so an
        // entry of 27, 78, 206 would just pass at 6.
        EXPECT_LE(nearest, 6);
    }
    // The second frame is a delta: its graphic control declares 255 transparent.
    const std::vector<std::uint8_t> deltaControl{0x21, 0xF9, 0x04, 0x05};
    // 0x05 is disposal method 1 shifted left by two, plus the transparency flag in bit 0.
    EXPECT_NE(std::search(file.begin(), file.end(), deltaControl.begin(), deltaControl.end()), file.end());
    EXPECT_EQ(file.back(), 0x3B);
}

}  // namespace
}  // namespace GameTests

// The distance-field generator on real engine textures: the refusals that
// leave the destination as it was, the plain sources, and the field of an
// anti-aliased disc in the distance and source fills (golden pictures).

#include <cmath>
#include <string>
#include <vector>

#include "Game/Hud/DistanceFieldGenerator.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace GameTests
{
namespace
{

using Game::DistanceFieldGenerator;
using Game::DistanceFillMode;
using OmbraEngine::Color;
using OmbraEngine::Color32;
using OmbraEngine::Texture2D;
using quarn::New;
using quarn::Ref;

class DistanceFieldInPlayer : public GamePlayerTest
{
protected:
    static Ref<Texture2D> Filled(std::int32_t width, std::int32_t height, Color colour)
    {
        auto texture = New<Texture2D>(width, height);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                texture->SetPixel(x, y, colour);
        texture->Apply();
        return texture;
    }

    static std::vector<Color32> Pixels(const Ref<Texture2D>& texture)
    {
        texture->Apply();
        Ref<quarn::Array<Color32>> pixels = texture->GetPixels32();
        return std::vector<Color32>(pixels->begin(), pixels->end());
    }

    static bool Same(const Color32& a, const Color32& b)
    {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }
};

TEST_F(DistanceFieldInPlayer, RefusesTexturesItCannotWorkOnAndWritesNothing)
{
    struct Case
    {
        std::string name;
        std::int32_t sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    };
    const Color marker(0.2f, 0.4f, 0.6f, 0.8f);
    for (const Case& test :
         {Case{"different sizes", 100, 50, 50, 100}, Case{"one column", 1, 8, 1, 8}, Case{"one row", 8, 1, 8, 1}})
    {
        Ref<Texture2D> source = Filled(test.sourceWidth, test.sourceHeight, Color(1, 1, 1, 1));
        Ref<Texture2D> destination = Filled(test.destinationWidth, test.destinationHeight, marker);
        const std::vector<Color32> before = Pixels(destination);
        std::vector<std::string> messages;
        {
            ReportCapture reports;
            DistanceFieldGenerator::Generate(source, destination, 4.0f, 4.0f, 0.0f, DistanceFillMode::Source);
            messages = reports.Messages();
        }
        ASSERT_EQ(messages.size(), 1u) << test.name;
        EXPECT_NE(messages[0].find("DistanceFieldGenerator.Generate"), std::string::npos) << messages[0];
        const std::vector<Color32> after = Pixels(destination);
        ASSERT_EQ(after.size(), before.size()) << test.name;
        for (std::size_t i = 0; i < after.size(); ++i)
            ASSERT_TRUE(Same(after[i], before[i])) << test.name << ": pixel " << i << " was written";
    }
}

TEST_F(DistanceFieldInPlayer, PlainSourcesGiveTheirFieldsEnds)
{
    struct Case
    {
        std::string name;
        Color source;
        float inside, outside;
        DistanceFillMode mode;
        Color32 expected;
    };
    const Color orange(1.0f, 0.6f, 0.2f, 1.0f);
    for (const Case& test : {
             // Opaque, outside range only: distance 0 everywhere, alpha 1.
             Case{"opaque, source fill", orange, 0.0f, 5.0f, DistanceFillMode::Source, Color32(255, 153, 51, 255)},
             Case{"opaque, white fill", orange, 0.0f, 5.0f, DistanceFillMode::White, Color32(255, 255, 255, 255)},
             Case{"opaque, distance fill", orange, 0.0f, 5.0f, DistanceFillMode::Distance, Color32(255, 255, 255, 255)},
             // Transparent: no edge reaches any texel, alpha 0.
             Case{"transparent, black fill", Color(1, 1, 1, 0), 0.0f, 5.0f, DistanceFillMode::Black,
                  Color32(0, 0, 0, 0)},
             // Both ranges over an opaque source: no uncovered texel, so
             // the inside field stays far (alpha 1), then (1 - 0) * 0.5 + 0.5.
             Case{"opaque, both ranges", orange, 5.0f, 5.0f, DistanceFillMode::Black, Color32(0, 0, 0, 255)},
             // A half-transparent source: every texel is an edge texel with
             // no gradient, 0 from the edge on both sides: (0 - 0) * 0.5 + 0.5.
             Case{"half coverage, both ranges", Color(1, 1, 1, 0.5f), 5.0f, 5.0f, DistanceFillMode::Black,
                  Color32(0, 0, 0, 128)},
         })
    {
        Ref<Texture2D> source = Filled(6, 4, test.source);
        Ref<Texture2D> destination = Filled(6, 4, Color(0.5f, 0.5f, 0.5f, 0.5f));
        DistanceFieldGenerator::Generate(source, destination, test.inside, test.outside, 0.0f, test.mode);
        for (const Color32& pixel : Pixels(destination))
            ASSERT_TRUE(Same(pixel, test.expected)) << test.name << ": (" << int(pixel.r) << ", " << int(pixel.g)
                                                    << ", " << int(pixel.b) << ", " << int(pixel.a) << ")";
    }
}

// A 48 x 48 disc of radius 14, its rim anti-aliased (coverage from 4 x 4
// samples per texel), coloured by position so the source fill shows.
Ref<Texture2D> Disc()
{
    constexpr std::int32_t kSize = 48;
    constexpr float kRadius = 14.0f, kCentre = 24.0f;
    auto texture = New<Texture2D>(kSize, kSize);
    for (std::int32_t y = 0; y < kSize; ++y)
        for (std::int32_t x = 0; x < kSize; ++x)
        {
            std::int32_t inside = 0;
            for (std::int32_t sy = 0; sy < 4; ++sy)
                for (std::int32_t sx = 0; sx < 4; ++sx)
                {
                    const float px = x + (sx + 0.5f) / 4.0f - kCentre, py = y + (sy + 0.5f) / 4.0f - kCentre;
                    inside += px * px + py * py <= kRadius * kRadius ? 1 : 0;
                }
            texture->SetPixel(x, y, Color(x / 47.0f, y / 47.0f, 0.6f, inside / 16.0f));
        }
    texture->Apply();
    return texture;
}

// The texture as an image, its top row first as a picture reads.
void ToImage(const std::vector<Color32>& pixels, std::int32_t width, std::int32_t height, Image& image)
{
    image.ReformatImage(width, height, kTexFormatRGBA32);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            const Color32& pixel = pixels[std::size_t((height - 1 - y) * width + x)];
            std::uint8_t* out = image.GetRowPtr(y) + 4 * x;
            out[0] = pixel.r;
            out[1] = pixel.g;
            out[2] = pixel.b;
            out[3] = pixel.a;
        }
}

TEST_F(DistanceFieldInPlayer, DiscFieldMatchesItsGoldenPictures)
{
    struct Case
    {
        DistanceFillMode mode;
        float inside, outside, postProcess;
        const char* golden;
    };
    for (const Case& test : {
             // Both ranges: 0.5 on the rim, rising inwards, falling outwards.
             Case{DistanceFillMode::Distance, 8.0f, 8.0f, 3.0f, "Player/Data/DiscFieldDistance.png"},
             // The outside range only, the source's colours kept: a soft rim.
             Case{DistanceFillMode::Source, 0.0f, 6.0f, 0.0f, "Player/Data/DiscFieldSource.png"},
         })
    {
        Ref<Texture2D> source = Disc();
        auto destination = New<Texture2D>(48, 48);
        DistanceFieldGenerator::Generate(source, destination, test.inside, test.outside, test.postProcess, test.mode);
        const std::vector<Color32> pixels = Pixels(destination);
        // The centre, the rim and the corner, read before the picture.
        const Color32 centre = pixels[24 * 48 + 24], corner = pixels[0];
        if (test.mode == DistanceFillMode::Distance)
        {
            EXPECT_EQ(centre.a, 255) << "14 texels in, past the inside range";
            EXPECT_EQ(corner.a, 0) << "far outside the outside range";
            EXPECT_NEAR(pixels[24 * 48 + 38].a, 128, 8) << "on the rim";
        }
        else
        {
            EXPECT_EQ(centre.a, 255);
            EXPECT_EQ(centre.b, 153) << "the source's colours stay";
            EXPECT_EQ(corner.a, 0);
        }
        Image image;
        ToImage(pixels, 48, 48, image);
        png_file_test_support::ExpectMatchesGoldenPNG(image, test.golden);
    }
}

}  // namespace
}  // namespace GameTests

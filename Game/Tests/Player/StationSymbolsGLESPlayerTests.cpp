// The themed two-colour station symbols as the running player draws them on
// OpenGL ES (llvmpipe), read back from the back buffer: each symbol a ring
// of the theme's width (9/11 of it for the cross) in the style's second
// colour around a filled centre in its first colour, and the single-colour
// symbol all in the second colour. The screen is 512 x 384 pixels for the
// stage's 1024 x 768 points, half a pixel per point, as the game's first
// resolution level draws.

#include <cmath>
#include <cstdlib>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::shape_player::station_symbol_gles_tests
{
namespace
{

using Game::ColorPair;
using Game::ColourStyle;
using Game::MapTheme;
using Game::MeshNodeHolder;

const Color32 kBackdrop(246, 244, 238, 255);
const Color32 kCentre(250, 180, 20, 255);
const Color32 kRing(40, 40, 52, 255);
// 8 points of ring: 4 pixels.
constexpr float kRingWidth = 8.0f;

// A theme whose station style is (centre colour, ring colour, ring width).
Ref<MapTheme> StationTheme()
{
    auto theme = New<MapTheme>();
    theme->mainColour = New<ColorPair>(kBackdrop, kBackdrop);
    theme->firstStyle = New<ColourStyle>(New<ColorPair>(kCentre, kCentre), New<ColorPair>(kRing, kRing), kRingWidth);
    return theme;
}

bool Near(const std::uint8_t* pixel, Color32 colour)
{
    return std::abs(pixel[0] - colour.r) <= 2 && std::abs(pixel[1] - colour.g) <= 2 &&
           std::abs(pixel[2] - colour.b) <= 2;
}

std::string Describe(const std::uint8_t* pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

class StationSymbolsOnGLES : public GLESPlayerTest<ShapeLibraryInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    StationSymbolsOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    static void AddBackdrop()
    {
        auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer5Index(), 0);
        backdrop->set_ScaleX(512.0f);
        backdrop->set_ScaleY(384.0f);
        backdrop->set_Color(kBackdrop);
        Layers()->GetMainStack()->AddChild(backdrop);
    }

    static void AddSymbol(const Ref<MapTheme>& theme, std::int32_t type, float x, float y, bool singleColour)
    {
        Ref<MeshNodeHolder> symbol = Library()->CreateThemedStationSymbol(theme, type, 0, singleColour);
        symbol->SetPosition(x, y);
        Layers()->GetMainStack()->AddChild(symbol);
    }

    // The pixel at (column, row from the top); Column and Row give the
    // pixel whose top left corner is the stage point.
    const std::uint8_t* At(const Image& image, int column, int row) const
    {
        return image.GetRowPtr(ImageHeight() - 1 - row) + 4 * column;
    }
    static int Column(float x) { return static_cast<int>(std::lround(kWidth / 2 + x / 2.0f)); }
    static int Row(float y) { return static_cast<int>(std::lround(kHeight / 2 - y / 2.0f)); }
};

// From a symbol's centre outward along one axis: the centre colour, then a
// ring of the theme's width, then the backdrop.
struct Scan
{
    std::int32_t type;
    const char* name;
    float x, y;        // the symbol's position on the stage
    int dx, dy;        // the direction in pixels
    float ringPixels;  // the ring's width
};

constexpr float kFull = kRingWidth / 2.0f;
constexpr float kNarrow = kRingWidth * 9.0f / 11.0f / 2.0f;

// Symbols at whole pixel positions, whose scanned edges lie on pixel edges.
// clang-format off
constexpr Scan kScans[] = {
    {4, "square, left", -300.0f, 200.0f, -1, 0, kFull},
    {4, "square, right", -300.0f, 200.0f, 1, 0, kFull},
    {4, "square, top", -300.0f, 200.0f, 0, -1, kFull},
    {4, "square, bottom", -300.0f, 200.0f, 0, 1, kFull},
    {2, "triangle, base", -150.0f, 200.0f, 0, 1, kFull},
    {1, "circle, left", 0.0f, 200.0f, -1, 0, kFull},
    {1, "circle, bottom", 0.0f, 200.0f, 0, 1, kFull},
    {8, "cross, top arm", 150.0f, 200.0f, 0, -1, kNarrow},
    {8, "cross, right arm", 150.0f, 200.0f, 1, 0, kNarrow},
    {64, "gem, top", 300.0f, 200.0f, 0, -1, kFull},
};
// clang-format on

TEST_F(StationSymbolsOnGLES, RingsOfTheThemesWidthAroundFilledCentres)
{
    Ref<MapTheme> theme = StationTheme();
    AddBackdrop();
    for (const Scan& scan : kScans)
        AddSymbol(theme, scan.type, scan.x, scan.y, false);
    AddSymbol(theme, 4, 0.0f, -150.0f, true);
    RunFrames(2);
    Image image;
    ReadBack(image);

    for (const Scan& scan : kScans)
    {
        SCOPED_TRACE(scan.name);
        int column = Column(scan.x), row = Row(scan.y);
        ASSERT_TRUE(Near(At(image, column, row), kCentre)) << "the centre: " << Describe(At(image, column, row));
        int step = 0;
        while (step < 40 && Near(At(image, column, row), kCentre))
        {
            column += scan.dx;
            row += scan.dy;
            ++step;
        }
        int ring = 0;
        while (ring < 40 && Near(At(image, column, row), kRing))
        {
            column += scan.dx;
            row += scan.dy;
            ++ring;
        }
        EXPECT_NEAR(ring, scan.ringPixels, 0.5f) << "the ring, " << step << " pixels out";
        EXPECT_TRUE(Near(At(image, column, row), kBackdrop)) << "outside: " << Describe(At(image, column, row));
    }

    // The single-colour square: its centre in the ring's colour too.
    EXPECT_TRUE(Near(At(image, Column(0.0f), Row(-150.0f)), kRing));
    EXPECT_TRUE(Near(At(image, Column(0.0f) - 7, Row(-150.0f)), kRing));
    EXPECT_TRUE(Near(At(image, Column(0.0f) - 10, Row(-150.0f)), kBackdrop));
}

}  // namespace
}  // namespace GameTests::shape_player::station_symbol_gles_tests

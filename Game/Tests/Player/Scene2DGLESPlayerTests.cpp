// The scene graph drawn by the running player on a real OpenGL ES device
// (llvmpipe): mesh object nodes land where their stage puts them, in their
// own colours, over the main camera's background, and follow a node that
// moves after it joined the stage.

#include <array>

#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::shape_player::scene_gles_tests
{
namespace
{

using Pixel = std::array<int, 4>;

// A 320 x 240 screen: the stage's 1024 x 768 reference units at 0.3125
// pixels per unit, its origin at the centre.
class SceneOnGLES : public GLESPlayerTest<ShapeLibraryInPlayer>
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr float kPixelsPerUnit = 0.3125f;

    SceneOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    Ref<MeshObjectNode> Disc(float radius, float x, float y, Color32 colour)
    {
        auto node = New<MeshObjectNode>(Library()->GetUnitCircleMidDetail(), Layers()->GetLayer20Index(), 1);
        node->set_Scale(radius);
        node->SetPosition(x, y);
        node->set_Color(colour);
        Layers()->GetMainStack()->AddChild(node);
        return node;
    }

    // The drawn pixel under the stage point (x, y), read back from the frame.
    static Pixel At(const Image& image, float x, float y)
    {
        const int column = static_cast<int>(kWidth / 2 + x * kPixelsPerUnit);
        const int row = static_cast<int>(kHeight / 2 + y * kPixelsPerUnit);
        const std::uint8_t* p = image.GetRowPtr(row) + column * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

const Pixel kWhite = {255, 255, 255, 255};
const Pixel kRedPixel = {200, 30, 30, 255};
const Pixel kBluePixel = {30, 60, 200, 255};

TEST_F(SceneOnGLES, DiscsDrawWhereTheStagePutsThemInTheirColours)
{
    Disc(100.0f, 0.0f, 0.0f, kRed);
    Ref<MeshObjectNode> blue = Disc(50.0f, 150.0f, 100.0f, kBlue);
    RunFrames(2);
    Image image;
    ReadBack(image);
    EXPECT_EQ(At(image, 0, 0), kRedPixel);
    EXPECT_EQ(At(image, 90, 0), kRedPixel) << "inside the rim";
    EXPECT_EQ(At(image, 115, 0), kWhite) << "outside the rim: the background";
    EXPECT_EQ(At(image, 150, 100), kBluePixel);
    EXPECT_EQ(At(image, -150, 100), kWhite);
    EXPECT_EQ(At(image, -500, -370), kWhite);

    // Moved after it joined the stage: drawn at its new place from the next
    // frame on.
    blue->SetPosition(-150.0f, -100.0f);
    RunFrames(1);
    ReadBack(image);
    EXPECT_EQ(At(image, -150, -100), kBluePixel);
    EXPECT_EQ(At(image, 150, 100), kWhite);
}

}  // namespace
}  // namespace GameTests::shape_player::scene_gles_tests

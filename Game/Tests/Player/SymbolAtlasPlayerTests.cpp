// The symbol atlas grid: one outline node per kind of the symbol order, each
// centred on its cell of the target, scaled and on the grid's render group.

#include "Game/Hud/GameTuning.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Drawables/SymbolOrder.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/Presentation/SymbolAtlasBaker.h"
#include "Game/Services/Presentation/SymbolAtlasGrid.h"
#include "Game/Shapes/ShapeEntries.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "ScriptingApi/Rendering/Camera.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace GameTests
{
namespace
{

using Game::MeshObjectNode;
using Game::SymbolAtlasGrid;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

// Checks the symbol atlas in two steps: first the grid's layout alone, then a whole bake compared
// with a stored picture. Both fixtures build on the shape library player, since the grid's nodes
// take their meshes from that library. The layout tests build a grid directly and read its child
// nodes, without rendering. The bake test lets the component's own frames build the grid, then
// draws it once more to read the pixels. Render targets and the static draw layer outlive a single
// test, so each test gives back what it took.
class SymbolAtlasInPlayer : public shape_player::ShapeLibraryInPlayer
{
};

// A 1024-pixel target in four columns has cells of 256, so the centres lie at 128, 384, 640 and
// 896. Kind 8 at (896, 128) is in the fourth column of the first row.
TEST_F(SymbolAtlasInPlayer, GridCentresEachKindOnItsCell)
{
    struct Case
    {
        std::int32_t kind;
        float x, y;
    };
    auto target = New<OmbraEngine::RenderTexture>(1024, 1024, 0);
    const std::int32_t savedLayer = SymbolAtlasGrid::DrawLayer;
    // The grid takes its render group from this static while it is constructed. The old value goes
    // back before the checks, so the nodes must have kept the 3 themselves.
    SymbolAtlasGrid::DrawLayer = 3;
    auto grid = New<SymbolAtlasGrid>(target, 4, 5.2f);
    SymbolAtlasGrid::DrawLayer = savedLayer;
    auto order = New<Game::SymbolOrder>();
    ASSERT_EQ(grid->get_ChildCount(), 10);
    // The table follows the symbol order, not the numeric one: 512 stands in the first cell of the
    // third row and 256 in the second.
    for (const Case& row : {Case{1, 128, 128}, Case{4, 384, 128}, Case{8, 896, 128}, Case{16, 128, 384},
                            Case{32, 384, 384}, Case{128, 896, 384}, Case{512, 128, 640}, Case{256, 384, 640}})
    {
        Ref<MeshObjectNode> node = quarn::Cast<MeshObjectNode>(grid->GetChildAt(order->IndexOf(row.kind)));
        EXPECT_EQ(node->get_X(), row.x) << "kind " << row.kind;
        EXPECT_EQ(node->get_Y(), row.y) << "kind " << row.kind;
        EXPECT_FLOAT_EQ(node->get_ScaleX(), 5.2f) << "kind " << row.kind;
        EXPECT_EQ(node->get_GroupNumber(), 3) << "kind " << row.kind;
        EXPECT_EQ(node->mesh, Game::ShapeLibrary::GetInstance()->GetStationShapeEntry(row.kind)->smallSymbol)
            << "kind " << row.kind;
    }
    OmbraEngine::Object::DestroyImmediate(target);
}

// The second case has a real target, so its exception can only come from the zero columns, which
// leave no cell width to work out.
TEST_F(SymbolAtlasInPlayer, GridRefusesNoTargetAndNoColumns)
{
    EXPECT_THROW(New<SymbolAtlasGrid>(nullptr, 4, 1.0f), quarn::ManagedException);
    auto target = New<OmbraEngine::RenderTexture>(64, 64, 0);
    EXPECT_THROW(New<SymbolAtlasGrid>(target, 0, 1.0f), quarn::ManagedException);
    OmbraEngine::Object::DestroyImmediate(target);
}

}  // namespace
}  // namespace GameTests

namespace GameTests
{
namespace
{

// The baker on OpenGL ES: a 256-pixel atlas of four columns, baked by the
// behaviour's own frames, then drawn again to read its picture.
class SymbolAtlasBakerOnGLES : public GLESPlayerTest<shape_player::ShapeLibraryInPlayer>
{
protected:
    static constexpr int kSize = 256;

    // The screen fields are inherited, so they are set in the body; an initialiser list cannot
    // name a base class's members.
    SymbolAtlasBakerOnGLES() : GLESPlayerTest(kSize, kSize)
    {
        m_ScreenWidth = kSize;
        m_ScreenHeight = kSize;
    }
};

TEST_F(SymbolAtlasBakerOnGLES, BakesTheTenSymbolsAndRestoresTheCircleDetail)
{
    // Read before the baker exists, because the baker triples this shared value while it runs.
    const std::int32_t segments = Game::GameTuning::CircleSegments;
    // The baker's scene holds nothing else: the booted game's stages leave.
    Ref<Game::SceneFramework> framework = Game::SceneFramework::instance;
    ASSERT_TRUE(framework);
    // Taking index 0 until none is left avoids skipping a stage as the rest move down.
    while (framework->get_StageCount() > 0)
        framework->RemoveStage(framework->GetStageAt(0));
    auto target = New<OmbraEngine::RenderTexture>(kSize, kSize, 0);
    auto holder = New<OmbraEngine::GameObject>(quarn::Str("Symbol atlas baker"));
    Ref<Game::SymbolAtlasBaker> baker = holder->AddComponent<Game::SymbolAtlasBaker>();
    baker->target = target;
    baker->background = OmbraEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    // Cells here are 256 / 4 = 64 pixels, a quarter of those in the layout test, and 1.3 is a
    // quarter of its 5.2.
    baker->symbolScale = 1.3f;
    RunFrames(1);
    EXPECT_EQ(Game::GameTuning::CircleSegments, segments * 3) << "circles at three times the detail while it runs";
    EXPECT_FALSE(baker->ready) << "the first update started the bake";
    ASSERT_TRUE(baker->stage);
    // The grid is on the stage; the render follows two seconds later.
    RunFrames(2 * kFramesPerSecond + 2);
    ASSERT_EQ(baker->stage->get_ChildCount(), 1);
    EXPECT_EQ(quarn::Cast<Game::SymbolAtlasGrid>(baker->stage->GetChildAt(0))->get_ChildCount(), 10);
    EXPECT_EQ(baker->Save(nullptr, quarn::Str("SymbolAtlas")), 0);

    Ref<OmbraEngine::RenderTexture> before = OmbraEngine::RenderTexture::get_active();
    Ref<OmbraEngine::Texture2D> atlas = baker->RenderToTexture();
    EXPECT_EQ(OmbraEngine::RenderTexture::get_active().Get(), before.Get()) << "the active target is given back";
    for (const Ref<OmbraEngine::Camera>& camera : *OmbraEngine::Camera::get_allCameras())
        EXPECT_EQ(camera->get_targetTexture().Get(), before.Get()) << "every camera's target is given back";
    ASSERT_TRUE(atlas);
    Ref<quarn::Array<Color32>> pixels = atlas->GetPixels32();
    ASSERT_EQ(pixels->Length(), kSize * kSize);
    Image image;
    image.ReformatImage(kSize, kSize, kTexFormatRGBA32);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // The texture's rows run from the bottom up and the image's from the top down: image
            // row 0 reads texture row 255, from index 65280.
            const Color32 pixel = (*pixels)[(kSize - 1 - y) * kSize + x];
            std::uint8_t* out = image.GetRowPtr(y) + 4 * x;
            out[0] = pixel.r;
            out[1] = pixel.g;
            out[2] = pixel.b;
            out[3] = pixel.a;
        }
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/SymbolAtlas.png");

    // The holder goes first: destroying the baker is what brings the circle detail back, and the
    // check below depends on it.
    OmbraEngine::Object::DestroyImmediate(holder);
    EXPECT_EQ(Game::GameTuning::CircleSegments, segments) << "the game's circle detail comes back";
    OmbraEngine::Object::DestroyImmediate(atlas);
    OmbraEngine::Object::DestroyImmediate(target);
}

}  // namespace
}  // namespace GameTests

// The emblem figure drawn by the running player on OpenGL ES (llvmpipe) and
// read back: the black roundel and letter on their white box, at the
// figure's own scale in the middle of the overlay stage, over a grey stage,
// without the screen overlay.
//
// The picture is Data/EmblemFigure.png, compared within one level per
// channel. To draw it anew (after a deliberate change of the emblem), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='EmblemFigureOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Services/Presentation/EmblemFigure.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ScreenOverlayOff.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::shape_player::emblem_figure_gles_tests
{
namespace
{

class EmblemFigureOnGLES : public HalfScaleGLESTest<ShapeLibraryInPlayer>
{
};

TEST_F(EmblemFigureOnGLES, BlackOnItsWhiteBoxInTheMiddle)
{
    const ScreenOverlayOff overlayOff;
    auto ground = New<Game::MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
    ground->set_ScaleX(512.0f);
    ground->set_ScaleY(384.0f);
    ground->set_Color(OmbraEngine::Color32(128, 128, 128, 255));
    Layers()->GetMainStack()->AddChild(ground);
    auto emblem = New<Game::EmblemFigure>();
    Layers()->GetOverlayStack()->AddChild(emblem);
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/EmblemFigure.png");
    Layers()->GetOverlayStack()->RemoveChild(emblem);
    Layers()->GetMainStack()->RemoveChild(ground);
}

}  // namespace
}  // namespace GameTests::shape_player::emblem_figure_gles_tests

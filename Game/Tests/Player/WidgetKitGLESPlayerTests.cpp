// The widget kit's golden picture, drawn by the running player on OpenGL ES
// (llvmpipe) and read back through the scene graph's rendering: the icon
// widget's kinds 0-15 and the circle buttons' radii of both style sets
// (normal, inactive, selected, highlighted), on a light theme's backdrop
// above and a dark theme's below.
//
// The picture is Data/WidgetKit.png, compared within one level per channel.
// To draw it anew (after a deliberate change of what the kit draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='WidgetKitOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include "Game/App/Data/UiPalette.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace GameTests::shape_player::widget_kit_gles_tests
{
namespace
{

using Game::CircleButton;
using Game::ColorPair;
using Game::IconWidget;
using Game::MapTheme;
using Game::UiPalette;

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class WidgetKitOnGLES : public GLESPlayerTest<ShapeLibraryInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    WidgetKitOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
    void SetUp() override
    {
        ResetTweenManager();
        GLESPlayerTest::SetUp();
    }
    void TearDown() override
    {
        GLESPlayerTest::TearDown();
        ResetTweenManager();
    }

    // One half of the picture: the theme's backdrop, a row of the sixteen
    // icon kinds and a row of circle buttons in the kit's states.
    static void DrawHalf(const Ref<MapTheme>& theme, float top)
    {
        Ref<Game::Stage> stage = Layers()->GetMainStack();
        auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 1);
        backdrop->set_ScaleX(512.0f);
        backdrop->set_ScaleY(192.0f);
        backdrop->SetPosition(0.0f, top - 192.0f);
        backdrop->set_Color(theme->GetColour()->Resolve(theme));
        stage->AddChild(backdrop);
        for (std::int32_t kind = 0; kind < IconWidget::kKindCount; ++kind)
        {
            auto icon = New<IconWidget>(theme, kind, UiPalette::Get(2), false, 1, 44.0f);
            icon->SetPosition(-450.0f + 60.0f * static_cast<float>(kind), top - 80.0f);
            stage->AddChild(icon);
        }
        for (std::int32_t i = 0; i < 8; ++i)
        {
            auto button = New<CircleButton>(theme, nullptr, 1, -1, i >= 4);
            switch (i % 4)
            {
            case 1: button->SetInteractable(false); break;
            case 2: button->set_IsSelected(true); break;
            case 3: button->set_IsHighlighted(true); break;
            default: break;
            }
            button->set_Colour(UiPalette::Get(2)->Resolve(theme));
            button->SetPosition(-420.0f + 120.0f * static_cast<float>(i), top - 250.0f);
            stage->AddChild(button);
            button->SnapAll();
        }
    }
};

TEST_F(WidgetKitOnGLES, IconKindsAndCircleRadiiInLightAndDarkThemes)
{
    auto light = New<MapTheme>();
    light->mainColour = New<ColorPair>(Color32(240, 238, 232, 255), Color32(240, 238, 232, 255));
    auto dark = New<MapTheme>();
    dark->mainColour = New<ColorPair>(Color32(36, 38, 44, 255), Color32(36, 38, 44, 255));
    DrawHalf(light, 384.0f);
    DrawHalf(dark, 0.0f);
    RunFrames(2);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/WidgetKit.png");
}

}  // namespace
}  // namespace GameTests::shape_player::widget_kit_gles_tests

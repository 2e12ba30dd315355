// AppMain's parts that need no engine: the scene framework record it starts
// with, and the layout figures it takes from the screen manager.

#include "Game/App/AppMain.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using Game::AppMain;
using Game::SceneFramework;
using quarn::New;
using quarn::Ref;

TEST(AppMain, TheSceneRecordAllowsLandscapeWithTwoLevelsOnWhite)
{
    // The record comes from a static call, so neither an AppMain nor a screen manager has to exist
    // here.
    Ref<Game::SceneParams> params = AppMain::MakeSceneParams();
    EXPECT_TRUE(params->allowLandscapeLeft);
    EXPECT_TRUE(params->allowLandscapeRight);
    EXPECT_FALSE(params->allowPortrait);
    EXPECT_FALSE(params->allowPortraitUpsideDown);
    EXPECT_TRUE(params->allowAutoRotate);
    EXPECT_TRUE(params->scaleToScreenLength);
    // Ends the test when the count is wrong, because the two index reads below need both levels to
    // be there.
    ASSERT_EQ(params->resolutionLevels->Count(), 2);
    const Ref<Game::ResolutionLevel> first = (*params->resolutionLevels)[0];
    const Ref<Game::ResolutionLevel> second = (*params->resolutionLevels)[1];
    EXPECT_EQ(first->maxLength, 1024.0f);
    EXPECT_EQ(first->displayScale, 1.0f);
    EXPECT_EQ(first->resourceScale, 1.0f);
    EXPECT_EQ(Utf8(first->resourceSuffix), "@1x");
    EXPECT_EQ(second->maxLength, 2048.0f);
    EXPECT_EQ(second->displayScale, 2.0f);
    EXPECT_EQ(second->resourceScale, 2.0f);
    EXPECT_EQ(Utf8(second->resourceSuffix), "@2x");
    EXPECT_EQ(params->backgroundColor.r, 1.0f);
    EXPECT_EQ(params->backgroundColor.g, 1.0f);
    EXPECT_EQ(params->backgroundColor.b, 1.0f);
    EXPECT_EQ(params->backgroundColor.a, 1.0f);
    EXPECT_EQ(params->origin, OmbraEngine::Vector2(0.5f, 0.5f));
}

TEST(AppMain, TheLayoutFiguresFollowTheScreenManager)
{
    struct Case
    {
        const char* name;
        float pixelWidth, pixelHeight, pixelsPerPoint;
        float uiScale;
        std::int32_t circleSegments;
    };
    // The circle detail is 32 times the pixels per point, cut to a whole number and held at 32 or
    // more: 2436 / 1024 times 32 is 76.125, so 76, while 800 / 1024 times 32 is only 25, so 32.
    // The 2436 x 1125 screen is 1024 points wide and about 472.9 high, and 472.9 / 768 gives its
    // scale of about 0.616.
    const Case cases[] = {
        {"4:3 takes the width rule", 2048, 1536, 2, 1, 64},
        {"wider takes the height rule", 2436, 1125, 2436.0f / 1024.0f, (1125.0f / 768.0f) * (1024.0f / 2436.0f), 76},
        {"a phone at 1334 x 750", 1334, 750, 1334.0f / 1024.0f, (750.0f / 768.0f) * (1024.0f / 1334.0f), 41},
        {"a display scale of 1.5 gives 48 segments", 1536, 1152, 1.5f, 1, 48},
        {"fewer pixels than points keep 32 segments", 800, 600, 800.0f / 1024.0f, 1, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto screen = New<Game::SceneScreenManager>();
        // The statics and the screen's figures must be in place before OnScreenResized, which
        // takes its layout from them.
        SceneFramework::ScreenManager = screen;
        SceneFramework::pixelsPerPoint = c.pixelsPerPoint;
        SceneFramework::pointsPerPixel = 1.0f / c.pixelsPerPoint;
        screen->pixelWidth = c.pixelWidth;
        screen->pixelHeight = c.pixelHeight;
        screen->width = c.pixelWidth * SceneFramework::pointsPerPixel;
        screen->height = c.pixelHeight * SceneFramework::pointsPerPixel;
        auto app = New<AppMain>();
        // The arguments lose their fraction, 472 for the 2436 x 1125 row, yet the scale expected
        // below keeps it. It has to come from the screen manager's own height, not from what is
        // passed here.
        app->OnScreenResized(static_cast<std::int32_t>(screen->width), static_cast<std::int32_t>(screen->height));
        EXPECT_FLOAT_EQ(app->GetAspectRatio(), c.pixelWidth / c.pixelHeight);
        EXPECT_FLOAT_EQ(app->GetUiScale(), c.uiScale);
        EXPECT_EQ(Game::GameTuning::CircleSegments, c.circleSegments);
    }
    // These statics outlive the test, so the last row's screen and circle detail would otherwise
    // reach whichever test runs next.
    SceneFramework::ScreenManager = nullptr;
    SceneFramework::pixelsPerPoint = SceneFramework::pointsPerPixel = 0.0f;
    Game::GameTuning::CircleSegments = 32;
    EXPECT_EQ(AppMain::GetReferenceAspect(), 1.3333334f);
}

}  // namespace
}  // namespace GameTests

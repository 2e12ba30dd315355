// The tables through which lower floors reach higher ones answer in the
// program as linked: the application hooks read the controller AppMain
// installed them for (or raise without one), the circle detail is the one
// variable the game's tuning names, and game events read a widget's audio
// tag through the query the widget kit installed; the widget kit and the HUD
// reach the game in progress through the hooks the game controller
// installed, and buttons make their markers through the HUD's factory.

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Game/UI/Widgets/Core/ButtonBadge.h"
#include "Game/UI/Widgets/Core/Widget.h"

namespace GameTests::application_hooks_tests
{

using Game::AppMain;
using Game::g_ApplicationHooks;
using quarn::New;
using quarn::Ref;

// A game on a world of an empty map.
Ref<Game::GameController> NewGame(Ref<Game::SeededRandom> source = nullptr, std::int32_t mode = 0)
{
    auto world = New<Game::WorldController>(New<Game::MapDefinition>(), nullptr, 0, false);
    return New<Game::GameController>(mode, nullptr, world, source, false, nullptr);
}

TEST(ApplicationHooks, EveryEntryReadsTheControllerOfTheMoment)
{
    AppMain::instance = nullptr;
    EXPECT_FALSE(g_ApplicationHooks.GetApplication());
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { g_ApplicationHooks.GetStageLayers(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { g_ApplicationHooks.GetLayoutMode(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { g_ApplicationHooks.GetUiScale(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { g_ApplicationHooks.GetAspectRatio(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { g_ApplicationHooks.GetFontPathPrefix(); }));

    // A controller before its start-up made the draw-layer registry.
    Ref<AppMain> app = New<AppMain>();
    app->layoutMode = AppMain::kTabletLayout;
    app->uiScale = 1.5f;
    app->aspectRatio = 1.75f;
    app->FontPathPrefix = quarn::Str("Fonts/");
    AppMain::instance = app;
    EXPECT_EQ(g_ApplicationHooks.GetApplication().Get(), app.Get());
    EXPECT_FALSE(g_ApplicationHooks.GetStageLayers());
    EXPECT_EQ(g_ApplicationHooks.GetLayoutMode(), Game::LayoutModes::kTablet);
    EXPECT_EQ(g_ApplicationHooks.GetUiScale(), 1.5f);
    EXPECT_EQ(g_ApplicationHooks.GetAspectRatio(), 1.75f);
    EXPECT_EQ(g_ApplicationHooks.GetFontPathPrefix()->ToUtf8(), "Fonts/");
    AppMain::instance = nullptr;
}

TEST(ApplicationHooks, TheGamesCircleDetailIsTheFrameworksOwn)
{
    EXPECT_EQ(&Game::GameTuning::CircleSegments, &Game::g_CircleBaseSegments);
}

TEST(ApplicationHooks, GameEventsReadTheirWidgetsAudioTag)
{
    ASSERT_NE(Game::g_WidgetAudioTagQuery, nullptr);
    Ref<Game::Widget> widget = New<Game::Widget>();
    widget->set_AudioTag(6);
    EXPECT_EQ(Game::g_WidgetAudioTagQuery(widget), 6);
    EXPECT_EQ(Game::g_WidgetAudioTagQuery(quarn::Str("no widget")), 0);
}

TEST(ApplicationHooks, TheWidgetsAndTheHudReadTheGameInProgress)
{
    WorldScope scope;
    auto game = NewGame();
    game->GetKindTally()->Increment(3, true);
    game->GetKindTally()->Increment(3, false);
    EXPECT_EQ(Game::g_GameControllerHooks.GetWorld(game), game->GetWorld());
    EXPECT_EQ(Game::g_GameControllerHooks.GetStock(game, 3), 2);
    EXPECT_EQ(game->GetKindTally()->GetCount(3), 2);
    EXPECT_EQ((*game->GetKindTally()->startCounts)[3], 1);
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { Game::g_GameControllerHooks.GetStock(game, 10); }));

    // Taking stock stops at an empty stock and leaves the totals alone.
    EXPECT_TRUE(Game::g_GameControllerHooks.TakeStock(game, 3));
    EXPECT_TRUE(Game::g_GameControllerHooks.TakeStock(game, 3));
    EXPECT_FALSE(Game::g_GameControllerHooks.TakeStock(game, 3));
    EXPECT_EQ(Game::g_GameControllerHooks.GetStock(game, 3), 0);
    EXPECT_EQ(game->GetKindTally()->GetCount(3), 2);
    Game::g_GameControllerHooks.AddStock(game, 3);
    EXPECT_EQ(Game::g_GameControllerHooks.GetStock(game, 3), 1);
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { Game::g_GameControllerHooks.TakeStock(game, -1); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { Game::g_GameControllerHooks.GetWorld(nullptr); }));
    EXPECT_NE(Game::g_ButtonBadgeFactory, nullptr);

    // The player's touches reach the map: no blocking step, no replay yet.
    EXPECT_FALSE(Game::g_GameControllerHooks.IsInputBlocked(game));
    EXPECT_FALSE(Game::g_GameControllerHooks.IsReplaying(game));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { Game::g_GameControllerHooks.IsReplaying(nullptr); }));
    EXPECT_TRUE(game->GetLineEditor());
    EXPECT_FALSE(game->GetLineEditor()->HasLine());
}

TEST(ApplicationHooks, TheSpawnerAndTheLineWeightsReadTheGameInProgress)
{
    WorldScope scope;
    auto source = New<Game::SeededRandom>(17);
    auto game = NewGame(source, 1);
    EXPECT_EQ(Game::g_GameControllerHooks.GetRandom(game), source);
    EXPECT_EQ(Game::g_GameControllerHooks.GetGameMode(game), 1);
    game->zoomEndTime = 1440.0f;
    EXPECT_EQ(Game::g_GameControllerHooks.GetZoomEndTime(game), 1440.0f);
    EXPECT_TRUE(Game::g_GameControllerHooks.IsSpawningOn(game));
    game->SetSpawningEnabled(false);
    EXPECT_FALSE(Game::g_GameControllerHooks.IsSpawningOn(game));
    EXPECT_FALSE(Game::g_GameControllerHooks.GetEditorLine(game)) << "the editor holds no line";

    // A game started without a source draws from its world's.
    auto fresh = NewGame();
    EXPECT_TRUE(Game::g_GameControllerHooks.GetRandom(fresh));
    EXPECT_EQ(Game::g_GameControllerHooks.GetRandom(fresh), fresh->GetWorld()->random);
    EXPECT_EQ(Game::g_GameControllerHooks.GetGameMode(fresh), 0);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { Game::g_GameControllerHooks.GetRandom(nullptr); }));
}

}  // namespace GameTests::application_hooks_tests

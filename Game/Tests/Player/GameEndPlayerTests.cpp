// The end of a game in the running application: a station of a real game on
// Vessmouth overflows until its countdown runs out, the game ends at the
// next hour, the game-over panel opens on a music step and shows its card,
// and Leave takes the player to the main menu with the result recorded in
// the profile once; Continue plays the game on in mode 1 instead.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MapPreview.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/App/Screens/HistoryPanel.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/Hud/MapProgress.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameScreenPlayer.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Core/TextLabel.h"

namespace GameTests::game_screen_player
{
namespace
{

using Game::GameController;
using Game::GameOverPanel;
using Game::Station;

class GameEndInPlayer : public GameScreenInPlayer
{
protected:
    // The game's first appeared station crowded past its capacity until its
    // countdown starts, then the countdown moved to a breath before its
    // end (a whole countdown is 47 game units of frames).
    Ref<Station> OverflowAStation(const Ref<GameController>& game)
    {
        Ref<Game::WorldController> world = game->GetWorld();
        Ref<Station> station;
        if (!RunUntil(
                [&] {
                    for (const Ref<Station>& candidate : *world->stations)
                        if (candidate->HasAppeared())
                            station = candidate;
                    return static_cast<bool>(station) && game->IsClockRunning();
                },
                600))
            return nullptr;
        const std::int32_t symbol = station->GetShape() == 1 ? 2 : 1;
        for (std::int32_t i = 0; i <= station->GetCapacity() + 2; ++i)
            station->GetQueue()->Add(quarn::New<Game::Peep>(world->GetTheme(), symbol, world->TakePeepId()), -1);
        if (!RunUntil([&] { return static_cast<bool>(station->GetOverflowTimer()); }, 10))
            return nullptr;
        Ref<Game::OverflowTimer> timer = station->GetOverflowTimer();
        timer->Advance(0.05f - timer->GetGrace());
        return station;
    }

    // A point in screen pixels within the screen.
    static void ExpectOnScreen(OmbraEngine::Vector2 point, const std::string& what)
    {
        Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
        EXPECT_GE(point.x, 0.0f) << what;
        EXPECT_LE(point.x, screen->pixelWidth) << what;
        EXPECT_GE(point.y, 0.0f) << what;
        EXPECT_LE(point.y, screen->pixelHeight) << what;
    }

    static void ExpectBoxOnScreen(const Ref<Game::SceneNode>& node, OmbraEngine::Rect box, const std::string& what)
    {
        ExpectOnScreen(node->LocalToScreen(OmbraEngine::Vector2(box.x, box.y)), what);
        ExpectOnScreen(node->LocalToScreen(OmbraEngine::Vector2(box.x + box.width, box.y + box.height)), what);
    }

    // The framed end station stands at the screen's centre (less the
    // framing offset) with the map turned by the card's tilt, so the card's
    // title, its lines and the buttons under it lie on the screen.
    static void ExpectCardOnScreen(const Ref<GameOverPanel>& panel)
    {
        Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
        const OmbraEngine::Vector2 station = panel->get_Front()->LocalToScreen(OmbraEngine::Vector2(0.0f, 0.0f));
        EXPECT_NEAR(station.x, screen->pixelWidth * 0.5f, 1.0f) << "the end station";
        ExpectOnScreen(station, "the end station");
        Ref<Game::SceneContainer> card = panel->get_ResultCard()->GetContent();
        for (std::int32_t i = 0; i < card->get_ChildCount(); ++i)
            if (Ref<Game::TextLabel> line = quarn::As<Game::TextLabel>(card->GetChildAt(i)))
                ExpectBoxOnScreen(line, line->GetTextRect(), line->get_Text()->ToUtf8());
        Ref<Game::SceneContainer> buttons = panel->get_MainPanel()->GetContent();
        for (std::int32_t i = 0; i < buttons->get_ChildCount(); ++i)
            if (Ref<Game::TextButton> button = quarn::As<Game::TextButton>(buttons->GetChildAt(i)))
                ExpectBoxOnScreen(button, button->Bounds, button->CaptionLabel->get_Text()->ToUtf8());
    }

    static Ref<GameOverPanel> PanelOf(const Ref<GameController>& game)
    {
        return quarn::Cast<GameOverPanel>((*game->GetPanels())[GameController::kGameOverPanel]);
    }

    static Ref<Game::ModeRecord> RecordOf(const Ref<quarn::String>& mapId, std::int32_t mode)
    {
        Ref<Game::PlayerProfile> profile = Game::ProfileStore::GetInstance()->GetProfile();
        return profile->GetOrCreateMapProgress(mapId)->GetRecord(mode);
    }

    // The game ended at an overflowing station and its panel shown in full.
    Ref<GameOverPanel> EndTheGame(const Ref<GameController>& game, Ref<Station>& station)
    {
        station = OverflowAStation(game);
        if (!station)
            return nullptr;
        // The end waits for the next game hour, the panel for a music step.
        if (!RunUntil([&] { return game->GetActivePanel() == GameController::kGameOverPanel; }, 240))
            return nullptr;
        Ref<GameOverPanel> panel = PanelOf(game);
        RunUntil([&] { return panel->GetReveal() >= 1.0f; }, 60 * 4);
        return panel;
    }
};

TEST_F(GameEndInPlayer, AnOverflowEndsTheGameAndLeaveGoesToTheMainMenuWithTheResultOnce)
{
    ErrorLines errors;
    Ref<AppMain> app;
    Ref<GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    game->GetScoreCounter()->count = 17;
    Ref<Station> station;
    Ref<GameOverPanel> panel = EndTheGame(game, station);
    ASSERT_TRUE(panel) << "no game over within the frames";

    EXPECT_EQ(game->GetGameOverStation().Get(), station.Get());
    EXPECT_TRUE(game->IsGameEnded());
    EXPECT_EQ(panel->endStation.Get(), station.Get());
    EXPECT_TRUE(panel->get_IsShown());
    EXPECT_TRUE(panel->get_Front()->get_IsVisible());
    EXPECT_TRUE(panel->pingDone);
    EXPECT_FLOAT_EQ(panel->GetReveal(), 1.0f);
    EXPECT_FLOAT_EQ(game->GetWorld()->GetZoom(), GameOverPanel::kFramingZoom);
    ASSERT_TRUE(panel->get_ResultCard());
    ASSERT_EQ(panel->rowItems->Count(), 2);
    const std::string result = (*panel->rowItems)[1]->get_Text()->ToUtf8();
    EXPECT_EQ(result.substr(0, result.find(' ')), "17") << result;

    ExpectCardOnScreen(panel);

    // The clock of an ended game stands.
    const float stood = game->GetWorld()->GetClock()->GetTime();
    Rest(10);
    EXPECT_EQ(game->GetWorld()->GetClock()->GetTime(), stood);

    // The result is in the profile already, once.
    const Ref<quarn::String> mapId = game->GetWorld()->GetMap()->GetId();
    EXPECT_EQ(RecordOf(mapId, 0)->TotalScore, 17);

    panel->LeaveToMenu(nullptr, nullptr);
    EXPECT_TRUE(quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject()));
    EXPECT_EQ(RecordOf(mapId, 0)->TotalScore, 17) << "leaving submits nothing more";
    // The menu flies out of the left game, then lets it go.
    EXPECT_TRUE(RunUntil([&] { return !game->GetWorld(); }, 60 * 6)) << "the left game was torn down";
    EXPECT_TRUE(quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject()));
    EXPECT_EQ(RecordOf(mapId, 0)->TotalScore, 17);
    std::erase_if(errors.lines,
                  [](const std::string& line) { return line.starts_with("Failed to update dynamic font"); });
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
}

// The menu a game was left for stands as a menu opened at launch and shown
// on its map selection: the game's framing (its zoom and tilt, held on the
// stage while the game was on screen) stays behind, the camera frames the
// map selection page itself, not a place beside it where the other pages
// lie, and every page stands where a fresh menu puts it.
TEST_F(GameEndInPlayer, AfterLeaveTheMenuFramesTheMapSelectionAsAFreshMenuDoes)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<Station> station;
    Ref<GameOverPanel> panel = EndTheGame(game, station);
    ASSERT_TRUE(panel) << "no game over within the frames";
    ASSERT_NE(panel->cardTilt, 0.0f) << "the framing turned the map";
    panel->LeaveToMenu(nullptr, nullptr);
    Ref<Game::MainMenuScreen> screen = quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(RunUntil([&] { return !game->GetWorld(); }, 60 * 6)) << "the flight out of the game landed";
    Rest(30);

    Ref<Game::MainMenu> menu = screen->GetMenu();
    ASSERT_EQ(menu->GetCurrentPageIndex(), Game::MainMenu::kMapPage);
    Ref<Game::Stage> stage = app->GetStageLayers()->GetMainStack();
    EXPECT_FLOAT_EQ(stage->get_ScaleX(), 1.0f) << "the game's zoom left the stage";
    EXPECT_FLOAT_EQ(stage->get_Rotation(), 0.0f) << "the game's turn left the stage";

    auto fresh = quarn::New<Game::MainMenu>();
    fresh->Open(nullptr);
    fresh->ShowPage(Game::MainMenu::kMapPage, false, true);
    fresh->Update(1.0f / 60.0f);

    struct Camera
    {
        OmbraEngine::Vector2 offset;
        float rotation;
        float zoom;
    };
    auto cameraOf = [](const Ref<Game::MainMenu>& of) {
        Ref<Game::MapPreview> preview = of->GetPreview();
        return Camera{preview->GetOffset(), preview->GetRotation(), preview->GetZoom()};
    };
    const Camera left = cameraOf(menu);
    const Camera launched = cameraOf(fresh);
    Ref<Game::MenuPage> page = menu->GetPage(Game::MainMenu::kMapPage);
    for (const auto& [camera, what] : {std::pair(left, "after the game"), std::pair(launched, "a fresh menu")})
    {
        SCOPED_TRACE(what);
        EXPECT_NEAR(camera.offset.x, page->GetPosition().x, 0.5f) << "the camera on the page";
        EXPECT_NEAR(camera.offset.y, page->GetPosition().y, 0.5f) << "the camera on the page";
        EXPECT_FLOAT_EQ(camera.rotation, -page->GetRotation());
        EXPECT_FLOAT_EQ(camera.zoom, 1.0f / page->GetScaleX());
    }
    for (std::int32_t slot = 0; slot < Game::MainMenu::kPageCount; ++slot)
    {
        Ref<Game::MenuPage> shown = menu->GetPage(slot);
        Ref<Game::MenuPage> expected = fresh->GetPage(slot);
        ASSERT_EQ(static_cast<bool>(shown), static_cast<bool>(expected)) << "slot " << slot;
        if (!shown)
            continue;
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_NEAR(shown->GetPosition().x, expected->GetPosition().x, 0.01f);
        EXPECT_NEAR(shown->GetPosition().y, expected->GetPosition().y, 0.01f);
        EXPECT_FLOAT_EQ(shown->GetRotation(), expected->GetRotation());
        EXPECT_FLOAT_EQ(shown->GetScaleX(), expected->GetScaleX());
    }
    fresh->Close();
}

// The card fits the screen at the common window sizes: at each the game
// ends for real (the real fonts) and the framed card lies on the screen.
class GameEndOnScreenSizes : public GameEndInPlayer, public ::testing::WithParamInterface<std::pair<int, int>>
{
};

TEST_P(GameEndOnScreenSizes, TheFramedCardLiesOnTheScreen)
{
    SetScreen(GetParam().first, GetParam().second);
    Ref<AppMain> app;
    Ref<GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<Station> station;
    Ref<GameOverPanel> panel = EndTheGame(game, station);
    ASSERT_TRUE(panel) << "no game over within the frames";
    ASSERT_FLOAT_EQ(panel->GetReveal(), 1.0f);
    ASSERT_NE(panel->cardTilt, 0.0f) << "the map is turned";
    ExpectCardOnScreen(panel);
}

INSTANTIATE_TEST_SUITE_P(Windows, GameEndOnScreenSizes,
                         ::testing::Values(std::pair(640, 480), std::pair(1024, 768), std::pair(1400, 700)));

// The side panel's button in the screen's lower-right corner opens the
// network's history over the ended game; the history's corner button (its
// Escape) comes back to the game-over panel, which shows itself again.
TEST_F(GameEndInPlayer, TheSidePanelOpensTheHistoryWhoseCornerComesBackToTheEndedGame)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<Station> station;
    Ref<GameOverPanel> panel = EndTheGame(game, station);
    ASSERT_TRUE(panel) << "no game over within the frames";
    Ref<Game::ScrollPanel> side = panel->get_SidePanel();
    ASSERT_TRUE(side);
    const float scale = app->GetUiScale();
    const float m = Game::TwinLayerPanel::CornerMargin;
    Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
    EXPECT_FLOAT_EQ(side->get_X(), (screen->halfWidth - m) / scale);
    EXPECT_FLOAT_EQ(side->get_Y(), -(screen->halfHeight - m) / scale);
    EXPECT_FLOAT_EQ(panel->headerHeight, side->get_Bounds().height * scale + 2.0f * m);
    ASSERT_EQ(side->Group->Members->Count(), 1);

    (*side->Group->Members)[0]->Activate();
    EXPECT_EQ(game->GetActivePanel(), GameController::kHistoryPanel);
    Ref<Game::HistoryPanel> history =
        quarn::Cast<Game::HistoryPanel>((*game->GetPanels())[GameController::kHistoryPanel]);
    EXPECT_TRUE(history->get_IsShown());
    EXPECT_EQ(history->returnSlot, GameController::kGameOverPanel);
    EXPECT_GE(history->history->GetCount(), 1) << "the game's end took a snapshot";
    Rest(60 * 3);
    EXPECT_FALSE(panel->get_IsShown()) << "the card revealed out under the history";

    ASSERT_TRUE(history->Corner);
    (*history->Corner->Group->Members)[0]->Activate();
    EXPECT_EQ(game->GetActivePanel(), GameController::kGameOverPanel);
    EXPECT_FALSE(history->get_IsShown());
    EXPECT_TRUE(panel->get_IsShown());
    EXPECT_TRUE(RunUntil([&] { return panel->GetReveal() >= 1.0f; }, 60 * 4)) << "the card comes back";
    EXPECT_TRUE(game->IsGameEnded());
}

TEST_F(GameEndInPlayer, ContinuePlaysTheEndedGameOnInModeOne)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<Station> station;
    Ref<GameOverPanel> panel = EndTheGame(game, station);
    ASSERT_TRUE(panel) << "no game over within the frames";
    panel->Continue(nullptr, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game->GetActivePanel() == -1; }, 60 * 4));
    EXPECT_EQ(game->GetGameMode(), GameController::kModeRate);
    EXPECT_FALSE(game->IsGameEnded());
    EXPECT_FALSE(game->GetGameOverStation());
    EXPECT_FALSE(panel->get_IsShown());
    EXPECT_TRUE(quarn::As<GameScreen>(app->GetCurrentScreenObject()));
    // The clock runs again, and the overflowing station ends nothing in
    // mode 1.
    const float before = game->GetWorld()->GetClock()->GetTime();
    Rest(120);
    EXPECT_GT(game->GetWorld()->GetClock()->GetTime(), before);
    EXPECT_EQ(game->GetActivePanel(), -1);
    EXPECT_FALSE(game->IsGameEnded());
}

}  // namespace
}  // namespace GameTests::game_screen_player

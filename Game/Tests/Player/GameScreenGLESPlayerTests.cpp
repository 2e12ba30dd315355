// A map opened from the command line, drawn on OpenGL ES (llvmpipe): the
// Vessmouth game of a fixed seed in the evening of its first day, as a
// player sees it: the river and the map's paper grain, the map's preset
// stations and the one the spawner added by then, and the HUD over the map
// (the corner button at the top left, the clock with its day name at the
// top right).
//
// The pictures are three pieces of the screen, Player/Data/GameScreen-
// vessmouth-<piece>.png (the corner button, the clock, two stations over the
// river), compared within one level per channel. The same game paused from
// its HUD shows the pause overlay over the dimmed screen: two pieces of its
// sheet, Player/Data/GameScreen-paused-<piece>.png (the title, the two lines
// under it). To draw it anew (after a deliberate change of what a game
// shows), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='GameScreenOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <initializer_list>
#include <string>

#include "Game/App/Control/KindTally.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/Hud/KindButton.h"
#include "Game/Hud/PanelGroup.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/GameScreenPlayer.h"

namespace GameTests::game_screen_player
{
namespace
{

class GameScreenOnGLES : public GLESPlayerTest<GameScreenInPlayer>
{
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    // The game time of the picture: hour 21 of day 0.
    static constexpr float kPictureTime = 17.5f;

    // A box of the screen, top-down.
    struct Piece
    {
        const char* name;
        int x, y, width, height;
    };

    GameScreenOnGLES() : GLESPlayerTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        SetScreen(kWidth, kHeight);
    }

    // The Vessmouth game of the fixed seed, played at ten frames a second
    // until the evening of the first day (by game time: how many engine
    // frames the game waits for at its start depends on the players the
    // process ran before); null when no game screen came up.
    Ref<Game::GameController> PlayToPictureTime()
    {
        Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=1234"});
        Ref<Game::GameScreen> screen = quarn::As<Game::GameScreen>(app->GetCurrentScreenObject());
        if (!screen)
            return nullptr;
        Ref<Game::GameController> game = screen->GetController();
        Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
        for (int frame = 0; frame < 400 && clock->GetTime() < kPictureTime; ++frame)
            RunFrames(1);
        return game;
    }

    // The frames' game time follows the music's steps, which the players
    // before this one moved: the clock is held at the picture's time for
    // the last frame, so its hand stands the same in every run.
    void DrawAtPictureTime(const Ref<Game::GameController>& game)
    {
        game->GetWorld()->GetClock()->SetTime(kPictureTime);
        RunFrames(1);
    }

    void ExpectPieces(std::initializer_list<Piece> pieces, const std::string& prefix)
    {
        Image image;
        ReadBack(image);
        for (const Piece& piece : pieces)
            png_file_test_support::ExpectMatchesGoldenPNG(
                image.GetSubImage(piece.x, kHeight - piece.y - piece.height, piece.width, piece.height),
                "Player/Data/" + prefix + piece.name + ".png");
    }
};

TEST_F(GameScreenOnGLES, ADirectlyOpenedMapShowsItsStationsAndTheHud)
{
    ErrorLines errors;
    Ref<Game::GameController> game = PlayToPictureTime();
    ASSERT_TRUE(game);
    // The clock is in, its show tween over.
    ASSERT_GE(game->GetWorld()->GetClock()->GetTime(), kPictureTime);
    ASSERT_TRUE(game->GetHud()->get_Clock()->get_IsVisible());
    EXPECT_GE(game->GetWorld()->CountVisibleStations(), 3);
    // Paused by the application: the clock's face untinted. Who waits where
    // by then follows the same steps: the pictured map shows its stations
    // without their passengers.
    game->SetPaused(true);
    for (const Ref<Game::Station>& station : *game->GetWorld()->stations)
        station->SetSpawningDisabled(true);
    DrawAtPictureTime(game);
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();

    // The corner button, the clock, two stations of the north bank over the
    // river, and the HUD's two side panels, revealed by its intro: the kinds
    // in stock on the left (the map's locomotives and tunnels), the line
    // colours on the right.
    ExpectPieces({{"corner", 0, 0, 96, 80},
                  {"clock", 864, 0, 160, 80},
                  {"map", 480, 112, 288, 224},
                  {"kinds", 0, 336, 96, 160},
                  {"lines", 944, 336, 80, 416}},
                 "GameScreen-vessmouth-");

    // The stock's changes reach the HUD's button of their kind: a
    // locomotive taken out of stock and given back shows its count.
    Ref<Game::KindTally> tally = game->GetKindTally();
    Ref<Game::KindButton> locomotives = game->GetHud()->get_Panels()->FindKindButton(2);
    ASSERT_TRUE(locomotives);
    const std::int32_t stock = tally->GetAvailable(2);
    ASSERT_GE(stock, 1);
    EXPECT_EQ(locomotives->get_Count(), stock);
    ASSERT_TRUE(tally->TryTake(2));
    EXPECT_EQ(locomotives->get_Count(), stock - 1);
    tally->Return(2);
    EXPECT_EQ(locomotives->get_Count(), stock);
    tally->Increment(2, false);
    EXPECT_EQ(locomotives->get_Count(), stock + 1);
}

TEST_F(GameScreenOnGLES, APauseFromTheHudShowsThePauseOverlayOverTheDimmedGame)
{
    ErrorLines errors;
    Ref<Game::GameController> game = PlayToPictureTime();
    ASSERT_TRUE(game);
    ASSERT_GE(game->GetWorld()->GetClock()->GetTime(), kPictureTime);
    // The clock's pause button, as Space presses it: the game pauses, the
    // overlay comes up over the dimmed screen, the clock's face tints.
    game->GetHud()->OnSpeedSelected(Game::ClockWidget::kPause);
    ASSERT_TRUE(game->IsOverlayAShown());
    // The dimmed map under it without its passengers (who waits where
    // follows the frames the game waited for).
    for (const Ref<Game::Station>& station : *game->GetWorld()->stations)
        station->SetSpawningDisabled(true);
    RunFrames(10);
    DrawAtPictureTime(game);
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();

    // The overlay's title and the two lines under it.
    ExpectPieces({{"title", 304, 168, 432, 88}, {"notice", 256, 320, 624, 72}}, "GameScreen-paused-");
}

}  // namespace
}  // namespace GameTests::game_screen_player

// A map opened from the command line, drawn on OpenGL ES (llvmpipe): the
// Vessmouth game of a fixed seed in the evening of its first day, as a
// player sees it: the river and the map's paper grain, the map's preset
// stations and the one the spawner added by then, and the HUD over the map
// (the corner button at the top left, the clock with its day name at the
// top right).
//
// The pictures are three pieces of the screen, Player/Data/GameScreen-
// vessmouth-<piece>.png (the corner button, the clock, two stations over the
// river), compared within one level per channel. To draw it anew (after a deliberate change of what a game
// shows), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='GameScreenOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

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

    GameScreenOnGLES() : GLESPlayerTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        SetScreen(kWidth, kHeight);
    }
};

TEST_F(GameScreenOnGLES, ADirectlyOpenedMapShowsItsStationsAndTheHud)
{
    ErrorLines errors;
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=1234"});
    Ref<Game::GameScreen> screen = quarn::As<Game::GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<Game::GameController> game = screen->GetController();
    // Ten frames a second, until the evening of the first day (by game time:
    // how many engine frames the game waits for at its start depends on the
    // players the process ran before): the clock is in, its show tween over.
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    for (int frame = 0; frame < 400 && clock->GetTime() < kPictureTime; ++frame)
        RunFrames(1);
    ASSERT_GE(clock->GetTime(), kPictureTime);
    ASSERT_TRUE(game->GetHud()->get_Clock()->get_IsVisible());
    EXPECT_GE(game->GetWorld()->CountVisibleStations(), 3);
    // The frames' game time follows the music's steps, which the players
    // before this one moved: the clock is held at the picture's time for the
    // last frame, the game paused by the application (the clock's face
    // untinted), so its hand stands the same in every run.
    game->SetPaused(true);
    clock->SetTime(kPictureTime);
    // Who waits where by then follows the same steps: the pictured map
    // shows its stations without their passengers.
    for (const Ref<Game::Station>& station : *game->GetWorld()->stations)
        station->SetSpawningDisabled(true);
    RunFrames(1);
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();

    // Five pieces of the screen (top-down boxes): the corner button, the
    // clock, two stations of the north bank over the river, and the HUD's
    // two side panels, revealed by its intro: the kinds in stock on the
    // left (the map's locomotives and tunnels), the line colours on the
    // right.
    const struct
    {
        const char* name;
        int x, y, width, height;
    } pieces[] = {
        {"corner", 0, 0, 96, 80},   {"clock", 864, 0, 160, 80},   {"map", 480, 112, 288, 224},
        {"kinds", 0, 336, 96, 160}, {"lines", 944, 336, 80, 416},
    };
    Image image;
    ReadBack(image);
    for (const auto& piece : pieces)
        png_file_test_support::ExpectMatchesGoldenPNG(
            image.GetSubImage(piece.x, kHeight - piece.y - piece.height, piece.width, piece.height),
            std::string("Player/Data/GameScreen-vessmouth-") + piece.name + ".png");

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

}  // namespace
}  // namespace GameTests::game_screen_player

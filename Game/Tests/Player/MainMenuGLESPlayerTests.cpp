// The main menu's intro page over the live preview of the menu map, drawn by
// the running player on OpenGL ES (llvmpipe) and read back after two
// seconds of the menu: the title and the play button a new player is
// offered, at rest.
//
// The picture is Data/MainMenuIntro.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what it shows), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='MainMenuOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Menu/IntroPage.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/Tests/Support/AppStartPlayer.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::main_menu_gles
{
namespace
{

using Game::AppMain;
using quarn::Ref;

// A 512 x 384 screen.
class MainMenuOnGLES : public GLESPlayerTest<AppStartPlayerTest>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    MainMenuOnGLES() : GLESPlayerTest(kWidth, kHeight) {}
};

TEST_F(MainMenuOnGLES, TheIntroPageOverThePreview)
{
    SetScreen(kWidth, kHeight);
    Ref<AppMain> app = StartApp({"ombra"});
    Ref<Game::MainMenuScreen> screen = quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<Game::IntroPage> intro = quarn::As<Game::IntroPage>(screen->GetMenu()->GetCurrentPage());
    ASSERT_TRUE(intro);
    ASSERT_TRUE(intro->TitleImage) << "the title is in the game's atlas";
    RunFrames(120);
    ASSERT_TRUE(intro->GetPlayButton());
    // The button at rest: its pulses follow the sound director's clock,
    // which runs on from the process's earlier tests.
    Game::TweenManager::KillTweensOf(intro->ButtonPanel);
    intro->ButtonPanel->set_Scale(1.0f);
    intro->PulseTime = 1e9f;
    RunFrames(2);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/MainMenuIntro.png");
}

}  // namespace
}  // namespace GameTests::main_menu_gles

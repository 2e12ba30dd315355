// The main menu's intro page over the live preview of the menu map, drawn by
// the running player on OpenGL ES (llvmpipe) and read back after two
// seconds of the menu: the title, the play button a new player is offered,
// the demo network with its trains.
//
// The picture is Data/MainMenuIntro.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what it shows), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='MainMenuOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Menu/IntroPage.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/PlatformSystem.h"

namespace GameTests::main_menu_gles
{
namespace
{

using Game::AppMain;
using quarn::Ref;

class MenuInPlayer : public ScenePlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }

protected:
    void SetUp() override
    {
        m_PreviousLine = quarn::ScriptingRuntimeGetCommandLine();
        m_PreviousRoot = GetApplicationFoldersRoot();
        m_Root = std::filesystem::temp_directory_path() / ("ombra-mainmenu-gles-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        SetApplicationFoldersRoot(m_Root.string());
        Game::ProfileStore::ResetInstance();
        ScenePlayerTest::SetUp();
    }
    void TearDown() override
    {
        ScenePlayerTest::TearDown();
        Game::g_AppStartUpTrace = nullptr;
        std::vector<const char*> arguments;
        for (const std::string& argument : m_PreviousLine)
            arguments.push_back(argument.c_str());
        quarn::ScriptingRuntimeSetCommandLine(static_cast<int>(arguments.size()), arguments.data());
        SetApplicationFoldersRoot(m_PreviousRoot);
        std::filesystem::remove_all(m_Root);
    }

    std::vector<std::string> m_PreviousLine;
    std::filesystem::path m_Root;
    std::string m_PreviousRoot;
};

// A 512 x 384 screen.
class MainMenuOnGLES : public GLESPlayerTest<MenuInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    MainMenuOnGLES() : GLESPlayerTest(kWidth, kHeight) {}
};

TEST_F(MainMenuOnGLES, TheIntroPageOverThePreview)
{
    const char* line[] = {"ombra"};
    quarn::ScriptingRuntimeSetCommandLine(1, line);
    Game::g_AppStartUpTrace = widget_kit_player::EngineFontsBeforeFirstScreen;
    SetScreen(kWidth, kHeight);
    Wake();
    Ref<AppMain> app = s_Holder->AddComponent<AppMain>();
    RunFrames(1);
    Ref<Game::MainMenuScreen> screen = quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<Game::IntroPage> intro = quarn::As<Game::IntroPage>(screen->GetMenu()->GetCurrentPage());
    ASSERT_TRUE(intro);
    ASSERT_TRUE(intro->TitleImage) << "the title is in the game's atlas";
    RunFrames(120);
    ASSERT_TRUE(intro->GetPlayButton());
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/MainMenuIntro.png");
}

}  // namespace
}  // namespace GameTests::main_menu_gles

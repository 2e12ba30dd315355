// The main menu in the running player: the start-up without a development
// option opens it over the live preview of the menu map; from its pages the
// player reaches the map selection and plays a chosen map, which opens the
// game screen with a running game on that map.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Menu/IntroPage.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/Hud/MapSelectPage.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Screens/MainMenuRootPage.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/PlatformSystem.h"

namespace GameTests::main_menu_player
{
namespace
{

using Game::AppMain;
using Game::MainMenu;
using Game::MainMenuScreen;
using quarn::Ref;

class MainMenuInPlayer : public ScenePlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        m_PreviousLine = quarn::ScriptingRuntimeGetCommandLine();
        m_PreviousRoot = GetApplicationFoldersRoot();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = std::filesystem::temp_directory_path() /
                 ("ombra-mainmenu-" + std::to_string(::getpid()) + "-" + test->name());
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
        SetCommandLine(m_PreviousLine);
        SetApplicationFoldersRoot(m_PreviousRoot);
        std::filesystem::remove_all(m_Root);
    }

    static void SetCommandLine(const std::vector<std::string>& line)
    {
        std::vector<const char*> arguments;
        for (const std::string& argument : line)
            arguments.push_back(argument.c_str());
        quarn::ScriptingRuntimeSetCommandLine(static_cast<int>(arguments.size()), arguments.data());
    }

    // The application started with no option, after its first frame.
    Ref<AppMain> StartApp()
    {
        SetCommandLine({"ombra"});
        Game::g_AppStartUpTrace = widget_kit_player::EngineFontsBeforeFirstScreen;
        Wake();
        Ref<AppMain> app = s_Holder->AddComponent<AppMain>();
        RunFrames(1);
        return app;
    }

    std::vector<std::string> m_PreviousLine;
    std::filesystem::path m_Root;
    std::string m_PreviousRoot;
};

TEST_F(MainMenuInPlayer, WithoutAnOptionTheMenuOpensAndPlayOpensTheChosenMap)
{
    Ref<AppMain> app = StartApp();
    Ref<MainMenuScreen> screen = quarn::As<MainMenuScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<MainMenu> menu = screen->GetMenu();
    ASSERT_TRUE(menu);
    // The menu over the live map: its preview's root on the main stack, the
    // world on the menu map, the intro page current.
    Ref<Game::MapPreview> preview = menu->GetPreview();
    EXPECT_EQ(preview->GetRoot()->get_Container(), app->GetStageLayers()->GetMainStack());
    EXPECT_EQ(preview->GetWorld()->GetMap()->GetId()->ToUtf8(), "menu");
    EXPECT_EQ(menu->GetCurrentPageIndex(), MainMenu::kIntroPage);
    EXPECT_TRUE(quarn::As<Game::IntroPage>(menu->GetCurrentPage()));
    ASSERT_TRUE(quarn::As<Game::MainMenuRootPage>(menu->GetPage(MainMenu::kRootPage)));
    Ref<Game::MapSelectPage> select = quarn::As<Game::MapSelectPage>(menu->GetPage(MainMenu::kMapPage));
    ASSERT_TRUE(select);
    for (std::int32_t slot : {1, 3, 4, 5, 6, 7, 8})
        EXPECT_FALSE(menu->GetPage(slot)) << "slot " << slot;
    // The demo network runs on the preview.
    EXPECT_GE(preview->GetWorld()->GetLineCount(), 6);
    for (std::int32_t key : {0, 1, 2, 3})
        EXPECT_TRUE(preview->GetDemoLine(key)) << "line " << key;

    // The root page's Play leads to the map selection, which lists the
    // catalogue's visible maps.
    menu->ShowPage(MainMenu::kRootPage, false, true);
    Ref<Game::MainMenuRootPage> root = quarn::As<Game::MainMenuRootPage>(menu->GetCurrentPage());
    (*root->get_Buttons())[0]->Activate();
    EXPECT_EQ(menu->GetCurrentPageIndex(), MainMenu::kMapPage);
    for (std::int32_t i = 0; i < 400 && menu->GetPreview()->GetFlight(); ++i)
        RunFrames(1);
    RunFrames(2);
    ASSERT_EQ(select->get_MapButtons()->Count(), Game::MapPreview::CountVisibleMaps());
    ASSERT_GE(select->get_MapButtons()->Count(), 3);

    Ref<Game::MapCard> card = (*select->get_MapButtons())[0];
    select->GoToButton(card, false);
    const std::string chosen = card->get_Map()->GetId()->ToUtf8();
    select->PlayButton->Activate();
    Ref<Game::GameScreen> game;
    for (std::int32_t i = 0; i < 600 && !game; ++i)
    {
        RunFrames(1);
        game = quarn::As<Game::GameScreen>(app->GetCurrentScreenObject());
    }
    ASSERT_TRUE(game) << "the game screen opens";
    EXPECT_EQ(game->GetController()->GetWorld()->GetMap()->GetId()->ToUtf8(), chosen);
    EXPECT_FALSE(screen->GetMenu()) << "the menu closed";
    const float before = game->GetController()->playTime;
    RunFrames(30);
    EXPECT_GT(game->GetController()->playTime, before) << "the game runs";
}

}  // namespace
}  // namespace GameTests::main_menu_player

// The main menu's score-board page in the running player, over the shipped
// maps (their boards named in their assets) and the offline platform: the
// page the menu's hook builds for its slot, the page opened from the map
// selection beside it with the board of the profile's mode loading and then
// listed, the mode rows, a switch to the expert board through its row, the
// same page in Arabic with its header mirrored, and what the page leaves
// when it is disposed.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MainMenuHooks.h"
#include "Game/App/Screens/LeaderboardMenuPage.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/OfflinePlatform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::leaderboard_menu_page_tests
{
namespace
{

using Game::Leaderboard;
using Game::LeaderboardMenuPage;
using Game::LeaderboardState;
using Game::MainMenu;
using Game::MapCatalog;
using Game::MapDefinition;
using Game::MenuPage;
using Game::ProfileStore;

// The texts of a panel's labels, top to bottom.
std::vector<std::string> Labels(const Ref<Game::ScrollPanel>& panel)
{
    std::vector<std::string> texts;
    for (Ref<Game::SceneNode> node = panel->Content->bottomChild; node; node = node->above)
        if (auto label = quarn::As<Game::TextLabel>(node))
            texts.push_back(Utf8(label->get_Text()));
    return texts;
}

bool Lists(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& shown : texts)
        if (shown == text)
            return true;
    return false;
}

class LeaderboardPageInPlayer : public WidgetKitPlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        m_Platform = New<Game::OfflinePlatform>();
        m_Platform->Init();
        // Every test starts from boards nobody has loaded yet.
        for (std::int32_t i = 0; i < MapCatalog::GetInstance()->GetMapCount(); ++i)
            for (std::int32_t mode = 0; mode < 3; ++mode)
                if (Ref<Game::MapLeaderboard> board = MapCatalog::GetInstance()->GetMap(i)->GetLeaderboard(mode))
                {
                    if (Ref<Leaderboard> model = quarn::As<Leaderboard>(board->GetModel()))
                        model->Detach();
                    board->SetModel(nullptr);
                }
        ProfileStore::GetInstance()->SetMode(0);
        m_Menu = New<MainMenu>(nullptr, ThemeFor(false));
        m_MapPage = New<MenuPage>(m_Menu);
        m_MapPage->SetPosition(1000.0f, -200.0f);
        m_MapPage->SetRotation(10.0f);
        m_MapPage->SetScale(1.5f);
        m_Menu->SetPage(MainMenu::kMapPage, m_MapPage);
    }
    void TearDown() override
    {
        if (m_Page)
            m_Page->Dispose();
        m_Page = nullptr;
        m_MapPage = nullptr;
        m_Menu = nullptr;
        m_Platform = nullptr;
        ProfileStore::GetInstance()->SetMode(0);
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        WidgetKitPlayerTest::TearDown();
    }

    // The page in its slot, shown from the map selection for the map.
    Ref<LeaderboardMenuPage> OpenFor(const char* mapId)
    {
        m_Page = New<LeaderboardMenuPage>(m_Menu);
        m_Page->Stack = Stage();
        m_Menu->SetPage(MainMenu::kScoresPage, m_Page);
        Ref<MapDefinition> map = MapCatalog::GetInstance()->FindById(quarn::Str(mapId));
        EXPECT_TRUE(map) << mapId;
        m_Menu->ShowScores(map);
        return m_Page;
    }
    // The offline service's replies arrive.
    void Replies() { m_Platform->Update(); }

    quarn::Handle<Game::OfflinePlatform> m_Platform;
    quarn::Handle<MainMenu> m_Menu;
    quarn::Handle<MenuPage> m_MapPage;
    quarn::Handle<LeaderboardMenuPage> m_Page;
};

TEST_F(LeaderboardPageInPlayer, TheMenusHookBuildsThePageOfItsSlot)
{
    ASSERT_TRUE(Game::g_MainMenuHooks.NewPage);
    Ref<MenuPage> page = Game::g_MainMenuHooks.NewPage(MainMenu::kScoresPage, m_Menu);
    ASSERT_TRUE(quarn::As<LeaderboardMenuPage>(page));
    EXPECT_EQ(page->GetCornerTarget(), MainMenu::kMapPage);
    page->Dispose();
}

TEST_F(LeaderboardPageInPlayer, OpensBesideTheMapPageAndFollowsTheBoardOfTheChosenMode)
{
    Ref<LeaderboardMenuPage> page = OpenFor("vessmouth");
    EXPECT_EQ(m_Menu->GetCurrentPageIndex(), MainMenu::kScoresPage);

    // Beside the map page: the 4:3 screen's offset turned with that page.
    const Vector2 offset = Game::VectorMath::RotateDegrees(50.0f, 460.0f, -10.0f);
    EXPECT_NEAR(page->GetPosition().x, 1000.0f + offset.x, 0.05f);
    EXPECT_NEAR(page->GetPosition().y, -200.0f + offset.y, 0.05f);
    EXPECT_FLOAT_EQ(page->GetRotation(), -35.0f);
    EXPECT_FLOAT_EQ(page->GetScaleX(), 1.5f);

    // The classic board asked of the service: the header turns its spinner,
    // the list waits; endless has no board, expert has one.
    Ref<Leaderboard> classic = page->GetShown();
    ASSERT_TRUE(classic);
    EXPECT_EQ(Utf8(classic->GetId()), "vessmouth");
    EXPECT_EQ(classic->GetState(), LeaderboardState::Loading);
    EXPECT_EQ(page->GetShownMode(), 0);
    EXPECT_TRUE(page->GetHeader()->Spinner);
    for (std::int32_t mode = 0; mode < 3; ++mode)
    {
        EXPECT_EQ(page->GetModeRow(mode)->get_IsSelected(), mode == 0) << mode;
        EXPECT_FALSE(page->GetModeRow(mode)->get_IsEnabled()) << mode << ": no mode switch while the board loads";
    }
    EXPECT_EQ(Utf8(page->GetModeRow(2)->get_CaptionLabel()->get_Text()), "Expert");
    // The whole list stands on the screen (the expert row at its foot too).
    {
        Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
        ASSERT_TRUE(screen);
        const float scale = Game::g_ApplicationHooks.GetUiScale ? Game::g_ApplicationHooks.GetUiScale() : 1.0f;
        const Vector2 at = page->GetModeList()->GetPosition();
        const OmbraEngine::Rect frame = page->GetModeList()->get_Bounds();
        EXPECT_GE((at.y + frame.y) * scale, -screen->halfHeight) << "the list's foot";
        EXPECT_LE((at.y + frame.y + frame.height) * scale, screen->halfHeight) << "its top";
        EXPECT_LE((at.x + frame.x + frame.width) * scale, screen->halfWidth) << "its right edge";
        EXPECT_GE((at.x + frame.x) * scale, -screen->halfWidth) << "its left edge";
    }

    // The service's rows arrive: listed, and the list takes touches.
    page->Update(New<Game::TimeStep>());
    Replies();
    EXPECT_EQ(classic->GetState(), LeaderboardState::Loaded);
    EXPECT_EQ(classic->GetEntryCount(), 10);
    EXPECT_FALSE(page->GetHeader()->Spinner);
    const std::vector<std::string> listed = Labels(page->GetHeader());
    EXPECT_TRUE(Lists(listed, "Rank"));
    EXPECT_TRUE(Lists(listed, "Ada")) << "the first row of the offline service";
    EXPECT_TRUE(Lists(listed, "Jacobs")) << "its tenth";
    const bool enabled[] = {true, false, true};
    for (std::int32_t mode = 0; mode < 3; ++mode)
        EXPECT_EQ(page->GetModeRow(mode)->get_IsEnabled(), enabled[mode]) << mode << ": endless has no board";

    // The expert row: the profile's mode and the expert board.
    page->OnModeSelected(page->GetModeRow(2), nullptr);
    EXPECT_EQ(ProfileStore::GetInstance()->GetMode(), 2);
    Ref<Leaderboard> expert = page->GetShown();
    ASSERT_TRUE(expert);
    EXPECT_EQ(Utf8(expert->GetId()), "vessmouth_expert");
    EXPECT_EQ(expert.Get(), Leaderboard::ForMap(MapCatalog::GetInstance()->FindById(quarn::Str("vessmouth")), 2).Get());
    EXPECT_EQ(expert->GetState(), LeaderboardState::Loading);
    EXPECT_TRUE(page->GetModeRow(2)->get_IsSelected());
    EXPECT_FALSE(page->GetModeRow(0)->get_IsSelected());
    Replies();
    EXPECT_EQ(expert->GetState(), LeaderboardState::Loaded);
    EXPECT_TRUE(Lists(Labels(page->GetHeader()), "Ada"));
    EXPECT_TRUE(page->GetModeRow(0)->get_IsEnabled());

    // The shown mode's row again changes nothing; the classic board no
    // longer moves the page.
    page->OnModeSelected(page->GetModeRow(2), nullptr);
    EXPECT_EQ(page->GetShown().Get(), expert.Get());
    classic->Finish(false);
    EXPECT_TRUE(page->GetModeRow(0)->get_IsEnabled());

    // Reopened from the map page: the profile's mode is shown again.
    m_Menu->ShowPage(MainMenu::kMapPage, false, true);
    m_Menu->ShowScores(MapCatalog::GetInstance()->FindById(quarn::Str("vessmouth")));
    EXPECT_EQ(page->GetShownMode(), 2);
    EXPECT_EQ(page->GetShown().Get(), expert.Get());
    EXPECT_TRUE(page->GetModeRow(2)->get_IsSelected());
}

TEST_F(LeaderboardPageInPlayer, InArabicTheHeaderMirrorsAndTheRowsSpeakArabic)
{
    Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("ar"));
    Ref<LeaderboardMenuPage> page = OpenFor("saltmere");
    Replies();
    ASSERT_EQ(page->GetShown()->GetState(), LeaderboardState::Loaded);
    EXPECT_EQ(Utf8(page->GetModeRow(0)->get_CaptionLabel()->get_Text()), "كلاسيكي");

    // The rank heading stands at the right end, aligned to its right.
    Ref<Game::TextLabel> rankHeading;
    for (Ref<Game::SceneNode> node = page->GetHeader()->Content->bottomChild; node && !rankHeading; node = node->above)
        rankHeading = quarn::As<Game::TextLabel>(node);
    ASSERT_TRUE(rankHeading);
    EXPECT_EQ(Utf8(rankHeading->get_Text()), "الترتيب");
    EXPECT_EQ(rankHeading->get_AnchorX(), 1.0f);
    EXPECT_FLOAT_EQ(rankHeading->get_X(), Game::LeaderboardPanel::kListWidth + Game::LeaderboardPanel::kMargin);
    EXPECT_TRUE(Lists(Labels(page->GetHeader()), "Ada"));
}

TEST_F(LeaderboardPageInPlayer, ADisposedPageLeavesItsBoard)
{
    Ref<LeaderboardMenuPage> page = OpenFor("ambrevale");
    Ref<Leaderboard> board = page->GetShown();
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->Changed);
    page->Dispose();
    EXPECT_FALSE(board->Changed) << "neither the page nor its header hears the board";
    EXPECT_FALSE(page->GetShown());
    m_Page = nullptr;
}

}  // namespace
}  // namespace GameTests::widget_kit_player::leaderboard_menu_page_tests

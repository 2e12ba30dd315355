// The base of the menu panels over the paused map, in the running player
// over a game in progress on a small map (HudPlayer.h), through a small
// panel of its own: how the panel keeps its screen place over the moved and
// zoomed map (or moves with it, or stands at a station), the slide with the
// map's push and the overlay's effect, the scroll limit, the mode buttons'
// frame stamp, and what opening, resuming and quitting do to the game.

#include <string>
#include <vector>

#include "Game/App/Hints/HintController.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/App/Screens/MapMenuPanel.h"
#include "Game/Hud/BackdropEffect.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/HudPlayer.h"
#include "ScriptingApi/Player/Time.h"

namespace GameTests::hud_player::map_menu_panel_tests
{

// The smallest menu over the map: entering opens and activates it.
class MenuOverMap final : public Game::MapMenuPanel
{
public:
    explicit MenuOverMap(Ref<GameController> game) : MapMenuPanel(game) {}
    void Enter(Ref<quarn::Object>) override
    {
        Open(nullptr);
        Activate();
    }
    void Leave(Ref<quarn::Object>) override {}
    void OnProfileChanged() override {}

    QUARN_CLASS("GameTests", MenuOverMap, Game::MapMenuPanel) {}
};

namespace
{

using Game::MapMenuPanel;
using Game::MapView;
using OmbraEngine::Vector2;

class MapMenuPanelTest : public HudPlayerTest
{
protected:
    void SetUp() override
    {
        HudPlayerTest::SetUp();
        m_Panel = quarn::Handle<MenuOverMap>(New<MenuOverMap>(GameInProgress()));
        s_MenuGames = 0;
        m_InstalledHook = Game::GameOverPanel::ShowMainMenuHook;
        Game::GameOverPanel::ShowMainMenuHook = [](Ref<GameController>) { ++s_MenuGames; };
    }
    void TearDown() override
    {
        Game::GameOverPanel::ShowMainMenuHook = m_InstalledHook;
        HudPlayerTest::TearDown();
    }

    Ref<MenuOverMap> Panel() { return m_Panel.Get(); }
    Ref<MapView> View() { return GameInProgress()->GetWorld()->GetView(); }
    static float EffectValue()
    {
        return Game::AppMain::GetInstance()->GetScreenOverlay()->GetImageEffect()->get_TextureAlpha();
    }
    static float Ui() { return Game::AppMain::GetInstance()->GetUiScale(); }

    static inline int s_MenuGames = 0;
    Game::GameOverPanel::ShowMenuHook m_InstalledHook = nullptr;
    quarn::Handle<MenuOverMap> m_Panel;
};

TEST_F(MapMenuPanelTest, ItHangsInTheMapsPanelLayerWithItsScrollerInsideTheContent)
{
    Ref<MenuOverMap> panel = Panel();
    EXPECT_EQ(panel->Stack.Get(), View()->GetPanelLayer().Get());
    EXPECT_FALSE(panel->get_Front()->get_InputLocked());
    ASSERT_TRUE(panel->get_Scroller());
    EXPECT_TRUE(panel->get_Scroller()->Vertical);
    EXPECT_FALSE(panel->get_StayPut());
    EXPECT_EQ(panel->anchorOffset, Vector2(0.0f, 0.0f));
}

// Over a map moved to o and zoomed to z: the panel stands at -o / z, at the
// scale 1 / z (the same screen place), or, told to stay put, keeps the
// place it had in the map; anchored, it stands at its station.
TEST_F(MapMenuPanelTest, ThePanelKeepsItsScreenPlaceUnlessItStaysPutOrStandsAtAStation)
{
    struct Row
    {
        const char* name;
        bool stayPut;
        bool anchored;
        float zoom;
        Vector2 offset;
        Vector2 position;
        float scale;
    };
    const Row rows[] = {
        {"at rest", false, false, 1.0f, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), 1.0f},
        {"moved", false, false, 1.0f, Vector2(40.0f, -20.0f), Vector2(-40.0f, 20.0f), 1.0f},
        {"moved and zoomed", false, false, 2.0f, Vector2(40.0f, -20.0f), Vector2(-20.0f, 10.0f), 0.5f},
        {"staying put", true, false, 2.0f, Vector2(40.0f, -20.0f), Vector2(7.0f, 9.0f), 1.0f},
        {"at a station", false, true, 2.0f, Vector2(40.0f, -20.0f), Vector2(110.0f, 45.0f), 1.0f},
    };
    Ref<Game::Station> station =
        GameInProgress()->GetWorld()->AddStation(1, 0, false, -1, true, Vector2(100.0f, 50.0f));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto panel = New<MenuOverMap>(GameInProgress());
        panel->SetShown(true);
        panel->SetPosition(7.0f, 9.0f);
        panel->set_StayPut(row.stayPut);
        if (row.anchored)
            panel->SetAnchor(station, Vector2(10.0f, -5.0f));
        View()->GetTransformNode()->set_ScaleX(row.zoom);
        View()->GetTransformNode()->set_ScaleY(row.zoom);
        View()->SetPosition(row.offset.x, row.offset.y);
        panel->Update(Step(1.0f / 60.0f));
        EXPECT_NEAR(panel->GetPosition().x, row.position.x, 1e-4f);
        EXPECT_NEAR(panel->GetPosition().y, row.position.y, 1e-4f);
        EXPECT_FLOAT_EQ(panel->GetScaleX(), row.scale);
        panel->SetShown(false);
    }
}

// The slide at progress c: the content at the scroll point, the map pushed
// up by 175 c, the panel's own offset (0, -175 / z) c turned with the map,
// and the overlay's effect 1 - min(2c, 1).
TEST_F(MapMenuPanelTest, TheSlidePushesTheMapAndFadesTheOverlaysEffectByHalfway)
{
    struct Row
    {
        float progress;
        float zoom;
        float rotation;
        Vector2 slideOffset;
        float effect;
    };
    const Row rows[] = {
        {0.0f, 1.0f, 0.0f, Vector2(0.0f, 0.0f), 1.0f},    {0.25f, 1.0f, 0.0f, Vector2(0.0f, -43.75f), 0.5f},
        {0.5f, 2.0f, 0.0f, Vector2(0.0f, -43.75f), 0.0f}, {1.0f, 1.0f, 0.0f, Vector2(0.0f, -175.0f), 0.0f},
        {1.0f, 1.0f, 90.0f, Vector2(175.0f, 0.0f), 0.0f},
    };
    Ref<MenuOverMap> panel = Panel();
    View()->SetPosition(12.0f, 30.0f);
    panel->Activate();
    ASSERT_EQ(panel->savedMapOffset, Vector2(12.0f, 30.0f));
    for (const Row& row : rows)
    {
        SCOPED_TRACE("progress " + std::to_string(row.progress) + ", rotation " + std::to_string(row.rotation));
        View()->GetTransformNode()->set_ScaleX(row.zoom);
        View()->SetRotation(row.rotation);
        panel->Slide(5.0f, -60.0f, row.progress);
        EXPECT_EQ(panel->get_Content()->GetPosition(), Vector2(5.0f, -60.0f));
        EXPECT_NEAR(View()->GetPosition().x, 12.0f, 1e-4f);
        EXPECT_NEAR(View()->GetPosition().y, 30.0f + 175.0f * row.progress, 1e-4f);
        EXPECT_NEAR(panel->slideOffset.x, row.slideOffset.x, 1e-3f);
        EXPECT_NEAR(panel->slideOffset.y, row.slideOffset.y, 1e-3f);
        EXPECT_FLOAT_EQ(EffectValue(), row.effect);
    }
}

TEST_F(MapMenuPanelTest, TheFirstActivationTakesTheMapOffsetAndTheScrollersPagesOnce)
{
    Ref<MenuOverMap> panel = Panel();
    const float h = Game::SceneFramework::ScreenManager->get_HalfHeight();
    View()->SetPosition(3.0f, 4.0f);
    panel->Activate();
    Ref<Game::SnapScroller> scroller = panel->get_Scroller();
    EXPECT_TRUE(panel->activated);
    EXPECT_EQ(panel->savedMapOffset, Vector2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(scroller->Start.y, h / Ui());
    EXPECT_FLOAT_EQ(scroller->End.y, -h / Ui());
    EXPECT_EQ(scroller->get_SnapPointCount(), MapMenuPanel::kScrollPages);

    View()->SetPosition(8.0f, 9.0f);
    scroller->SetBounds(0.0f, 1.0f, 0.0f, 2.0f);
    panel->Activate();
    EXPECT_EQ(panel->savedMapOffset, Vector2(3.0f, 4.0f)) << "kept from the first activation";
    EXPECT_FLOAT_EQ(scroller->End.y, 2.0f) << "the scroller is set once";
}

TEST_F(MapMenuPanelTest, TheSameScrollLimitLeavesTheScrollerAloneANewOneShortensItsRange)
{
    Ref<MenuOverMap> panel = Panel();
    Ref<Game::SnapScroller> scroller = panel->get_Scroller();
    scroller->SetBounds(0.0f, 1.0f, 0.0f, 2.0f);
    panel->set_ScrollLimit(0.0f);
    EXPECT_FLOAT_EQ(scroller->End.y, 2.0f);

    const float height = Game::SceneFramework::ScreenManager->get_Height();
    panel->set_ScrollLimit(100.0f);
    EXPECT_FLOAT_EQ(panel->get_ScrollLimit(), 100.0f);
    EXPECT_FLOAT_EQ(scroller->Start.y, 0.0f);
    EXPECT_FLOAT_EQ(scroller->End.y, (height - 100.0f) / Ui());
    scroller->SetBounds(0.0f, 1.0f, 0.0f, 2.0f);
    panel->set_ScrollLimit(100.0f);
    EXPECT_FLOAT_EQ(scroller->End.y, 2.0f);
}

// Each mode button switches the game's mode; the frame of the press is
// stamped into the scroller first, so that the tap drags nothing.
TEST_F(MapMenuPanelTest, AModeButtonStampsTheFrameIntoTheScrollerAndSwitchesTheMode)
{
    using Handler = void (MapMenuPanel::*)(Ref<Game::Button>, Ref<Game::SceneTouch>);
    const std::pair<Handler, std::int32_t> buttons[] = {
        {&MapMenuPanel::OnMode3Button, 3}, {&MapMenuPanel::OnMode4Button, 4}, {&MapMenuPanel::OnMode5Button, 5}};
    Ref<MenuOverMap> panel = Panel();
    for (const auto& [handler, mode] : buttons)
    {
        SCOPED_TRACE(mode);
        panel->get_Scroller()->set_IgnoreFrame(-1);
        (panel.Get()->*handler)(nullptr, nullptr);
        EXPECT_EQ(panel->get_Scroller()->get_IgnoreFrame(), OmbraEngine::Time::get_frameCount());
        EXPECT_EQ(GameInProgress()->GetActivePanel(), mode);
    }
}

TEST_F(MapMenuPanelTest, OpeningPausesTheGameUnderTheMenuAndResumePlaysOnFromTheMapsRest)
{
    Ref<GameController> game = GameInProgress();
    Ref<MenuOverMap> panel = Panel();
    (*game->GetPanels())[3] = panel;
    View()->SetPosition(20.0f, 10.0f);
    game->SetActiveMode(3);
    EXPECT_TRUE(panel->get_IsShown());
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->IsMenuOpen());
    EXPECT_TRUE(game->GetHintController()->IsOnMap());
    EXPECT_EQ(panel->savedMapOffset, Vector2(20.0f, 10.0f));
    EXPECT_FLOAT_EQ(game->GetZoomValue(), game->GetZoomMin()) << "the view's motion is stopped";

    panel->Slide(0.0f, 0.0f, 1.0f);
    View()->SetRotation(30.0f);
    panel->Resume();
    EXPECT_EQ(game->GetActivePanel(), -1);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(game->IsMenuOpen());
    EXPECT_FALSE(game->GetHintController()->IsOnMap());
    EXPECT_FLOAT_EQ(View()->GetRotation(), 0.0f);
    EXPECT_EQ(View()->GetPosition(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(panel->get_Scroller()->get_IgnoreFrame(), OmbraEngine::Time::get_frameCount());
    EXPECT_FALSE(game->IsGameEnded());
    EXPECT_EQ(s_MenuGames, 0);
}

TEST_F(MapMenuPanelTest, QuittingEndsTheGameAndOpensTheMenuOnce)
{
    Game::ProfileStore::ResetInstance();
    // The profile keeps an ended game's result under its map's id.
    GameInProgress()->GetWorld()->GetMap()->id = quarn::Str("menu-test");
    Ref<MenuOverMap> panel = Panel();
    panel->get_Front()->set_InputLocked(true);
    panel->QuitToMainMenu();
    EXPECT_TRUE(GameInProgress()->IsGameEnded());
    EXPECT_EQ(s_MenuGames, 1);
    EXPECT_FALSE(panel->get_Front()->get_InputLocked());
    Game::ProfileStore::ResetInstance();
}

}  // namespace
}  // namespace GameTests::hud_player::map_menu_panel_tests

QUARN_DEFINE(GameTests::hud_player::map_menu_panel_tests::MenuOverMap);

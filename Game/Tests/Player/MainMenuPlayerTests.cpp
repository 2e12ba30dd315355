// The main menu in the running player: the start-up without a development
// option opens it over the live preview of the menu map; from its pages the
// player reaches the map selection and plays a chosen map, which opens the
// game screen with a running game on that map.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Audio/PatternCueModules.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/IntroPage.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/ChallengePage.h"
#include "Game/App/Screens/CreditsPage.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/App/Screens/LeaderboardMenuPage.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/App/Screens/ModePage.h"
#include "Game/App/Screens/SettingsPage.h"
#include "Game/App/Screens/WeeklyChallengePage.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Hud/MapSelectPage.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/AppStartPlayer.h"
#include "Game/UI/Screens/MainMenuRootPage.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace GameTests::main_menu_player
{

using Game::MainMenu;
using quarn::Ref;

std::vector<std::string> s_Trace;

// A page that writes down every call the menu makes of it, and answers
// 10 + slot for the peer state of another slot.
class RecordingPage final : public Game::MenuPage
{
public:
    RecordingPage(Ref<MainMenu> menu, std::int32_t slot, float x, float y, float rotation, float scale)
        : MenuPage(menu), m_Slot(slot)
    {
        SetPosition(x, y);
        SetRotation(rotation);
        SetScale(scale);
    }
    void Enter(Ref<MenuPage> previous) override { Log("enter " + Name(previous)); }
    void Leave(Ref<MenuPage> next) override { Log("leave " + Name(next)); }
    void Arrive() override { Log("arrive"); }
    void SetPeerState(std::int32_t state) override { Log("peer " + std::to_string(state)); }
    std::int32_t GetPeerState(std::int32_t page) override { return 10 + page; }

    static std::string Name(const Ref<MenuPage>& page)
    {
        Ref<RecordingPage> recording = quarn::As<RecordingPage>(page);
        return recording ? std::to_string(recording->m_Slot) : page ? "other" : "null";
    }

    QUARN_CLASS("GameTests", RecordingPage, Game::MenuPage) {}

private:
    void Log(const std::string& call) { s_Trace.push_back(std::to_string(m_Slot) + " " + call); }
    std::int32_t m_Slot;
};

namespace
{

using Game::AppMain;
using Game::MainMenu;
using Game::MainMenuScreen;
using quarn::Ref;

class MainMenuInPlayer : public AppStartPlayerTest
{
protected:
    void TearDown() override
    {
        if (m_Menu)
            m_Menu->Close();
        m_Menu = nullptr;
        Game::g_MainMenuHooks = m_Hooks;
        AppStartPlayerTest::TearDown();
    }

    // The application started with no option, after its first frame.
    Ref<AppMain> StartApp() { return AppStartPlayerTest::StartApp({"ombra"}); }

    // A menu of recording pages in slots 0, 2, 3 and 9 (the menu map has
    // paths between 0, 2 and 9, none to 3), over its own preview, no page
    // current yet.
    Ref<MainMenu> RecordingMenu()
    {
        auto menu = quarn::New<MainMenu>();
        menu->GetPreview()->BuildDemoNetwork();
        menu->DisposePages();
        const struct
        {
            std::int32_t slot;
            float x, y, rotation, scale;
        } pages[] = {{0, 0, 0, 0, 0.35f}, {2, -520, 300, 45, 0.65f}, {3, 400, 200, -30, 0.5f}, {9, -1067, 0, 0, 0.35f}};
        for (const auto& page : pages)
            menu->SetPage(page.slot,
                          quarn::New<RecordingPage>(menu, page.slot, page.x, page.y, page.rotation, page.scale));
        menu->SetPage(MainMenu::kPageCount - 1, menu->GetPage(9));
        s_Trace.clear();
        m_Menu = menu;
        return menu;
    }
    // Menu frames of `seconds` each until the preview's flight has ended.
    static int FlyToTheEnd(const Ref<MainMenu>& menu, float seconds = 0.05f)
    {
        int frames = 0;
        while (menu->GetPreview()->GetFlight() && frames < 1000)
        {
            menu->Update(seconds);
            ++frames;
        }
        return frames;
    }

    // The test's menu, closed at the end (one per test).
    quarn::Handle<MainMenu> m_Menu;
    Game::MainMenuHooks m_Hooks = Game::g_MainMenuHooks;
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
    EXPECT_TRUE(quarn::As<Game::SettingsPage>(menu->GetPage(MainMenu::kRebuiltPage)));
    EXPECT_TRUE(quarn::As<Game::ChallengePage>(menu->GetPage(MainMenu::kChallengePage)));
    EXPECT_TRUE(quarn::As<Game::CreditsPage>(menu->GetPage(MainMenu::kCreditsPage)));
    EXPECT_TRUE(quarn::As<Game::LeaderboardMenuPage>(menu->GetPage(MainMenu::kScoresPage)));
    EXPECT_EQ(menu->GetMapPage().Get(), menu->GetPage(MainMenu::kScoresPage).Get());
    EXPECT_TRUE(quarn::As<Game::WeeklyChallengePage>(menu->GetPage(MainMenu::kWeeklyPage)));
    EXPECT_TRUE(quarn::As<Game::ModePage>(menu->GetPage(MainMenu::kModePage)));
    for (std::int32_t slot : {8})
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

TEST_F(MainMenuInPlayer, PageChangesFlyAlongThePairsPathsOrPlaceTheCameraAtOnce)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    Ref<Game::MapPreview> preview = menu->GetPreview();
    using Trace = std::vector<std::string>;

    // The first change never flies: Enter with no page, Arrive at once.
    menu->ShowPage(0, true, true);
    EXPECT_FALSE(preview->GetFlight());
    EXPECT_EQ(s_Trace, (Trace{"0 enter null", "0 arrive"}));
    EXPECT_EQ(preview->GetOffset(), OmbraEngine::Vector2(0.0f, 0.0f));
    EXPECT_NEAR(preview->GetZoom(), 1.0f / 0.35f, 1e-4f);

    // The current index again: nothing, not even Arrive.
    s_Trace.clear();
    menu->ShowPage(0, true, true);
    EXPECT_TRUE(s_Trace.empty());

    // A pair with a path flies; the change is finished on arrival, where
    // every other page hears its peer state from the new current page.
    menu->ShowPage(2, true, true);
    ASSERT_TRUE(preview->GetFlight());
    EXPECT_FALSE(preview->GetFlight()->reverse);
    EXPECT_EQ(menu->GetCurrentPageIndex(), 2);
    EXPECT_EQ(s_Trace, (Trace{"0 leave 2", "2 enter 0"}));
    s_Trace.clear();
    EXPECT_GT(FlyToTheEnd(menu), 1);
    EXPECT_EQ(s_Trace, (Trace{"0 peer 10", "3 peer 13", "9 peer 19", "2 arrive"}));
    EXPECT_NEAR(preview->GetOffset().x, -520.0f, 1e-2f);
    EXPECT_NEAR(preview->GetOffset().y, 300.0f, 1e-2f);
    EXPECT_NEAR(preview->GetRotation(), -45.0f, 1e-3f);
    EXPECT_NEAR(preview->GetZoom(), 1.0f / 0.65f, 1e-4f);

    // Back to a lower index: the same path, reversed.
    s_Trace.clear();
    menu->ShowPage(0, true, true);
    ASSERT_TRUE(preview->GetFlight());
    EXPECT_TRUE(preview->GetFlight()->reverse);
    FlyToTheEnd(menu);

    // No path for the pair: placed at once; the old page drops its state.
    s_Trace.clear();
    menu->ShowPage(3, true, true);
    EXPECT_FALSE(preview->GetFlight());
    EXPECT_EQ(s_Trace, (Trace{"0 leave 3", "3 enter 0", "0 peer 0", "3 arrive"}));
    EXPECT_EQ(preview->GetOffset(), OmbraEngine::Vector2(400.0f, 200.0f));
    EXPECT_NEAR(preview->GetRotation(), 30.0f, 1e-3f);
    EXPECT_NEAR(preview->GetZoom(), 2.0f, 1e-5f);
    EXPECT_FALSE(menu->GetPage(3)->get_Front()->get_InputLocked());

    // Without arrive, no Arrive; without animate, no flight on a pair that
    // has a path.
    s_Trace.clear();
    menu->ShowPage(0, false, false);
    EXPECT_FALSE(preview->GetFlight());
    EXPECT_EQ(s_Trace, (Trace{"3 leave 0", "0 enter 3", "3 peer 0"}));

    // With flights off every change is placed at once.
    Game::g_MainMenuHooks.SkipTransitions = [] { return true; };
    s_Trace.clear();
    menu->ShowPage(2, true, true);
    EXPECT_FALSE(preview->GetFlight());
    EXPECT_EQ(s_Trace, (Trace{"0 leave 2", "2 enter 0", "0 peer 0", "2 arrive"}));
}

TEST_F(MainMenuInPlayer, APagePathOfNoLengthPlacesTheCameraAtOnce)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    menu->ShowPage(0, false, true);
    // Every point where the camera stands: no length to fly.
    auto still = quarn::New<Game::MapCameraPath>();
    for (int i = 0; i < 4; ++i)
        still->GetPath()->AddPoint(0.0f, 0.0f);
    menu->GetPage(3)->SetPosition(0.0f, 0.0f);
    menu->GetPreview()->GetWorld()->GetMap()->GetNamedPaths()->set_Item(Game::MapPreview::PagePairKey(0, 3), still);
    menu->ShowPage(3, true, true);
    EXPECT_FALSE(menu->GetPreview()->GetFlight());
    EXPECT_EQ(s_Trace.back(), "3 arrive");
    EXPECT_NEAR(menu->GetPreview()->GetZoom(), 2.0f, 1e-5f);
    menu->GetPreview()->GetWorld()->GetMap()->GetNamedPaths()->Remove(Game::MapPreview::PagePairKey(0, 3));
}

TEST_F(MainMenuInPlayer, StepsDueInOneFrameAdvanceTheCounterByTheirNumber)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    menu->ShowPage(0, false, true);
    Ref<Game::WorldController> world = menu->GetPreview()->GetWorld();
    const double now = Game::SoundDirector::GetInstance()->GetDspTime();
    menu->GetClockGate()->SetState(Game::MusicSyncGate::kOpen);
    const std::int32_t before = menu->GetStepCounter();
    menu->OnStepScheduled(0, 5, now - 0.3);
    menu->OnStepScheduled(1, 6, now - 0.2);
    menu->OnStepScheduled(2, 7, now - 0.1);
    menu->OnStepScheduled(3, 8, now + 100.0);
    menu->Update(0.0f);
    EXPECT_EQ(menu->GetStepCounter(), before + 3);
    EXPECT_EQ(world->beatIndex, 7) << "the last step's index";
    EXPECT_FLOAT_EQ(world->beatTime, static_cast<float>(before + 2) * 0.8333333f);
    EXPECT_EQ(menu->StepTimes->Count(), 1) << "the step still ahead waits";

    // While the gate holds, steps are taken but count nothing.
    menu->GetClockGate()->SetState(Game::MusicSyncGate::kWaitingForStart);
    menu->OnStepScheduled(0, 9, now - 0.05);
    (*menu->StepTimes)[0] = now - 0.06;
    menu->Update(0.0f);
    EXPECT_EQ(menu->GetStepCounter(), before + 3);
    EXPECT_EQ(menu->StepTimes->Count(), 0);
}

TEST_F(MainMenuInPlayer, TheSlideAcceleratesBrakesAndLandsExactlyOnItsTarget)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    menu->ShowPage(0, false, true);
    menu->GetClockGate()->SetState(Game::MusicSyncGate::kOpen);
    Ref<Game::MapPreview> preview = menu->GetPreview();
    using OmbraEngine::Vector2;

    const struct
    {
        const char* name;
        Vector2 target;
        float frame;  // seconds
        int maxFrames;
    } rows[] = {
        {"a target at the offset stops at once", Vector2(0, 0), 1.0f / 60.0f, 1},
        {"a long slide brakes onto the target", Vector2(900, -300), 1.0f / 60.0f, 600},
        {"an overshooting frame lands on the target", Vector2(30, 40), 1.0f, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        menu->SlideTo(false, 0.0f, 0.0f);
        EXPECT_FALSE(menu->IsSliding());
        menu->SlideSpeed = 0.0f;
        menu->SlideTo(true, row.target.x, row.target.y);
        int frames = 0;
        float fastest = 0.0f;
        while (menu->IsSliding() && frames < row.maxFrames)
        {
            menu->Update(row.frame);
            fastest = std::max(fastest, menu->SlideSpeed);
            ++frames;
        }
        EXPECT_FALSE(menu->IsSliding());
        EXPECT_EQ(preview->GetOffset(), row.target);
        EXPECT_EQ(menu->GetCurrentPage()->GetPosition(), row.target) << "the page moves with the map";
        EXPECT_EQ(menu->SlideSpeed, 0.0f);
        if (row.maxFrames > 1)
        {
            EXPECT_GT(fastest, 1500.0f / 60.0f);
        }
    }

    // A new target during a slide keeps the speed.
    menu->SlideTo(false, 0.0f, 0.0f);
    menu->SlideTo(true, 2000.0f, 0.0f);
    for (int i = 0; i < 20; ++i)
        menu->Update(1.0f / 60.0f);
    const float speed = menu->SlideSpeed;
    ASSERT_GT(speed, 0.0f);
    menu->SlideTo(true, 0.0f, 2000.0f);
    EXPECT_EQ(menu->SlideSpeed, speed);
    EXPECT_TRUE(menu->IsSliding());
}

TEST_F(MainMenuInPlayer, GameFlightsJoinTheMenuPathToTheGameMapsPath)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    menu->ShowPage(0, false, true);
    Ref<Game::MapPreview> preview = menu->GetPreview();
    Ref<Game::MapCatalog> catalogue = Game::MapCatalog::GetInstance();
    static std::string s_Script;
    Game::g_MainMenuHooks.GetScriptId = [](Ref<quarn::Object>) -> Ref<quarn::String> {
        return s_Script.empty() ? nullptr : quarn::Str(s_Script);
    };
    auto gameOn = [&](const std::string& map) {
        Ref<Game::MapDefinition> definition = catalogue->FindById(quarn::Str(map));
        if (!definition)
            definition = catalogue->LoadMap(quarn::Str(map));
        return quarn::As<Game::GameController>(
            Game::g_MainMenuHooks.NewGame(0, quarn::New<Game::WorldController>(definition, nullptr, 0, false)));
    };

    const struct
    {
        const char* name;
        std::int32_t page;
        const char* script;
        const char* map;
        bool flies;
        float seconds;
        bool special;
    } rows[] = {
        {"from the map selection", 2, "", "vessmouth", true, 4.0f, false},
        {"a script without its own menu path", 2, "tutorial", "vessmouth", true, 4.0f, false},
        {"the intro's scripted game", 9, "tutorial", "tutorial", true, 1.2f, true},
        {"a game map without its paths", 2, "", "test-plain", false, 0.0f, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        s_Script = row.script;
        Ref<Game::GameController> game = gameOn(row.map);
        ASSERT_TRUE(game);
        const float zoom = preview->GetZoom();
        EXPECT_EQ(preview->FlyIntoGame(row.page, game), row.flies);
        if (!row.flies)
        {
            EXPECT_FALSE(preview->GetGame());
            continue;
        }
        Ref<Game::CameraFlight> flight = preview->GetFlight();
        ASSERT_TRUE(flight);
        EXPECT_FLOAT_EQ(flight->GetDuration(), row.seconds);
        EXPECT_FLOAT_EQ(flight->GetRatioTime(), 4.0f * 0.66f) << "the ratio time keeps the 4-second value";
        EXPECT_EQ(preview->GetGame(), Ref<quarn::Object>(game));
        EXPECT_EQ(preview->IsGameRunning(), row.special);
        EXPECT_FLOAT_EQ(flight->GetZoomTo(), row.special ? zoom : 1.0f / AppMain::GetInstance()->GetUiScale());
        Ref<Game::SceneContainer> root = game->GetWorldRoot();
        EXPECT_EQ(root->get_Container(), preview->GetView()->GetLayer(Game::MapPreview::kGameLayer));
        EXPECT_FLOAT_EQ(root->get_Rotation(), -flight->GetRotationTo());
        for (std::int32_t layer : Game::MapPreview::kDecorationLayers)
            EXPECT_EQ(preview->GetView()->GetLayer(layer)->get_IsVisible(), !row.special) << "layer " << layer;
        for (std::int32_t layer : Game::MapPreview::kDecorationLayers)
            preview->GetView()->GetLayer(layer)->set_IsVisible(true);
        root->RemoveFromContainer();
        preview->Flight = nullptr;
        preview->AttachedGame = nullptr;
        preview->GameRunning = false;
        game->Leave();
    }

    // Out of a game zoomed in below 1: the game view at zoom 1, the flight
    // reversed from that zoom over the UI scale.
    Ref<Game::GameController> left = gameOn("vessmouth");
    left->GetWorld()->SetZoom(0.5f);
    ASSERT_TRUE(preview->FlyOutOfGame(quarn::Str(Game::MapPreview::kLeaveMenuKey), left));
    Ref<Game::CameraFlight> out = preview->GetFlight();
    EXPECT_TRUE(out->reverse);
    EXPECT_FLOAT_EQ(out->GetDuration(), 4.0f);
    EXPECT_FLOAT_EQ(left->GetWorld()->GetZoom(), 1.0f);
    EXPECT_FLOAT_EQ(out->GetZoomFrom(), 0.5f / AppMain::GetInstance()->GetUiScale());
    EXPECT_FLOAT_EQ(out->GetZoomTo(), preview->GetZoom());
    // The flight out lands on the menu and lets the game go.
    s_Trace.clear();
    FlyToTheEnd(menu);
    EXPECT_FALSE(preview->GetGame());
    EXPECT_FALSE(left->GetWorld()) << "the game was left";
    EXPECT_EQ(s_Trace.back(), "0 arrive");
}

TEST_F(MainMenuInPlayer, AGamePathOfTwoPointsEndsAtTheJointPoint)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    menu->ShowPage(0, false, true);
    Ref<Game::MapPreview> preview = menu->GetPreview();
    auto world = quarn::New<Game::WorldController>(Game::MapCatalog::GetInstance()->FindById(quarn::Str("vessmouth")),
                                                   nullptr, 0, false);
    auto path = quarn::New<Game::MapCameraPath>();
    path->GetPath()->AddPoint(0.0f, 0.0f);
    path->GetPath()->AddPoint(0.0f, 50.0f);
    const Game::TransitionPath joined = preview->BuildTransitionPath(quarn::Str("game-2"), path, world, false);
    ASSERT_TRUE(joined.Path);
    // The menu path "game-2" without its last point, moved to the offset,
    // then the joint: one step of max(|dMenu|, |dGame| x zoom x k) along
    // the menu path's last direction.
    ASSERT_EQ(joined.Path->get_Count(), 4);
    const OmbraEngine::Vector2 last = joined.Path->GetPoint(2);
    const float len = std::max(std::sqrt(250.0f * 250.0f * 2.0f), 50.0f * world->GetZoom() * 1.2f);
    EXPECT_NEAR(joined.Path->GetPoint(3).x, last.x + len / std::sqrt(2.0f), 1e-2f);
    EXPECT_NEAR(joined.Path->GetPoint(3).y, last.y - len / std::sqrt(2.0f), 1e-2f);
    // The angle between the menu's last direction (-45 degrees) and the
    // game path's (90 degrees).
    EXPECT_NEAR(joined.angle, -135.0f, 1e-3f);
    // No such menu path: no path.
    EXPECT_FALSE(preview->BuildTransitionPath(quarn::Str("game-7"), path, world, false).Path);
}

// Writes down which line weights are reset (and resets them) while it
// lives.
quarn::GcVector<quarn::Object*> s_ResetWeights;
struct ResetRecorder
{
    static inline void (*s_RealReset)(Ref<quarn::Object>) = nullptr;
    ResetRecorder()
    {
        s_RealReset = Game::g_LineWeightsHooks.Reset;
        s_ResetWeights.clear();
        Game::g_LineWeightsHooks.Reset = [](Ref<quarn::Object> weights) {
            s_ResetWeights.push_back(weights.Get());
            s_RealReset(weights);
        };
    }
    ~ResetRecorder() { Game::g_LineWeightsHooks.Reset = s_RealReset; }
};

TEST_F(MainMenuInPlayer, FlyingIntoAGameResetsTheMenusMusicAndBackTheLeftGames)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    menu->ShowPage(2, false, true);
    Ref<Game::MapPreview> preview = menu->GetPreview();
    Ref<Game::WorldController> menuWorld = preview->GetWorld();
    if (!menuWorld->GetLineWeights())
        menuWorld->SetLineWeights(quarn::New<Game::LineWeights>(nullptr, menuWorld, menu));
    ResetRecorder recorder;
    auto gameOn = [&](const std::string& map) {
        Ref<Game::MapCatalog> catalogue = Game::MapCatalog::GetInstance();
        Ref<Game::MapDefinition> definition = catalogue->FindById(quarn::Str(map));
        if (!definition)
            definition = catalogue->LoadMap(quarn::Str(map));
        auto world = quarn::New<Game::WorldController>(definition, nullptr, 0, false);
        Ref<Game::GameController> game = quarn::As<Game::GameController>(Game::g_MainMenuHooks.NewGame(0, world));
        if (!world->GetLineWeights())
            world->SetLineWeights(quarn::New<Game::LineWeights>(nullptr, world, nullptr));
        return game;
    };

    // A game map without its paths starts no flight and leaves the menu's
    // music alone; a flight into a game starts it over.
    Ref<Game::GameController> plain = gameOn("test-plain");
    EXPECT_FALSE(preview->FlyIntoGame(2, plain));
    EXPECT_TRUE(s_ResetWeights.empty());
    plain->Leave();
    Ref<Game::GameController> game = gameOn("vessmouth");
    ASSERT_TRUE(preview->FlyIntoGame(2, game));
    EXPECT_EQ(s_ResetWeights, quarn::GcVector<quarn::Object*>{menuWorld->GetLineWeights().Get()});
    game->GetWorldRoot()->RemoveFromContainer();
    preview->Flight = nullptr;
    preview->AttachedGame = nullptr;
    game->Leave();

    // Back from a game, the menu resets the left game's music.
    Ref<Game::GameController> left = gameOn("vessmouth");
    Ref<quarn::Object> leftWeights = left->GetWorld()->GetLineWeights();
    ASSERT_TRUE(leftWeights);
    s_ResetWeights.clear();
    auto back = quarn::New<MainMenu>();
    back->Open(left);
    EXPECT_NE(std::find(s_ResetWeights.begin(), s_ResetWeights.end(), leftWeights.Get()), s_ResetWeights.end());
    FlyToTheEnd(back);
    back->Close();
}

TEST_F(MainMenuInPlayer, AfterAGameTheMenuShowsAPendingNoticeASecondLaterOnce)
{
    Game::NoticeFeed::ResetInstance();
    Game::NotificationManager::ResetInstance();
    Ref<AppMain> app = StartApp();
    Ref<Game::NoticeFeed> feed = Game::NoticeFeed::GetInstance();
    const std::string locale = Game::LocalisationManager::GetInstance()->GetCurrentLocaleName()->ToUtf8();
    feed->AddFromText(quarn::Str(R"({"notices": [{"id": 41, "texts": {")" + locale + R"(": "Hello"}}]})"),
                      Game::NoticeFeed::GetUnixTime());
    ASSERT_EQ(feed->GetNoticeCount(), 1);
    // The menu of the start-up saw no game: nothing armed.
    EXPECT_FALSE(feed->armed);

    app->ShowNewGame(0, nullptr, Game::MapCatalog::GetInstance()->FindById(quarn::Str("vessmouth")));
    ASSERT_TRUE(quarn::As<Game::GameScreen>(app->GetCurrentScreenObject()));
    EXPECT_TRUE(feed->gameSeen);
    RunFrames(2);
    app->ShowMainMenu(nullptr);
    ASSERT_TRUE(quarn::As<MainMenuScreen>(app->GetCurrentScreenObject()));
    EXPECT_TRUE(feed->armed);
    EXPECT_FLOAT_EQ(feed->countdown, Game::NoticeFeed::kStartDelay);
    EXPECT_EQ(feed->GetNoticeCount(), 1) << "not before the delay";
    RunFrames(12);
    EXPECT_EQ(feed->GetNoticeCount(), 0);
    EXPECT_TRUE(Game::ProfileStore::GetInstance()->ContainsNumber(41)) << "recorded as seen";

    // Armed once a run: a second return to the menu shows nothing more.
    feed->AddFromText(quarn::Str(R"({"notices": [{"id": 42, "texts": {")" + locale + R"(": "Again"}}]})"),
                      Game::NoticeFeed::GetUnixTime());
    app->ShowMainMenu(nullptr);
    RunFrames(12);
    EXPECT_EQ(feed->GetNoticeCount(), 1);
    Game::NoticeFeed::ResetInstance();
    Game::NotificationManager::ResetInstance();
}

TEST_F(MainMenuInPlayer, TheDemoNetworkLeavesOutTheLinesOfAMissingStationAndSaysSoOnce)
{
    StartApp();
    auto world = quarn::New<Game::WorldController>(Game::MapCatalog::GetInstance()->FindById(quarn::Str("menu")),
                                                   nullptr, 0, false);
    world->SpawnPresetStations(false, 0);
    world->FindStationByKey(quarn::Str("menu-8"))->SetLabel(quarn::Str("renamed"));
    auto preview = quarn::New<Game::MapPreview>(world);
    ErrorLines errors;
    preview->BuildDemoNetwork();
    preview->BuildDemoNetwork();
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("menu-8"), std::string::npos) << errors.lines[0];
    // Line 2 and the unkeyed line through S8 are left out; the rest stand.
    EXPECT_EQ(world->GetLineCount(), 4);
    EXPECT_FALSE(preview->GetDemoLine(2));
    for (std::int32_t key : {0, 1, 3})
        ASSERT_TRUE(preview->GetDemoLine(key)) << key;
    EXPECT_FLOAT_EQ(preview->GetDemoLine(0)->GetWeight(), 0.7f);
    EXPECT_EQ(preview->GetDemoLine(0)->GetTrainCount(), 0);
    EXPECT_EQ(preview->GetDemoLine(3)->GetTrainCount(), 2);
    // Line 3 ends past the anchors at a station of type 1.
    Ref<Game::TransitLine> three = preview->GetDemoLine(3);
    Ref<Game::Station> end = three->GetLastLink()->GetEnd1()->GetStation();
    const std::int32_t n = Game::MapPreview::CountVisibleMaps();
    const OmbraEngine::Vector2 base = (*preview->GetMapAnchors())[0];
    EXPECT_EQ(end->GetPosition(), base + OmbraEngine::Vector2(156.0f * n, -156.0f * n));
    EXPECT_EQ(preview->GetMapAnchors()->Count(), n);

    // Line 3 shows the profile's mode, line 1 the lowest other one; a mode
    // change recolours them until the preview stops.
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    store->SetMode(0);
    preview->ShowMode(0);
    EXPECT_EQ(three->GetColorSlot(), 0);
    EXPECT_EQ(preview->GetDemoLine(1)->GetColorSlot(), 1);
    store->SetMode(2);
    EXPECT_EQ(three->GetColorSlot(), 2);
    EXPECT_EQ(preview->GetDemoLine(1)->GetColorSlot(), 0);
    preview->Stop();
    store->SetMode(1);
    EXPECT_EQ(three->GetColorSlot(), 2) << "a stopped preview no longer listens";
    store->SetMode(0);
}

TEST_F(MainMenuInPlayer, TheIntroLeavesForTheRootPageOrOffersPlayPulsingEveryThirdBeat)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    auto step = quarn::New<Game::TimeStep>();
    step->SetRealDelta(0.1f);
    Game::g_MainMenuHooks.IsPlatformReady = [] { return true; };

    // A player who played the intro goes on to page 0 after 1.4 s.
    Game::g_MainMenuHooks.HasPlayedIntro = [] { return true; };
    auto played = quarn::New<Game::IntroPage>(menu, 0.0f, 0.0f, 0.35f);
    menu->SetPage(9, played);
    menu->ShowPage(9, false, true);
    int frames = 0;
    while (menu->GetCurrentPageIndex() == 9 && frames < 100)
    {
        played->Update(step);
        ++frames;
    }
    EXPECT_EQ(menu->GetCurrentPageIndex(), 0);
    EXPECT_EQ(frames, 14) << "1.4 s of 0.1 s frames";
    EXPECT_FALSE(played->GetPlayButton());

    // A new player gets the play button after 0.8 s, hidden at first.
    Game::g_MainMenuHooks.HasPlayedIntro = [] { return false; };
    auto fresh = quarn::New<Game::IntroPage>(menu, 0.0f, 0.0f, 0.35f);
    fresh->Enter(nullptr);
    Ref<Game::GameClock> clock = menu->GetPreview()->GetWorld()->GetClock();
    clock->SetTime(10.2f * 0.8333333f);
    for (frames = 0; !fresh->GetPlayButton() && frames < 100; ++frames)
        fresh->Update(step);
    EXPECT_EQ(frames, 8);
    EXPECT_FALSE(fresh->IsButtonShown());
    // Pulses on beat 12 (ceil 10.2 + 1), then every third beat.
    std::vector<std::int32_t> beats;
    for (float hour = 10.3f; hour < 22.0f; hour += 0.5f)
    {
        clock->SetTime(hour * 0.8333333f);
        const std::int32_t before = fresh->GetNextBeat();
        fresh->Update(step);
        if (fresh->GetNextBeat() != before && before != -1)
            beats.push_back(before);
        if (beats.size() == 1)
        {
            EXPECT_TRUE(fresh->IsButtonShown()) << "the first pulse reveals the button";
        }
    }
    EXPECT_EQ(beats, (std::vector<std::int32_t>{12, 15, 18, 21}));
}

TEST_F(MainMenuInPlayer, TheIntrosTwoPassengersSitUnseenUntilTheirHourThenAppear)
{
    StartApp();
    Ref<MainMenu> menu = RecordingMenu();
    Game::g_MainMenuHooks.IsPlatformReady = [] { return false; };
    auto page = quarn::New<Game::IntroPage>(menu, 0.0f, 0.0f, 0.35f);
    page->Enter(nullptr);
    const float uiScale = AppMain::GetInstance()->GetUiScale();
    EXPECT_FLOAT_EQ(page->GetPassengerOrigin().x, 527.0f * 0.74f / uiScale);
    EXPECT_FLOAT_EQ(page->GetPassengerOrigin().y, 50.0f * 0.74f / uiScale);
    EXPECT_FLOAT_EQ(page->GetPassengerStep().x, 36.0f / uiScale);

    Ref<Game::WorldController> world = menu->GetPreview()->GetWorld();
    Ref<Game::GameClock> clock = world->GetClock();
    const float hour = 0.8333333f;
    clock->SetTime(10.2f * hour);
    auto step = quarn::New<Game::TimeStep>();
    step->SetRealDelta(0.1f);
    // No game time yet: nothing planned.
    page->Update(step);
    EXPECT_FALSE(page->GetSpawns());
    step->SetGameDelta(0.05f);
    page->Update(step);
    Ref<Game::IntroPage::PlanArray> spawns = page->GetSpawns();
    ASSERT_TRUE(spawns);
    quarn::GcVector<Ref<Game::PlannedPeep>> plans = {(*spawns)[0], (*spawns)[1]};
    for (std::int32_t i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(plans[i]);
        EXPECT_EQ(plans[i]->GetSymbol(), i == 0 ? 4 : 2);
        EXPECT_NEAR(plans[i]->GetHourTime(), 12.0f * hour, 1e-4f) << "the hour after ceil(10.2)";
    }

    // The spawn events the seating posts, by the passenger's symbol.
    static std::vector<std::int32_t> s_Spawned;
    s_Spawned.clear();
    Game::EventPattern spawns64;
    spawns64.Init(Game::IntroPage::kSpawnEvent);
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    const std::int32_t listener =
        director->AddEventListener(Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent> event) {
                                       if (event->passenger)
                                           s_Spawned.push_back(event->passenger->GetSymbol());
                                   }),
                                   spawns64);
    const float lead = step->GetSpeed()->ToGameTime(director->GetLeadTime());
    const float due = std::max(plans[0]->GetDueTime(), plans[1]->GetDueTime());
    const struct
    {
        const char* name;
        float time;
        bool seated;
        bool appeared;
    } rows[] = {
        {"before the lead", 12.0f * hour - lead - 0.05f, false, false},
        {"within the lead", 12.0f * hour - lead + 0.01f, true, false},
        {"due", due + 0.01f, true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        clock->SetTime(row.time);
        page->Update(step);
        for (std::int32_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(plans[i]->GetAppeared(), row.seated);
            EXPECT_EQ(bool((*spawns)[i]), !row.appeared) << "dropped once it appeared";
            EXPECT_EQ(bool((*page->GetMarkers())[i]), row.appeared);
            if (!row.seated)
                continue;
            Ref<Game::Peep> passenger = plans[i]->GetOrCreatePeep(world);
            EXPECT_FLOAT_EQ(passenger->get_X(), static_cast<float>(i) * 36.0f / uiScale);
            EXPECT_FLOAT_EQ(passenger->get_Y(), 0.0f);
            if (!row.appeared)
            {
                EXPECT_FLOAT_EQ(passenger->GetSymbolNode()->get_Scale(), 0.0f) << "unseen until due";
            }
        }
    }
    director->RemoveEventListener(listener);
    EXPECT_EQ(s_Spawned, (std::vector<std::int32_t>{4, 2})) << "one spawn event each, when seated";
    // Appeared, the figures grow on the frames' game time.
    for (int frame = 0; frame < 20; ++frame)
        page->Update(step);
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_GT((*page->GetMarkers())[i]->GetSymbolNode()->get_Scale(), 0.5f * 2.0f / uiScale);
}

// The menu's music sounds from a point on one of its pages: the page's
// place, turned and scaled, across the preview's screen. The pattern voice
// of the menu's graph hears the menu through the preview world's line
// weights, which the menu made.
TEST_F(MainMenuInPlayer, APagePannerSoundsFromItsPageAcrossThePreview)
{
    StartApp();
    // The toolkit's manager gives the pan gains the output's channels.
    quarn::Handle<OmbraEngine::GameObject> toolkit(quarn::New<OmbraEngine::GameObject>(quarn::Str("Audio")));
    ASSERT_TRUE(toolkit.Get()->AddComponent<Game::AudioToolkitManager>());
    RunFrames(1);
    Ref<MainMenu> menu = RecordingMenu();
    menu->ShowPage(0, false, true);

    const OmbraEngine::Vector2 turned = menu->GetPagePoint(2, 100.0f, 0.0f);
    EXPECT_NEAR(turned.x, -520.0f + 0.65f * 70.7107f, 1e-2f) << "turned by minus 45 degrees, scaled";
    EXPECT_NEAR(turned.y, 300.0f - 0.65f * 70.7107f, 1e-2f);
    EXPECT_EQ(menu->GetPagePoint(5, 30.0f, -40.0f), OmbraEngine::Vector2(30.0f, -40.0f)) << "a slot without a page";
    EXPECT_EQ(menu->GetPagePoint(40, 30.0f, -40.0f), OmbraEngine::Vector2(30.0f, -40.0f)) << "a slot past the list";

    // Each row: slot, point, the range the pan (the right gain) falls in;
    // the preview's weights do not fade with distance, so the two gains
    // always add up to 1.
    const struct
    {
        std::int32_t slot;
        float x, y;
        float lowest, highest;
    } rows[] = {
        {0, 0.0f, 0.0f, 0.49f, 0.51f},  // the current page's centre: the middle of the screen
        {2, 100.0f, 0.0f, 0.0f, 0.1f},  // a page to the left
        {3, 0.0f, 0.0f, 0.8f, 1.0f},    // a page to the right
        {5, 0.0f, 0.0f, 0.49f, 0.51f},  // no page: the map point itself
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.slot);
        auto panner = quarn::New<Game::PagePanner>(row.slot, row.x, row.y, 200.0f, -1.0f);
        panner->Update(menu);
        const float left = panner->GetOutput()->GetGain(0);
        const float right = panner->GetOutput()->GetGain(1);
        EXPECT_GE(right, row.lowest);
        EXPECT_LE(right, row.highest);
        EXPECT_NEAR(left + right, 1.0f, 1e-5f);
    }

    Game::EventPattern beats;
    beats.Init(0x100000000);
    auto panner = quarn::New<Game::PagePanner>(3, 0.0f, 0.0f, 200.0f, -1.0f);
    auto pattern = quarn::New<Game::Soundtrack::PatternModule>(beats, panner, 0, 1.0f);
    pattern->Attach(quarn::New<Game::LineWeights>(nullptr, menu->GetPreview()->GetWorld(), menu));
    pattern->UpdatePanner();
    EXPECT_LE(panner->GetOutput()->GetGain(0), 0.2f) << "through the weights' menu";
    EXPECT_GE(panner->GetOutput()->GetGain(1), 0.8f);
    pattern->Detach();
    OmbraEngine::Object::DestroyImmediate(toolkit.Get());
}

}  // namespace
}  // namespace GameTests::main_menu_player

QUARN_DEFINE_INLINE(GameTests::main_menu_player::RecordingPage);

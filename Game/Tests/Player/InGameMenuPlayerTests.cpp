// The in-game menu in the running player, over a game in progress on a
// small map (HudPlayer.h): frame by frame traces of its opening and closing
// (the pause, the camera glide's values on the view, the interface events
// posted, the profile written or not), transitions skipped, a close while
// the glide out still runs, its switches and its rows.

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Screens/InGameMenu.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_player::in_game_menu_tests
{
namespace
{

using Game::InGameMenu;
using Game::ProfileStore;

// Fixture that gives each test a fresh ProfileStore, English text, no profile file on disk and a
// listener that turns interface events into short strings in s_Ui. Tests open the menu with
// SetActiveMode(kMenuPanel), close it with SetActiveMode(-1) and step its glide by hand through
// Menu()->Update, since nothing here runs whole player frames.
class InGameMenuTest : public HudPlayerTest
{
protected:
    void SetUp() override
    {
        HudPlayerTest::SetUp();
        // Drops the store an earlier test may have changed (skipped transitions, the sound, the
        // palette), so each test starts from the defaults.
        ProfileStore::ResetInstance();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // s_Ui is static and outlives a test, so it is emptied before the listener can add to it.
        s_Ui.clear();
        Game::EventPattern everything;
        // All 64 bits set: the pattern holds nothing back, and the callback does the sorting
        // itself.
        everything.Init(~std::uint64_t{0});
        m_UiListener = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent> event) {
                // Events without an interface kind are left out, so the traces compare the menu's
                // own events alone.
                if (event->uiKind == 0)
                    return;
                Ref<Game::Widget> source = quarn::As<Game::Widget>(event->widget);
                // A line is the kind and then what applies, for example "32 from 4" for a widget
                // with audio tag 4, or "512 timed" for an event with no widget and an amount of
                // zero or more. The amount itself is not recorded, so traces don't depend on a
                // glide's exact length.
                std::string line = std::to_string(event->uiKind);
                if (source)
                    line += " from " + std::to_string(source->get_AudioTag());
                if (event->uiFlag)
                    line += " kept";
                if (event->uiAmount >= 0.0f)
                    line += " timed";
                s_Ui.push_back(line);
            }),
            everything);
        // A game's result is recorded under its map's id.
        GameInProgress()->GetWorld()->GetMap()->id = quarn::Str("testmap");
        // A file left behind would make ProfileWritten() true before the test had done anything.
        RemoveProfileFile();
    }
    void TearDown() override
    {
        // Taken off before the base class tears the player down, while the director that issued
        // the id is still the one in use.
        Game::SoundDirector::GetInstance()->RemoveEventListener(m_UiListener);
        RemoveProfileFile();
        ProfileStore::ResetInstance();
        HudPlayerTest::TearDown();
    }

    Ref<InGameMenu> Menu()
    {
        return quarn::Cast<InGameMenu>((*GameInProgress()->GetPanels())[GameController::kMenuPanel]);
    }
    static std::filesystem::path ProfileFile()
    {
        return std::filesystem::path(ProfileStore::GetProfilePath()->ToUtf8());
    }
    static void RemoveProfileFile()
    {
        std::error_code ignored;
        // The error_code overload doesn't throw, so a file that is missing or can't be removed
        // doesn't end the test here.
        std::filesystem::remove(ProfileFile(), ignored);
    }
    static bool ProfileWritten() { return std::filesystem::exists(ProfileFile()); }

    // Menu frames at 1/60 s until its glide lands (at most `limit`); the
    // number of frames it took.
    static int RunUntilLanded(const Ref<InGameMenu>& menu, int limit = 600)
    {
        int frames = 0;
        // No glide gives 0. A glide that never lands gives `limit`, ten seconds of frames by
        // default, so a test that depends on the landing checks GetFlight() or the view
        // afterwards.
        while (menu->GetFlight() && frames < limit)
        {
            menu->Update(Step(1.0f / 60.0f));
            ++frames;
        }
        return frames;
    }
    Ref<Game::MapView> View() { return GameInProgress()->GetWorld()->GetView(); }
    static Ref<Game::ScreenOverlay> Overlay() { return Game::AppMain::GetInstance()->GetScreenOverlay(); }

    // Static because the listener's lambda captures nothing and can reach only static members.
    static inline std::vector<std::string> s_Ui;
    std::int32_t m_UiListener = 0;
};

TEST_F(InGameMenuTest, TheMenuSlotHoldsAHiddenMenuOnTheMapsPanelLayerThatOpensWithItsRowsAndSwitches)
{
    Ref<InGameMenu> menu = Menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->Stack.Get(), View()->GetPanelLayer().Get());
    EXPECT_FALSE(menu->get_IsShown());
    // The stack is set from the start, but the front layer joins it only on opening.
    EXPECT_FALSE(menu->Front->get_Container());
    // Its content comes with the first open.
    EXPECT_FALSE(menu->GetRows());
    GameInProgress()->SetActiveMode(GameController::kMenuPanel);
    EXPECT_EQ(menu->Front->get_Container().Get(), View()->GetPanelLayer().Get());
    std::vector<std::string> captions;
    std::vector<std::int32_t> keys;
    // Members that are not text buttons are passed over, so both lists hold the rows alone, in
    // group order.
    for (const Ref<Game::Button>& member : *menu->GetRows()->Group->Members)
        if (Ref<Game::TextButton> button = quarn::As<Game::TextButton>(member))
        {
            captions.push_back(button->get_CaptionLabel()->get_Text()->ToUtf8());
            keys.push_back(button->get_Key());
        }
    EXPECT_EQ(captions, (std::vector<std::string>{"Continue", "Play again", "Main menu"}));
    EXPECT_EQ(keys, (std::vector<std::int32_t>{27, 0, 0}));
    // The close button takes Escape too.
    ASSERT_TRUE(menu->Corner);
    EXPECT_EQ(menu->get_CornerIcon(), InGameMenu::kCloseIcon);

    const struct
    {
        Ref<Game::IconSwitch> toggle;
        std::int32_t off;
        std::int32_t on;
    } switches[] = {{menu->GetPaletteToggle(), 12, 13}, {menu->GetSoundToggle(), 11, 10}};
    for (const auto& row : switches)
    {
        EXPECT_EQ(row.toggle->get_Icon()->get_Kind(), row.off);
        EXPECT_EQ(row.toggle->get_OnIcon()->get_Kind(), row.on);
        EXPECT_FLOAT_EQ(row.toggle->get_ScaleX(), 2.0f);
    }
    EXPECT_FALSE(menu->GetPaletteToggle()->get_IsOn());
    EXPECT_TRUE(menu->GetSoundToggle()->get_IsOn());
    // The sound starts on, so the icon shown is the "on" kind from the table above, 10 and not 11.
    EXPECT_EQ(menu->GetSoundToggle()->GetShownIcon()->get_Kind(), 10);
}

// Open: paused, the glide turns the view 0 -> 45 frame by frame, input
// unlocked on landing; close: the glide back, the game running again.
TEST_F(InGameMenuTest, OpeningAndClosingTraceThePauseTheGlideAndTheEvents)
{
    Ref<GameController> game = GameInProgress();
    Ref<InGameMenu> menu = Menu();
    game->SetActiveMode(GameController::kMenuPanel);
    EXPECT_TRUE(menu->get_IsShown());
    EXPECT_TRUE(menu->IsOpen());
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->IsMenuOpen());
    // "512 timed" belongs to the glide and "1024" to the opening: with transitions skipped only
    // the second is posted.
    EXPECT_EQ(s_Ui, (std::vector<std::string>{"512 timed", "1024"}));
    // The menu lies at -45 on the map, so a view turned by 45 shows it upright: -45 + 45 = 0.
    EXPECT_FLOAT_EQ(menu->GetRotation(), -45.0f);
    // The inverse of the zoom keeps the menu's size on the screen: at zoom 2 it would be scaled by
    // 0.5.
    EXPECT_FLOAT_EQ(menu->GetScaleX(), 1.0f / game->GetZoomValue());
    EXPECT_TRUE(menu->Front->get_InputLocked());
    // The camera path ends at the menu and has four points.
    ASSERT_EQ(menu->GetCameraPath()->get_Count(), 4);
    EXPECT_EQ(menu->GetCameraPath()->GetPoint(3), menu->GetPosition());

    // Below the starting rotation of 0, so the first frame passes the comparison too.
    float last = -1.0f;
    int frames = 0;
    // Landing clears the flight and ends the loop; the cap of 600 keeps a stuck glide from hanging
    // the test, and the check for no flight below then fails.
    while (menu->GetFlight() && frames < 600)
    {
        menu->Update(Step(1.0f / 60.0f));
        ++frames;
        const float rotation = View()->GetRotation();
        // Equal values are allowed, since the view may stand still for a frame, but it must not
        // turn back.
        EXPECT_GE(rotation, last) << "frame " << frames;
        EXPECT_LE(rotation, 45.0f) << "frame " << frames;
        last = rotation;
    }
    EXPECT_GT(frames, 10);
    EXPECT_FALSE(menu->GetFlight());
    EXPECT_FLOAT_EQ(View()->GetRotation(), 45.0f);
    EXPECT_FALSE(menu->Front->get_InputLocked());
    EXPECT_FALSE(ProfileWritten());

    s_Ui.clear();
    game->SetActiveMode(-1);
    EXPECT_EQ(s_Ui, (std::vector<std::string>{"512 timed", "2048"}));
    EXPECT_TRUE(menu->IsClosing());
    // Closing only starts the way back: the game stays paused and the menu shown until this glide
    // lands.
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(menu->Front->get_InputLocked());
    EXPECT_GT(RunUntilLanded(menu), 10);
    EXPECT_FLOAT_EQ(View()->GetRotation(), 0.0f);
    EXPECT_FALSE(menu->get_IsShown());
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(game->IsMenuOpen());
    EXPECT_FALSE(ProfileWritten());
}

TEST_F(InGameMenuTest, SkippedTransitionsLandAtOnceAndPostNoGlideEvent)
{
    // Set before the opening, because the glide gets its duration and delay when it is made.
    ProfileStore::GetInstance()->SetSkipTransitions(true);
    Ref<GameController> game = GameInProgress();
    Ref<InGameMenu> menu = Menu();
    game->SetActiveMode(GameController::kMenuPanel);
    EXPECT_EQ(s_Ui, (std::vector<std::string>{"1024"}));
    // A flight is still made, with no length, so it takes one Update to land; that is why
    // RunUntilLanded gives 1 below and not 0.
    EXPECT_FLOAT_EQ(menu->GetFlight()->GetDuration(), 0.0f);
    EXPECT_FLOAT_EQ(menu->GetFlight()->GetDelay(), 0.0f);
    // The overlay is at full strength before any frame has run.
    EXPECT_FLOAT_EQ(Overlay()->GetImageEffect()->get_Strength(), 1.0f);
    EXPECT_EQ(RunUntilLanded(menu), 1);
    EXPECT_FLOAT_EQ(View()->GetRotation(), 45.0f);

    s_Ui.clear();
    game->SetActiveMode(-1);
    EXPECT_EQ(s_Ui, (std::vector<std::string>{"2048"}));
    EXPECT_FLOAT_EQ(Overlay()->GetImageEffect()->get_Strength(), 0.0f);
    EXPECT_EQ(RunUntilLanded(menu), 1);
    EXPECT_FLOAT_EQ(View()->GetRotation(), 0.0f);
    EXPECT_FALSE(game->IsPaused());
}

TEST_F(InGameMenuTest, AGameThePlayerHadPausedStaysPausedAfterTheMenu)
{
    Ref<GameController> game = GameInProgress();
    Ref<InGameMenu> menu = Menu();
    // Paused before the menu opens, so the menu's own pause comes on top of it and closing must
    // not lift it.
    game->SetPaused(true);
    game->SetActiveMode(GameController::kMenuPanel);
    RunUntilLanded(menu);
    game->SetActiveMode(-1);
    RunUntilLanded(menu);
    EXPECT_FALSE(game->IsMenuOpen());
    EXPECT_TRUE(game->IsPaused());
}

// A close a few frames into the opening: the glide back replaces the glide
// out, and the view ends unturned with the game running.
TEST_F(InGameMenuTest, AMenuClosedWhileOpeningGlidesBackFromWhereItWas)
{
    Ref<GameController> game = GameInProgress();
    Ref<InGameMenu> menu = Menu();
    game->SetActiveMode(GameController::kMenuPanel);
    // Holding the first flight keeps it alive, so the address comparison below can't match a new
    // flight placed in freed memory.
    Ref<Game::CameraFlight> out = menu->GetFlight();
    for (int frame = 0; frame < 30; ++frame)
        menu->Update(Step(1.0f / 60.0f));
    // Half a second in (30 frames at 1/60 s) the glide must still be running, or the close below
    // would test an ordinary one.
    ASSERT_TRUE(menu->GetFlight());
    game->SetActiveMode(-1);
    EXPECT_NE(menu->GetFlight().Get(), out.Get());
    RunUntilLanded(menu);
    EXPECT_FALSE(menu->GetFlight());
    EXPECT_FLOAT_EQ(View()->GetRotation(), 0.0f);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(game->IsMenuOpen());
    EXPECT_FALSE(menu->get_IsShown());
}

TEST_F(InGameMenuTest, TheSwitchesFlipTheirOptionsAtOnceAndWriteTheProfileOnlyWhenChanged)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<InGameMenu> menu = Menu();
    GameInProgress()->SetActiveMode(GameController::kMenuPanel);
    RunUntilLanded(menu);
    // Cleared after the landing, so the events of opening are not among those of the switches.
    s_Ui.clear();

    const std::string palette = std::to_string(menu->GetPaletteToggle()->get_AudioTag());
    menu->GetPaletteToggle()->Activate();
    EXPECT_TRUE(store->GetAlternatePalette());
    EXPECT_TRUE(menu->GetPaletteToggle()->get_IsOn());
    EXPECT_EQ(menu->GetPaletteToggle()->GetShownIcon()->get_Kind(), 13);
    menu->GetPaletteToggle()->Activate();
    EXPECT_FALSE(store->GetAlternatePalette());
    std::vector<std::string> switched;
    // rfind(..., 0) == 0 tests for a prefix: only lines starting with 32 (switched on) or 64
    // (switched off) are kept, whatever else a press posts.
    for (const std::string& line : s_Ui)
        if (line.rfind("32", 0) == 0 || line.rfind("64", 0) == 0)
            switched.push_back(line);
    EXPECT_EQ(switched, (std::vector<std::string>{"32 from " + palette, "64 from " + palette}));
    // Back where it was: closing writes nothing.
    GameInProgress()->SetActiveMode(-1);
    RunUntilLanded(menu);
    EXPECT_FALSE(ProfileWritten());

    GameInProgress()->SetActiveMode(GameController::kMenuPanel);
    RunUntilLanded(menu);
    menu->GetSoundToggle()->Activate();
    EXPECT_FALSE(store->GetSoundOn());
    EXPECT_EQ(menu->GetSoundToggle()->GetShownIcon()->get_Kind(), 11);
    GameInProgress()->SetActiveMode(-1);
    // Checked with no frame run since the close: the write happens in the closing call, not on
    // landing.
    EXPECT_TRUE(ProfileWritten());
}

TEST_F(InGameMenuTest, RowActions)
{
    Ref<GameController> game = GameInProgress();
    Ref<InGameMenu> menu = Menu();

    // Continue writes the profile and closes the menu.
    game->SetActiveMode(GameController::kMenuPanel);
    RunUntilLanded(menu);
    // The row's handler is called directly. It writes the profile although no option changed,
    // unlike a close through SetActiveMode(-1).
    menu->ExitMode(nullptr, nullptr);
    EXPECT_TRUE(ProfileWritten());
    EXPECT_EQ(game->GetActivePanel(), -1);
    RunUntilLanded(menu);
    EXPECT_FALSE(game->IsPaused());
    RemoveProfileFile();

    // Play again records the result, starts the game again and closes the
    // menu.
    game->SetActiveMode(GameController::kMenuPanel);
    RunUntilLanded(menu);
    // Set forward by hand, so a time below 30 afterwards shows that the clock began again.
    game->GetWorld()->GetClock()->time = 30.0f;
    menu->RestartGame(nullptr, nullptr);
    EXPECT_FALSE(game->IsGameEnded());
    EXPECT_LT(game->GetWorld()->GetClock()->GetTime(), 30.0f);
    EXPECT_EQ(game->GetActivePanel(), -1);
    RunUntilLanded(menu);
    EXPECT_FALSE(game->IsMenuOpen());
}

TEST_F(InGameMenuTest, LeavingAFirstGameMarksItPlayedAndWritesTheProfile)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // Cleared first, so that the true found below can only come from leaving.
    store->SetHasPlayed(false);
    Ref<GameController> game = GameInProgress();
    Ref<InGameMenu> menu = Menu();
    game->SetActiveMode(GameController::kMenuPanel);
    RunUntilLanded(menu);
    menu->LeaveToMenu(nullptr, nullptr);
    EXPECT_TRUE(store->HasPlayed());
    EXPECT_TRUE(game->IsGameEnded());
    EXPECT_TRUE(ProfileWritten());
}

TEST_F(InGameMenuTest, PlayAgainIsDisabledInAScriptedGame)
{
    Ref<GameController> game = GameInProgress();
    Ref<InGameMenu> menu = Menu();
    game->SetActiveMode(GameController::kMenuPanel);
    // The same row in an unscripted game, to show that the script is what disables it.
    EXPECT_TRUE(menu->GetRow2()->get_IsEnabled());
    game->SetActiveMode(-1);
    RunUntilLanded(menu);

    // Given between two openings: the row's state is worked out anew each time the menu opens. An
    // empty sequence is enough, as having a script is what counts.
    game->script = New<Game::ScriptRunner>(New<Game::ScriptSequence>());
    game->SetActiveMode(GameController::kMenuPanel);
    EXPECT_FALSE(menu->GetRow2()->get_IsEnabled());
    game->script = nullptr;
}

}  // namespace
}  // namespace GameTests::hud_player::in_game_menu_tests

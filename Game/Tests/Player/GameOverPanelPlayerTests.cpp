// The game-over panel in the running player, over a game in progress on a
// small map (HudPlayer.h): what a game end shows in order (the framing of
// the end station, the card's texts, the buttons), the card's tilt, the
// rating decisions against the profile's counters, the button style on
// narrow stages, Continue into mode 1 and leaving to the menu.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_player::game_over_panel_tests
{

// A platform that asks through the system's prompt.
class PromptPlatform final : public Game::Platform
{
public:
    std::int32_t GetRatingPromptKind() override { return 1; }
    QUARN_CLASS("GameTests", PromptPlatform, Game::Platform) {}
};

namespace
{

using Game::GameOverPanel;
using Game::Platform;
using Game::ProfileStore;
using Game::Station;

class GameOverPanelTest : public HudPlayerTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the lines below already reach into the game in
        // progress.
        HudPlayerTest::SetUp();
        // The rating counters and the rated build live in the profile, so one left over from an
        // earlier test would shift the counts checked here.
        ProfileStore::ResetInstance();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // The profile keeps an ended game's result under its map's id.
        GameInProgress()->GetWorld()->GetMap()->id = quarn::Str("panel-test");
        s_MenuGames = 0;
        // The hook is static and outlives the fixture. It is kept here so that TearDown can put it
        // back for whatever test runs next.
        m_InstalledHook = GameOverPanel::ShowMainMenuHook;
        // With this in place LeaveToMenu adds to a count instead of opening a menu. The lambda
        // captures nothing, which is why the counter it raises has to be static.
        GameOverPanel::ShowMainMenuHook = [](Ref<GameController>) { ++s_MenuGames; };
    }
    void TearDown() override
    {
        GameOverPanel::ShowMainMenuHook = m_InstalledHook;
        ProfileStore::ResetInstance();
        HudPlayerTest::TearDown();
    }

    Ref<GameOverPanel> Panel()
    {
        return quarn::Cast<GameOverPanel>((*GameInProgress()->GetPanels())[GameController::kGameOverPanel]);
    }
    // The game ended at a station at (x, y), the view at the map's centre.
    Ref<Station> EndAt(float x, float y)
    {
        Ref<Game::WorldController> world = GameInProgress()->GetWorld();
        Ref<Station> station = world->AddStation(1, 0, false, -1, true, OmbraEngine::Vector2(x, y));
        // This only names the station and does not start the panel. It has to come before Enter,
        // which takes the station over as the panel's endStation.
        GameInProgress()->gameOverStation = station;
        return station;
    }
    // `seconds` of panel frames at 1/60 s.
    static void Run(const Ref<GameOverPanel>& panel, float seconds)
    {
        // Summing 1/60 in floats can land just short of the target, and a plain t < seconds would
        // then run one frame too many. The small margin stops that: 0.5 s gives 30 frames and 0.15
        // s gives 9.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 60.0f)
            panel->Update(Step(1.0f / 60.0f));
    }
    static std::vector<std::string> Captions(const Ref<Game::ScrollPanel>& panel)
    {
        std::vector<std::string> captions;
        // Members that are not text buttons are skipped, and the rest keep their order in the
        // group, so the comparisons in the tests check the order of the buttons as well as their
        // words.
        for (const Ref<Game::Button>& member : *panel->Group->Members)
            if (Ref<Game::TextButton> button = quarn::As<Game::TextButton>(member))
                captions.push_back(button->get_CaptionLabel()->get_Text()->ToUtf8());
        return captions;
    }
    static std::vector<std::string> Lines(const Ref<GameOverPanel>& panel)
    {
        std::vector<std::string> lines;
        for (const Ref<Game::TextLabel>& line : *panel->rowItems)
            lines.push_back(line->get_Text()->ToUtf8());
        return lines;
    }

    static inline int s_MenuGames = 0;
    GameOverPanel::ShowMenuHook m_InstalledHook = nullptr;
};

TEST_F(GameOverPanelTest, TheSlotHoldsAHiddenPanelOnTheMapsPanelLayer)
{
    Ref<GameOverPanel> panel = Panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Stack.Get(), GameInProgress()->GetWorld()->GetView()->GetPanelLayer().Get());
    EXPECT_FALSE(panel->get_Front()->get_IsVisible());
    // The inverse of the zoom the framing ends at. The panel lies on the map's own layer, so 3.25
    // times 1/3.25 brings it to its own size once the camera has arrived.
    EXPECT_FLOAT_EQ(panel->GetScaleX(), 1.0f / 3.25f);
    // Checks the empty slots too: a panel put into any slot other than these five fails here.
    for (std::int32_t slot = 0; slot < GameController::kPanelCount; ++slot)
        EXPECT_EQ(static_cast<bool>((*GameInProgress()->GetPanels())[slot]),
                  slot == GameController::kMenuPanel || slot == GameController::kGameOverPanel ||
                      slot == GameController::kRewardPanel || slot == GameController::kPicturePanel ||
                      slot == GameController::kHistoryPanel)
            << slot;
}

// Game end -> card and buttons at once, the front hidden until the delay
// has passed (the station pings then), the framing complete 2 s later.
TEST_F(GameOverPanelTest, AGameEndFramesTheStationThenShowsTheCardAndButtons)
{
    Ref<Station> station = EndAt(200.0f, 50.0f);
    GameInProgress()->GetScoreCounter()->count = 42;
    Ref<GameOverPanel> panel = Panel();
    // Drops what was recorded so far, so that the exact comparison below covers Enter alone.
    s_Events.clear();
    panel->Enter(nullptr);

    EXPECT_EQ(s_Events, (std::vector<std::string>{"-1:1024"}));
    EXPECT_TRUE(GameInProgress()->IsGameEnded());
    EXPECT_EQ(panel->endStation.Get(), station.Get());
    EXPECT_EQ(Captions(panel->get_MainPanel()), (std::vector<std::string>{"Play again", "Continue", "Leave"}));
    EXPECT_EQ(panel->buttonStyle, 512);
    EXPECT_EQ(Lines(panel), (std::vector<std::string>{"A station was overcrowded for too long.",
                                                      "42 passengers carried in 0 days."}));
    EXPECT_FALSE(panel->get_Front()->get_IsVisible());
    EXPECT_FLOAT_EQ(panel->revealDelay, 0.6f);
    EXPECT_FLOAT_EQ(panel->cardTilt, 22.5f) << "the view's centre lies left of the station";
    EXPECT_TRUE(panel->get_Front()->get_InputLocked());

    // 0.5 s is still inside the 0.6 s delay, so neither the front nor the ping may have come yet.
    Run(panel, 0.5f);
    EXPECT_FALSE(panel->get_Front()->get_IsVisible());
    EXPECT_FALSE(panel->pingDone);
    // Now 0.65 s in all, just past the delay. The reveal has run for about 0.05 s of its 2 s and
    // must still be near zero, which shows that it starts after the delay and not at Enter.
    Run(panel, 0.15f);
    EXPECT_TRUE(panel->get_Front()->get_IsVisible());
    EXPECT_TRUE(panel->pingDone);
    EXPECT_LT(panel->GetReveal(), 0.05f);

    // 1.65 s in all, or 1.05 s into the 2 s reveal, hence a value around one half. The wide bounds
    // leave room for the frame on which the delay ran out.
    Run(panel, 1.0f);
    EXPECT_GT(panel->GetReveal(), 0.4f);
    EXPECT_LT(panel->GetReveal(), 0.6f);
    // 2.7 s in all, a little beyond the 2.6 s that delay and reveal take together.
    Run(panel, 1.05f);
    EXPECT_FLOAT_EQ(panel->GetReveal(), 1.0f);
    EXPECT_FALSE(panel->IsRevealRunning());
    Ref<Game::WorldController> world = GameInProgress()->GetWorld();
    // Zoom and turn undo the panel's own scale of 1/3.25 and its tilt of 22.5 degrees, so the card
    // ends upright and at full size on the screen while the map is turned.
    EXPECT_FLOAT_EQ(world->GetZoom(), 3.25f);
    EXPECT_FLOAT_EQ(world->GetView()->GetRotation(), -22.5f);
    EXPECT_EQ(panel->get_Front()->get_Alpha(), 255);
    EXPECT_FALSE(panel->get_Front()->get_InputLocked()) << "unlocked once shown";
}

TEST_F(GameOverPanelTest, TheCardTiltsAwayFromTheFramingPoint)
{
    struct Row
    {
        float frameX;
        float stationX;
        float tilt;
    };
    // The last row is the tie: a station exactly at the framing point tilts the card the positive
    // way, as one to the right does.
    for (const Row& row : {Row{0.0f, 100.0f, 22.5f}, Row{0.0f, -100.0f, -22.5f}, Row{5.0f, 5.0f, 22.5f}})
        EXPECT_FLOAT_EQ(GameOverPanel::TiltFor(row.frameX, row.stationX), row.tilt) << row.stationX;
    // The same rule through Enter, with the station left of the view's centre. The tilt must reach
    // the panel's rotation as well as the stored field.
    EndAt(-300.0f, 0.0f);
    Panel()->Enter(nullptr);
    EXPECT_FLOAT_EQ(Panel()->cardTilt, -22.5f);
    EXPECT_FLOAT_EQ(Panel()->GetRotation(), -22.5f);
}

TEST_F(GameOverPanelTest, TheButtonStyleNarrowsForWideLabels)
{
    struct Row
    {
        float widest;
        std::int32_t style;
        bool longContinue;
    };
    // On a stage 1000 units wide.
    const Row rows[] = {
        {600.0f, 512, false}, {700.0f, 512, false}, {701.0f, 128, false},
        {820.0f, 128, false}, {821.0f, 32, false},  {1501.0f, 32, true},
    };
    // The rows sit on both sides of each limit: 700 of 1000 units keeps style 512 and 701 drops to
    // 128, then 820 keeps 128 and 821 drops to 32. The long Continue is a separate answer: 821
    // already has the narrowest style without it, 1501 has both.
    for (const Row& row : rows)
    {
        EXPECT_EQ(GameOverPanel::ChooseButtonStyle(row.widest, 1000.0f), row.style) << row.widest;
        EXPECT_EQ(GameOverPanel::IsLongContinue(row.widest, 1000.0f), row.longContinue) << row.widest;
    }
}

TEST_F(GameOverPanelTest, RatingNeedsAStoreAnUnratedProfileAndTheThirdWeek)
{
    auto platform = New<Platform>();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    EXPECT_FALSE(GameOverPanel::IsRatingEligible(platform, store, 5)) << "no store address";
    platform->set_StoreUrl(quarn::Str("https://store.example.com/metro"));
    EXPECT_FALSE(GameOverPanel::IsRatingEligible(platform, store, 2)) << "week 2";
    EXPECT_TRUE(GameOverPanel::IsRatingEligible(platform, store, 3));
    // Comes last because the rated build stays in the profile and blocks each later check. Week 9
    // with a store address would otherwise pass.
    store->SetRatedBuild(1);
    EXPECT_FALSE(GameOverPanel::IsRatingEligible(platform, store, 9)) << "any rated build blocks";
}

TEST_F(GameOverPanelTest, TheSystemPromptComesFromTheFifthEligibleEnd)
{
    auto platform = New<PromptPlatform>();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    std::vector<bool> asks;
    // Each call counts one more game end in the profile, so the question changes the answer to the
    // next one. The sixth call is true again: asking does not start the count over. No store
    // address is set here, so eligibility is not part of this decision.
    for (int end = 0; end < 6; ++end)
        asks.push_back(GameOverPanel::ShouldAskSystemReview(platform, store));
    EXPECT_EQ(asks, (std::vector<bool>{false, false, false, false, true, true}));
    EXPECT_FALSE(GameOverPanel::ShouldOfferRateButton(platform, store, false, 1)) << "mode 1 shows no button";
}

TEST_F(GameOverPanelTest, TheRateButtonFollowsItsCounter)
{
    auto platform = New<Platform>();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    struct Row
    {
        std::int32_t counter;
        std::int32_t draw;
        bool offered;
        std::int32_t after;
    };
    // A refusal raises the counter by one and an offer sets it back to 0. At counter 1 the draw
    // decides: draw 1 offers at once, draw 0 refuses and leaves 2, from where even draw 0 offers.
    const Row rows[] = {{0, 1, false, 1}, {1, 0, false, 2}, {1, 1, true, 0}, {2, 0, true, 0}, {5, 0, true, 0}};
    for (const Row& row : rows)
    {
        // Set anew for each row, since the call below writes the counter.
        store->SetRatingCounterB(row.counter);
        EXPECT_EQ(GameOverPanel::ShouldOfferRateButton(platform, store, false, row.draw), row.offered)
            << row.counter << "/" << row.draw;
        EXPECT_EQ(store->GetRatingCounterB(), row.after) << row.counter << "/" << row.draw;
    }
    // At counter 2 the button would be due. Suppression has to refuse it without touching the
    // counter, so the offer is not used up.
    store->SetRatingCounterB(2);
    EXPECT_FALSE(GameOverPanel::ShouldOfferRateButton(platform, store, true, 0)) << "prompts suppressed";
    EXPECT_EQ(store->GetRatingCounterB(), 2);
}

TEST_F(GameOverPanelTest, RatingOnceBlocksEveryLaterAsk)
{
    auto platform = New<Platform>();
    platform->set_StoreUrl(quarn::Str("https://store.example.com/metro"));
    Platform::Text kept = platform->get_StoreUrl();
    EndAt(100.0f, 0.0f);
    // 20 s a day, 7 days a week, 4 weeks: 560 s, which is past the third week that rating needs.
    GameInProgress()->GetWorld()->GetClock()->SetTime(20.0f * 7.0f * 4.0f);
    // At 2 the button is offered even on draw 0, so the test does not hang on the draw Enter
    // makes.
    ProfileStore::GetInstance()->SetRatingCounterB(2);
    Ref<GameOverPanel> panel = Panel();
    panel->Enter(nullptr);
    ASSERT_TRUE(panel->rateButton) << "week 4, counter 2";
    EXPECT_EQ(Captions(panel->get_MainPanel()).back(), "Rate the game");
    panel->Rate(nullptr, nullptr);
    EXPECT_NE(ProfileStore::GetInstance()->GetRatedBuild(), 0);
    EXPECT_FALSE(panel->rateButton->get_IsEnabled());
    ProfileStore::GetInstance()->SetRatingCounterB(2);
    EXPECT_FALSE(GameOverPanel::IsRatingEligible(platform, ProfileStore::GetInstance(), 9));
    EXPECT_EQ(platform->get_StoreUrl().Get(), kept.Get());
}

TEST_F(GameOverPanelTest, ContinuePlaysOnInModeOneAfterTheRevealOut)
{
    EndAt(150.0f, 0.0f);
    Ref<GameOverPanel> panel = Panel();
    panel->Enter(nullptr);
    // Longer than the 0.6 s delay and the 2 s reveal together, so Continue starts from a fully
    // shown card.
    Run(panel, 2.7f);
    s_Events.clear();
    panel->Continue(nullptr, nullptr);
    // The camera's flight back, then the clock's event to the music (no
    // interface event: sub-type 0).
    EXPECT_EQ(s_Events, (std::vector<std::string>{"-1:512", "-1:0"}));
    EXPECT_TRUE(panel->continueRequested);
    Run(panel, 1.0f);
    EXPECT_EQ(GameInProgress()->GetGameMode(), GameController::kModeNormal) << "the reveal runs out first";
    // 2.1 s since Continue, past the 2 s the reveal takes to run back. Only now may the mode
    // change and the end state be cleared.
    Run(panel, 1.1f);
    EXPECT_EQ(GameInProgress()->GetGameMode(), GameController::kModeRate);
    EXPECT_FALSE(GameInProgress()->IsGameEnded());
    EXPECT_FALSE(GameInProgress()->GetGameOverStation());
    EXPECT_EQ(GameInProgress()->GetActivePanel(), -1);
    EXPECT_FALSE(panel->get_IsShown());
    EXPECT_FLOAT_EQ(GameInProgress()->GetWorld()->GetView()->GetRotation(), 0.0f);
}

TEST_F(GameOverPanelTest, LeavingMarksTheGameEndedAndOpensTheMenuOnce)
{
    EndAt(150.0f, 0.0f);
    Ref<GameOverPanel> panel = Panel();
    panel->Enter(nullptr);
    // Enter has already marked the game as ended. Clearing the mark shows that LeaveToMenu sets it
    // by itself.
    GameInProgress()->gameEnded = false;
    panel->LeaveToMenu(nullptr, nullptr);
    // A second press must not open a second menu, hence the count of one below.
    panel->LeaveToMenu(nullptr, nullptr);
    EXPECT_TRUE(GameInProgress()->IsGameEnded());
    EXPECT_EQ(s_MenuGames, 1);
    EXPECT_TRUE(panel->get_Front()->get_InputLocked());
}

TEST_F(GameOverPanelTest, AChallengeOffersNoContinueAndNoReplay)
{
    // Set before Enter, which builds the buttons.
    GameInProgress()->SetChallenge(true);
    EndAt(150.0f, 0.0f);
    Ref<GameOverPanel> panel = Panel();
    panel->Enter(nullptr);
    EXPECT_EQ(Captions(panel->get_MainPanel()), (std::vector<std::string>{"Play again", "Leave"}));
    // The replay button stays in the list but is disabled, whereas Continue is left out
    // altogether.
    Ref<Game::TextButton> again = quarn::As<Game::TextButton>((*panel->get_MainPanel()->Group->Members)[0]);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->get_IsEnabled());
}

}  // namespace
}  // namespace GameTests::hud_player::game_over_panel_tests

QUARN_DEFINE(GameTests::hud_player::game_over_panel_tests::PromptPlatform);

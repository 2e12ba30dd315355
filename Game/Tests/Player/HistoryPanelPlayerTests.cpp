// The history panel in the running player, over a game on the playable map
// with five snapshots: what opening shows, the scrubber's snapshots, play
// from the end, and sharing (nothing while an export runs; the controls
// back and the scrubber at 0 after it).

#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/NetworkHistory.h"
#include "Game/App/Screens/HistoryPanel.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Platform.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::history_panel_tests
{
namespace
{

using Game::GameController;
using Game::HistoryPanel;
using Game::NetworkSnapshot;

// The widget kit's player (engine-font slots) on the map content.
class HistoryPanelInPlayer : public WidgetKitPlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    // GoogleTest calls this once before the first test of the fixture. The static of the same name
    // hides the base's, so the suite's data is built from the map content above.
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        m_Platform = New<Game::Platform>();
        Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(quarn::Str("vessmouth"));
        auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(4), 0, false);
        // The preset stations go in before the controller is built, because the history takes its
        // first snapshot only of a world that has stations.
        for (const Ref<Game::StationDefinition>& preset : *map->GetPresetStations())
            world->AddStation(preset->GetShape(), 0, false, -1, false, preset->GetPosition());
        Ref<GameController> game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
        m_Game = quarn::Handle<GameController>(game);
        Layers()->GetMainStack()->AddChild(game->GetWorldRoot());
        Ref<Game::NetworkHistory> history = game->GetNetworkHistory();
        EXPECT_EQ(history->GetCount(), 1) << "the first snapshot of a game with stations";
        // One snapshot already exists, so four more, at times 1 to 4, give indices 0 to 4. The
        // index and duration checks in the tests below rest on this total of five.
        for (int i = 1; i < 5; ++i)
            history->snapshots->Add(New<NetworkSnapshot>(world, static_cast<float>(i)));
    }
    void TearDown() override
    {
        // Leave runs only while the game still has a world, and before the base class takes down
        // what the game was built on.
        if (m_Game.Get() && m_Game.Get()->GetWorld())
            m_Game.Get()->Leave();
        WidgetKitPlayerTest::TearDown();
    }

    Ref<GameController> Game() { return m_Game.Get(); }
    Ref<HistoryPanel> Panel()
    {
        return quarn::Cast<HistoryPanel>((*Game()->GetPanels())[GameController::kHistoryPanel]);
    }

    quarn::Handle<Game::Platform> m_Platform;
    quarn::Handle<GameController> m_Game;
};

TEST_F(HistoryPanelInPlayer, OpeningShowsTheFirstSnapshotEitherWay)
{
    Ref<HistoryPanel> panel = Panel();
    ASSERT_TRUE(panel);
    panel->Open();
    EXPECT_EQ(panel->shownIndex, 0) << "at once with the scrubber at 0";
    EXPECT_EQ(Game()->GetNetworkHistory()->GetReplayWorld()->GetView()->GetParent().Get(),
              panel->replayContainer.Get());
    panel->Close();

    // Moving the scrubber works on a closed panel too: 0.5 of five snapshots is 2.5, cut down to
    // index 2. That gives the next Open a value to change back, so this time the scrubber's event
    // fires.
    panel->scrubber->SetValue(0.5f);
    EXPECT_EQ(panel->shownIndex, 2);
    panel->Open();
    EXPECT_FLOAT_EQ(panel->scrubber->get_Value(), 0.0f);
    EXPECT_EQ(panel->shownIndex, 0) << "through the scrubber's event";
}

// The corner button (Escape) goes back where the panel came from: none
// when the game had no panel open, the reward panel's slot when it did.
TEST_F(HistoryPanelInPlayer, TheCornerGoesBackToTheSlotItCameFrom)
{
    Ref<HistoryPanel> panel = Panel();
    const std::int32_t from[] = {-1, GameController::kRewardPanel};
    for (std::int32_t slot : from)
    {
        SCOPED_TRACE(slot);
        // The slot to return to has to be active before the history panel opens, since the panel
        // takes returnSlot from the mode it replaces.
        Game()->SetActiveMode(slot);
        Game()->SetActiveMode(GameController::kHistoryPanel);
        ASSERT_TRUE(panel->get_IsShown());
        EXPECT_EQ(panel->returnSlot, slot);
        ASSERT_TRUE(panel->Corner);
        EXPECT_EQ(panel->get_CornerIcon(), HistoryPanel::kCornerIcon);
        (*panel->Corner->Group->Members)[0]->Activate();
        EXPECT_EQ(Game()->GetActivePanel(), slot);
        EXPECT_FALSE(panel->get_IsShown());
        // Back to no open panel, so the reward slot of one round does not carry over into what
        // follows.
        Game()->SetActiveMode(-1);
    }
}

TEST_F(HistoryPanelInPlayer, TheScrubberPicksTheSnapshot)
{
    Ref<HistoryPanel> panel = Panel();
    panel->Open();
    // The index is the value times five, rounded down and held at the last snapshot: 0.19 gives
    // 0.95 and index 0, 0.79 gives 3.95 and index 3, while 1.0 gives 5 and is held at 4.
    const struct
    {
        float value;
        std::int32_t index;
    } rows[] = {{0.19f, 0}, {0.2f, 1}, {0.79f, 3}, {0.99f, 4}, {1.0f, 4}, {0.0f, 0}};
    for (const auto& row : rows)
    {
        panel->scrubber->SetValue(row.value);
        EXPECT_EQ(panel->shownIndex, row.index) << row.value;
    }
}

TEST_F(HistoryPanelInPlayer, PlayFromTheEndStartsAgainWithThePauseButton)
{
    Ref<HistoryPanel> panel = Panel();
    panel->Open();
    panel->ToEnd();
    EXPECT_EQ(panel->shownIndex, 4);
    panel->Play();
    EXPECT_TRUE(panel->GetButton(HistoryPanel::kPause)->get_IsVisible());
    EXPECT_FALSE(panel->GetButton(HistoryPanel::kPlay)->get_IsVisible());
    // From 0 again: 5 snapshots at 0.4 s, 2 s.
    ASSERT_TRUE(panel->scrubber->FillTween);
    EXPECT_FLOAT_EQ(panel->scrubber->FillTween->GetDuration(), 2.0f);
    // The last snapshot was at the scrubber's far end, so a value near 0 shows that Play rewound
    // before it began to fill.
    EXPECT_LT(panel->scrubber->get_Value(), 0.1f);
    panel->Pause();
    EXPECT_TRUE(panel->GetButton(HistoryPanel::kPlay)->get_IsVisible());
    EXPECT_FALSE(panel->GetButton(HistoryPanel::kPause)->get_IsVisible());
}

TEST_F(HistoryPanelInPlayer, SharingLocksTheControlsUntilTheExportEnds)
{
    Ref<HistoryPanel> panel = Panel();
    panel->Open();
    panel->Share();
    Ref<Game::NetworkHistory> history = Game()->GetNetworkHistory();
    ASSERT_TRUE(history->IsExporting());
    // The world was built in SetUp and no train has run in it, hence zero passengers.
    EXPECT_EQ(panel->ShareText()->ToUtf8(), "Vessmouth: 0 passengers");
    EXPECT_FALSE(panel->GetButton(HistoryPanel::kPlay)->get_IsEnabled());
    EXPECT_FALSE(panel->shareButton->get_IsEnabled());
    auto step = New<Game::TimeStep>();
    // The first Update exports one snapshot and shows the progress on the scrubber: one of five is
    // 0.2.
    panel->Update(step);
    EXPECT_EQ(history->exportIndex, 1);
    EXPECT_FLOAT_EQ(panel->scrubber->get_Value(), 0.2f) << "the progress";
    panel->Share();
    EXPECT_EQ(history->exportIndex, 1) << "nothing while the export runs";
    // The limit of 10 frames ends the loop even when the export stalls; the next check then
    // reports the failure instead of the run hanging.
    for (int frame = 0; frame < 10 && history->IsExporting(); ++frame)
        panel->Update(step);
    EXPECT_FALSE(history->IsExporting());
    // During the export the scrubber stood for progress. Its return to 0 must also bring the shown
    // snapshot back to index 0, or the two would disagree.
    EXPECT_FLOAT_EQ(panel->scrubber->get_Value(), 0.0f);
    EXPECT_EQ(panel->shownIndex, 0);
    EXPECT_TRUE(panel->GetButton(HistoryPanel::kPlay)->get_IsEnabled());
    EXPECT_TRUE(panel->shareButton->get_IsEnabled());
    EXPECT_FALSE(panel->get_Front()->get_InputLocked());
}

TEST_F(HistoryPanelInPlayer, ClosingDuringAnExportCancelsIt)
{
    Ref<HistoryPanel> panel = Panel();
    panel->Open();
    panel->Share();
    panel->Update(New<Game::TimeStep>());
    // One of the five snapshots has been exported here, so Close meets a running export. It has to
    // drop the render target and unlock the controls, or the panel would open locked the next
    // time.
    panel->Close();
    Ref<Game::NetworkHistory> history = Game()->GetNetworkHistory();
    EXPECT_FALSE(history->IsExporting());
    EXPECT_FALSE(history->renderTarget);
    EXPECT_TRUE(panel->shareButton->get_IsEnabled());
}

}  // namespace
}  // namespace GameTests::widget_kit_player::history_panel_tests

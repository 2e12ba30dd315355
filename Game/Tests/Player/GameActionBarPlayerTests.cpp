// The game action bar in the running player, over a scripted game
// (HudScreenPlayer.h) and a recorder backend of the test's own: which
// buttons a device gets, their layout from right to left, the mode buttons'
// calls and the record and preview buttons over the recorder's states.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/NativePlugins/ReplayKit.h"
#include "Game/Services/ScreenRecorder.h"
#include "Game/Tests/Support/HudScreenPlayer.h"
#include "Game/UI/Screens/InGame/GameActionBar.h"

namespace GameTests::hud_screen_player::game_action_bar_tests
{
namespace
{

using Game::GameActionBar;

// A recorder whose recording begins only when the test says so, as a real
// one begins after the system's consent.
class SlowRecorder final : public NativePlugins::ScreenRecorderBackend
{
public:
    bool Exists() const override { return true; }
    bool IsAvailable() const override { return true; }
    bool IsRecording() const override { return recording; }
    void SetDelegate(NativePlugins::ScreenRecorderDelegate*) override {}
    void StartRecording(bool, StartHandler) override { ++starts; }
    void StopRecording(StopHandler handler) override
    {
        ++stops;
        recording = false;
        handler(std::make_shared<NativePlugins::PreviewViewController>(), nullptr);  // quarn-lint: allow (native)
    }
    bool recording = false;
    int starts = 0;
    int stops = 0;
};

class GameActionBarTest : public HudScreenPlayerTest
{
protected:
    void TearDown() override
    {
        Game::ScreenRecorder::Discard();
        NativePlugins::SetScreenRecorderBackend(nullptr);
        HudScreenPlayerTest::TearDown();
    }
    Ref<GameActionBar> MakeBar(bool recordMode)
    {
        auto bar = New<GameActionBar>(GameInProgress(), recordMode);
        bar->AttachToOverlay(false);
        bar->get_Front()->AddPanel(bar->BuildBar());
        return bar;
    }
    void UseRecorder() { NativePlugins::SetScreenRecorderBackend(&m_Recorder); }
    SlowRecorder m_Recorder;
};

TEST_F(GameActionBarTest, ADeviceWithoutARecorderGetsNeitherRecorderButton)
{
    for (bool recordMode : {false, true})
    {
        Ref<GameActionBar> bar = MakeBar(recordMode);
        EXPECT_EQ(bar->get_BarButtons()->Count(), 2) << recordMode;
        EXPECT_FALSE(bar->RecordButton) << recordMode;
        EXPECT_FALSE(bar->PreviewButton) << recordMode;
        EXPECT_FALSE(bar->ThirdButton) << "a desktop control";
        EXPECT_EQ((*bar->get_BarButtons())[0]->get_AudioTag(), 1024);
        EXPECT_EQ((*bar->get_BarButtons())[1]->get_AudioTag(), 0x800000);
        EXPECT_EQ((*bar->get_BarButtons())[1].Get(), bar->SecondButton.Get());
    }
}

TEST_F(GameActionBarTest, TheModeButtonsAndTheZoomReset)
{
    Ref<GameActionBar> bar = MakeBar(false);
    (*bar->get_BarButtons())[0]->Activate();
    bar->SecondButton->Activate();
    bar->ResetZoom();
    EXPECT_EQ(s_Fake.calls, (std::vector<std::string>{"mode 3", "mode 4", "zoom 0"}));
}

// The mode-4 button shows, enabled, only for more than one entry of the
// game's list; without the desktop's third button it is hidden otherwise.
TEST_F(GameActionBarTest, TheSecondButtonFollowsTheGamesList)
{
    struct Case
    {
        std::int32_t entries;
        bool visible;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{5, true}})
    {
        s_Fake.modeEntries = c.entries;
        Ref<GameActionBar> bar = MakeBar(false);
        bar->Refresh();
        EXPECT_EQ(bar->SecondButton->get_IsVisible(), c.visible) << c.entries << " entries";
        EXPECT_EQ(bar->SecondButton->get_IsEnabled(), true) << c.entries << " entries";
    }
}

// Right to left: neighbouring centres 0.55 of the two buttons' widths apart
// (h_i = 0.55 × button i's width; the record button is the wider one). The
// index, not the visible order, decides whether the first step is taken.
TEST_F(GameActionBarTest, LayoutRunsRightToLeft)
{
    UseRecorder();
    struct Case
    {
        const char* name;
        bool visible[3];
        float steps[3][3];  // button i's x in h_0, h_1, h_2; hidden: unused
    };
    const Case cases[] = {
        {"all", {true, true, true}, {{0, 0, 0}, {-1, -1, 0}, {-1, -2, -1}}},
        {"first hidden", {false, true, true}, {{0, 0, 0}, {0, -1, 0}, {0, -2, -1}}},
        {"middle hidden", {true, false, true}, {{0, 0, 0}, {0, 0, 0}, {-1, 0, -1}}},
        {"only the last", {false, false, true}, {{0, 0, 0}, {0, 0, 0}, {0, 0, -1}}},
    };
    for (const Case& c : cases)
    {
        Ref<GameActionBar> bar = MakeBar(true);
        ASSERT_EQ(bar->get_BarButtons()->Count(), 3);
        float h[3];
        for (std::int32_t i = 0; i < 3; ++i)
        {
            Ref<Game::TextButton> button = (*bar->get_BarButtons())[i];
            h[i] = 0.55f * button->GetBounds().width;
            button->set_IsVisible(c.visible[i]);
        }
        EXPECT_GT(h[2], h[1]) << "the record button reserves room for its marker";
        bar->LayoutButtons();
        for (std::int32_t i = 0; i < 3; ++i)
        {
            if (!c.visible[i])
                continue;
            const float x = c.steps[i][0] * h[0] + c.steps[i][1] * h[1] + c.steps[i][2] * h[2];
            EXPECT_NEAR((*bar->get_BarButtons())[i]->get_X(), x, 1e-3f) << c.name << ", button " << i;
        }
    }
}

// Two presses before the recording begins both start it and both mark the
// start pending; the pulse starts once the recorder records; a press while
// recording stops with the preview asked for.
TEST_F(GameActionBarTest, RecordButtonOverTheRecordersStates)
{
    UseRecorder();
    Ref<GameActionBar> bar = MakeBar(true);
    ASSERT_TRUE(bar->RecordButton);
    EXPECT_FALSE(bar->PreviewButton);
    bar->Refresh();
    EXPECT_FALSE(bar->RecordButton->get_IsPulsing());

    bar->OnRecord(bar->RecordButton, nullptr);
    EXPECT_TRUE(bar->get_StartPending());
    EXPECT_EQ(m_Recorder.starts, 1);
    bar->Update(Step(0.1f));
    EXPECT_FALSE(bar->RecordButton->get_IsPulsing()) << "not recording yet";
    bar->OnRecord(bar->RecordButton, nullptr);
    EXPECT_TRUE(bar->get_StartPending());
    EXPECT_EQ(m_Recorder.starts, 2) << "started again";

    m_Recorder.recording = true;
    bar->Update(Step(0.1f));
    EXPECT_TRUE(bar->RecordButton->get_IsPulsing());
    EXPECT_FALSE(bar->get_StartPending());

    bar->OnRecord(bar->RecordButton, nullptr);
    EXPECT_EQ(m_Recorder.stops, 1);
    EXPECT_FALSE(bar->RecordButton->get_IsPulsing());
    EXPECT_TRUE(Game::ScreenRecorder::IsPreviewReady());
    EXPECT_EQ(m_Recorder.starts, 2) << "a stop starts nothing";
}

TEST_F(GameActionBarTest, RefreshMatchesThePulseToTheRecorder)
{
    UseRecorder();
    Ref<GameActionBar> bar = MakeBar(true);
    m_Recorder.recording = true;
    bar->Refresh();
    EXPECT_TRUE(bar->RecordButton->get_IsPulsing());
    m_Recorder.recording = false;
    bar->Refresh();
    EXPECT_FALSE(bar->RecordButton->get_IsPulsing());
    EXPECT_FLOAT_EQ(bar->RecordButton->get_PulseValue(), 0.0f) << "stopped and reset";
}

// The preview button shows while recording or while a preview is ready;
// showing the preview disables and hides it.
TEST_F(GameActionBarTest, PreviewButtonOverTheRecordersStates)
{
    UseRecorder();
    Ref<GameActionBar> bar = MakeBar(false);
    ASSERT_TRUE(bar->PreviewButton);
    EXPECT_FALSE(bar->RecordButton);
    bar->Refresh();
    EXPECT_FALSE(bar->PreviewButton->get_IsVisible()) << "nothing recorded";
    m_Recorder.recording = true;
    bar->Refresh();
    EXPECT_TRUE(bar->PreviewButton->get_IsVisible());
    EXPECT_TRUE(bar->PreviewButton->get_IsEnabled());
    Game::ScreenRecorder::StopRecording(false);
    bar->Refresh();
    EXPECT_TRUE(bar->PreviewButton->get_IsVisible()) << "a preview is ready";
    bar->PreviewButton->Activate();
    EXPECT_FALSE(bar->PreviewButton->get_IsVisible());
    EXPECT_FALSE(bar->PreviewButton->get_IsEnabled());
    EXPECT_TRUE(NativePlugins::SharedReplayKitContext().GetPreviewViewController()) << "shown";
}

}  // namespace
}  // namespace GameTests::hud_screen_player::game_action_bar_tests

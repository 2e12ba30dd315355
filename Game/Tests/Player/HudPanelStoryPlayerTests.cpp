// Stories of the player's stock told to the HUD's side panels in the
// running player, frame by frame at 1/8 s of game time: what each frame's
// update leaves in the queue and its timers, which buttons are revealed or
// pulse, what was posted to the sound director and how far each cell
// reaches.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/Hud/KindButton.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Tests/Support/HudPanelPlayer.h"

namespace GameTests::hud_panel_player::hud_panel_story_tests
{
namespace
{

using Game::HudAction;
using Game::KindButton;
using Game::LineButton;

constexpr float kFrame = 0.125f;

std::string Number(float value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.3g", value + 0.0f);
    return text;
}

class HudPanelStory : public HudPanelPlayerTest
{
protected:
    // One frame of the panel and what it left: the queue (code/line/kind),
    // the queue and reveal timers, the revealed (r) and pulsing (p) buttons
    // by cell, the cells' extents and the events posted in the frame.
    std::string Frame(const Ref<HudPanel>& panel)
    {
        s_HudEvents.clear();
        // As the game's frame does: due pulses start, then the panel runs.
        panel->FirePulses();
        panel->Update(Step(kFrame), false);
        std::string text = "q[";
        for (const HudAction& action : *panel->get_ActionQueue())
            text += std::to_string(action.Code) + "/" + std::to_string(action.Line) + "/" +
                    std::to_string(action.Kind) + " ";
        text += "] qt " + Number(panel->get_QueueTimer()) + " rt " + Number(panel->get_RevealTimer()) + " |";
        for (const Ref<HudSlot>& slot : *panel->get_Slots())
        {
            text += " " + Number(slot->GetExtent());
            if (Ref<Game::HudButton> button = slot->get_Button())
            {
                if (button->get_IsRevealed())
                    text += "r";
                if (button->get_IsPulsing())
                    text += "p";
            }
        }
        for (const std::string& event : s_HudEvents)
            text += " | " + event;
        return text;
    }

    std::vector<std::string> Frames(const Ref<HudPanel>& panel, int count)
    {
        std::vector<std::string> trace;
        for (int i = 0; i < count; ++i)
            trace.push_back(Frame(panel));
        return trace;
    }
};

// The trace against the frames the story expects, frame by frame.
void ExpectTrace(const std::vector<std::string>& trace, const std::vector<std::string>& expected)
{
    ASSERT_EQ(trace.size(), expected.size());
    for (std::size_t i = 0; i < trace.size(); ++i)
        EXPECT_EQ(trace[i], expected[i]) << "frame " << i + 1;
}

TEST_F(HudPanelStory, ALineIsAddedRevealedAndSweptAway)
{
    Ref<HudPanel> panel = LinesPanel();
    Grant(1);
    panel->OnTallyChanged(1);
    AddLine(0);
    panel->OnLineChanged(0, true);
    // Frame 1 reveals the four line buttons 1/30 s apart and holds the
    // queue for the longest reveal (0.85 s) and 0.25; the line's own action
    // posts its event once that ran out; the sweep follows 0.5 s after it
    // (a side panel's buttons stay where they are, only the flag clears).
    const std::vector<std::string> expected = {
        "q[5/0/0 ] qt 0.975 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[5/0/0 ] qt 0.85 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[5/0/0 ] qt 0.725 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[5/0/0 ] qt 0.6 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[5/0/0 ] qt 0.475 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[5/0/0 ] qt 0.35 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[5/0/0 ] qt 0.225 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[5/0/0 ] qt 0.1 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[] qt 0.725 rt 0.375 | 59.8r 59.8r 59.8r 59.8r | added 0",
        "q[] qt 0.6 rt 0.25 | 59.8r 59.8r 59.8r 59.8r",
        "q[] qt 0.475 rt 0.125 | 59.8r 59.8r 59.8r 59.8r",
        "q[] qt 0.35 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt 0.225 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt 0.1 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt -1 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt -1 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt -1 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt -1 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt -1 rt -1 | 59.8 59.8 59.8 59.8",
        "q[] qt -1 rt -1 | 59.8 59.8 59.8 59.8",
    };
    ExpectTrace(Frames(panel, 20), expected);
}

TEST_F(HudPanelStory, AKindIsGainedShownAndPulsesUntilLost)
{
    Ref<HudPanel> panel = KindsPanel();
    Grant(4, 2);
    panel->OnTallyChanged(4);
    panel->OnKindAvailability(4, true);
    std::vector<std::string> trace = Frames(panel, 12);
    panel->OnKindAvailability(4, false);
    for (const std::string& line : Frames(panel, 8))
        trace.push_back(line);
    // The quick reveal has nothing to wait for (the button is already in),
    // so the pulse plays in the same frame; the cell grows elastically from
    // the frame its count shows; the pulse holds the sweep off until the
    // kind is lost (frame 13), then the sweep runs its 0.5 s.
    const std::vector<std::string> expected = {
        "q[] qt 0.625 rt 0.5 | 0 0 0rp 0 0 0 0 0",    "q[] qt 0.5 rt 0.5 | 0 0 85rp 0 0 0 0 0",
        "q[] qt 0.375 rt 0.5 | 0 0 76.5rp 0 0 0 0 0", "q[] qt 0.25 rt 0.5 | 0 0 59.5rp 0 0 0 0 0",
        "q[] qt 0.125 rt 0.5 | 0 0 70.1rp 0 0 0 0 0", "q[] qt -1 rt 0.5 | 0 0 69.1rp 0 0 0 0 0",
        "q[] qt -1 rt 0.5 | 0 0 66.9rp 0 0 0 0 0",    "q[] qt -1 rt 0.5 | 0 0 68.3rp 0 0 0 0 0",
        "q[] qt -1 rt 0.5 | 0 0 68.1rp 0 0 0 0 0",    "q[] qt -1 rt 0.5 | 0 0 67.9rp 0 0 0 0 0",
        "q[] qt -1 rt 0.5 | 0 0 68rp 0 0 0 0 0",      "q[] qt -1 rt 0.5 | 0 0 68rp 0 0 0 0 0",
        "q[] qt -1 rt 0.375 | 0 0 68r 0 0 0 0 0",     "q[] qt -1 rt 0.25 | 0 0 68r 0 0 0 0 0",
        "q[] qt -1 rt 0.125 | 0 0 68r 0 0 0 0 0",     "q[] qt -1 rt -1 | 0 0 68 0 0 0 0 0",
        "q[] qt -1 rt -1 | 0 0 68 0 0 0 0 0",         "q[] qt -1 rt -1 | 0 0 68 0 0 0 0 0",
        "q[] qt -1 rt -1 | 0 0 68 0 0 0 0 0",         "q[] qt -1 rt -1 | 0 0 68 0 0 0 0 0",
    };
    ExpectTrace(trace, expected);
}

TEST_F(HudPanelStory, ALineGivenUpWhileTheLinesAreRevealedWaitsItsTurn)
{
    Grant(1, 2);
    AddLine(0);
    Ref<TransitLine> second = AddLine(1);
    Ref<HudPanel> panel = LinesPanel();
    panel->Reset();
    panel->OnKindAvailability(1, true);
    std::vector<std::string> trace = Frames(panel, 3);
    World()->lines->Remove(second);
    panel->OnLineChanged(1, false);
    for (const std::string& line : Frames(panel, 14))
        trace.push_back(line);
    // The quick line reveal holds the queue for half the longest reveal;
    // the removal, told while the lines are revealed, waits behind the
    // pulse of the two unavailable lines and posts when its turn comes.
    const std::vector<std::string> expected = {
        "q[7/-1/0 ] qt 0.3 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[7/-1/0 ] qt 0.175 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[7/-1/0 ] qt 0.05 rt 0.5 | 59.8r 59.8r 59.8r 59.8r",
        "q[6/1/0 ] qt 0.675 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[6/1/0 ] qt 0.55 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[6/1/0 ] qt 0.425 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[6/1/0 ] qt 0.3 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[6/1/0 ] qt 0.175 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[6/1/0 ] qt 0.05 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[] qt 0.675 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp | removed",
        "q[] qt 0.55 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[] qt 0.425 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[] qt 0.3 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[] qt 0.175 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[] qt 0.05 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[] qt -1 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
        "q[] qt -1 rt 0.5 | 59.8r 59.8r 59.8rp 59.8rp",
    };
    ExpectTrace(trace, expected);
}

const std::vector<std::string> kWithoutReset = {
    "q[] qt -1 rt -1 | 0 0 0 143 0 0 0 0 | count 7 scale 2.1",
    "q[] qt -1 rt -1 | 0 0 0 139 0 0 0 0 | count 7 scale 2.04",
    "q[] qt -1 rt -1 | 0 0 0 135 0 0 0 0 | count 7 scale 1.99",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 4 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 142 0 0 0 0 | count 4 scale 2.09",
    "q[] qt -1 rt -1 | 0 0 0 128 0 0 0 0 | count 4 scale 1.89",
    "q[] qt -1 rt -1 | 0 0 0 71.9 0 0 0 0 | count 4 scale 1.06",
    "q[] qt -1 rt -1 | 0 0 0 62.2 0 0 0 0 | count 4 scale 0.914",
};
const std::vector<std::string> kWithReset = {
    "q[] qt -1 rt -1 | 0 0 0 143 0 0 0 0 | count 7 scale 2.1",
    "q[] qt -1 rt -1 | 0 0 0 139 0 0 0 0 | count 7 scale 2.04",
    "q[] qt -1 rt -1 | 0 0 0 135 0 0 0 0 | count 7 scale 1.99",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 136 0 0 0 0 | count 7 scale 2",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
    "q[] qt -1 rt -1 | 0 0 0 68 0 0 0 0 | count 3 scale 1",
};

TEST_F(HudPanelStory, ACountFlashGrowsTheCellAndAResetDropsItsLateSteps)
{
    for (bool reset : {false, true})
    {
        m_Game = MakeLinesGame(false);
        Grant(5, 3);
        Ref<HudPanel> panel = KindsPanel();
        Ref<KindButton> button = panel->FindKindButton(5);
        panel->FlashCount(5, 7, 4);
        std::vector<std::string> trace;
        for (int i = 0; i < 28; ++i)
        {
            if (reset && i == 8)
                panel->Reset();
            RunFrames(1);
            const std::string frame = Frame(panel);
            trace.push_back(frame + " | count " + std::to_string(button->get_Count()) + " scale " +
                            Number(button->get_Slot()->get_Scale()));
        }
        // The count shows 7 at once and the cell grows to twice its size;
        // after 1.2 s the count is 4, after 2.4 s the cell shrinks back.
        // Reset at 0.8 s: the stock's count and the cell's own size at once,
        // and neither late step of the flash arrives.
        ExpectTrace(trace, reset ? kWithReset : kWithoutReset);
    }
}

}  // namespace
}  // namespace GameTests::hud_panel_player::hud_panel_story_tests

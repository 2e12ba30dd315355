// The pause overlay in the running player, over a scripted game
// (HudScreenPlayer.h): what opening and closing tell the game, the sound
// director and the screen overlay, in order, and the sheet built once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Hud/BackdropEffect.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Tests/Support/HudScreenPlayer.h"
#include "Game/UI/Screens/InGame/PauseOverlay.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"

namespace GameTests::hud_screen_player::pause_overlay_tests
{
namespace
{

using Game::PauseOverlay;

using Trace = std::vector<std::string>;

// Each test builds a PauseOverlay on GameInProgress(), drives it through Open, Close or its resume
// button, and compares what was recorded with an exact list of strings. Heard empties the records
// as it reads them, so each call gives only what came after the one before. Effect fetches the
// application's screen overlay effect, whose Strength the fade test follows across RunFrames.
class PauseOverlayTest : public HudScreenPlayerTest
{
protected:
    static Ref<Game::BackdropEffect> Effect()
    {
        return Game::AppMain::GetInstance()->GetScreenOverlay()->GetImageEffect();
    }
    // The game's calls and the director's events, in one list.
    static Trace Heard()
    {
        // Calls come first and events after them, whichever was made first. A trace therefore
        // fixes the order inside each list but not between the two: "ui 1024/6" stands last in any
        // case.
        Trace heard = s_Fake.calls;
        heard.insert(heard.end(), s_UiEvents.begin(), s_UiEvents.end());
        s_Fake.calls.clear();
        s_UiEvents.clear();
        return heard;
    }
};

TEST_F(PauseOverlayTest, StartsClosedOnTheOverlayStack)
{
    auto overlay = New<PauseOverlay>(GameInProgress());
    EXPECT_EQ(overlay->Stack.Get(), static_cast<Game::SceneContainer*>(Layers()->GetOverlayStack().Get()));
    EXPECT_FALSE(overlay->get_Front()->get_IsVisible());
    EXPECT_TRUE(overlay->get_Front()->get_InputLocked());
    EXPECT_FALSE(overlay->get_Sheet()) << "built on first opening";
    EXPECT_TRUE(Heard().empty());
}

TEST_F(PauseOverlayTest, OpenAndCloseTraces)
{
    auto overlay = New<PauseOverlay>(GameInProgress());
    overlay->Open();
    EXPECT_EQ(Heard(), (Trace{"paused 1", "menu 1", "ui 1024/6"}));
    EXPECT_TRUE(overlay->get_Front()->get_IsVisible());
    EXPECT_FALSE(overlay->get_Front()->get_InputLocked());
    // Asserted, not just expected, because the next line goes through the sheet.
    ASSERT_TRUE(overlay->get_Sheet());
    EXPECT_FLOAT_EQ(overlay->get_Sheet()->ViewRect.width, 500.0f);
    Ref<Game::BackdropEffect> effect = Effect();
    ASSERT_TRUE(effect);
    EXPECT_FLOAT_EQ(effect->Strength, 1.0f) << "dimmed at once";
    EXPECT_FLOAT_EQ(effect->TextureAlpha, 0.0f) << "mode 1 clears the texture";

    overlay->Close();
    EXPECT_EQ(Heard(), (Trace{"paused 0", "menu 0", "ui 2048/6"}));
    EXPECT_FALSE(overlay->get_Front()->get_IsVisible());
    EXPECT_TRUE(overlay->get_Front()->get_InputLocked());
    EXPECT_TRUE(overlay->get_Back()->get_InputLocked());
    // At ten frames a second this is 0.5 s of the fade, so the strength has to lie strictly
    // between its ends.
    RunFrames(5);
    EXPECT_GT(effect->Strength, 0.0f) << "half way through the 1 s fade";
    EXPECT_LT(effect->Strength, 1.0f);
    // Eleven frames since Close, 1.1 s: one frame past the end of the fade.
    RunFrames(6);
    EXPECT_FLOAT_EQ(effect->Strength, 0.0f);
    EXPECT_FLOAT_EQ(effect->TextureAlpha, 0.0f) << "mode 2 leaves the texture";
}

TEST_F(PauseOverlayTest, OpeningTwiceBuildsTheSheetOnce)
{
    auto overlay = New<PauseOverlay>(GameInProgress());
    overlay->Open();
    Ref<Game::ScrollPanel> sheet = overlay->get_Sheet();
    const std::int32_t panels = overlay->get_Front()->get_Panels()->Count();
    overlay->Close();
    overlay->Open();
    EXPECT_EQ(overlay->get_Sheet().Get(), sheet.Get());
    // The count would show a second sheet added to the front even if get_Sheet still returned the
    // first.
    EXPECT_EQ(overlay->get_Front()->get_Panels()->Count(), panels);
}

// The resume button, bound to Return, leaves the game's interaction mode.
TEST_F(PauseOverlayTest, ResumeLeavesTheInteractionMode)
{
    auto overlay = New<PauseOverlay>(GameInProgress());
    overlay->Open();
    // Drops the opening's trace, so the last check hears the button alone.
    Heard();
    Ref<Game::TextButton> resume;
    // Members that are not text buttons cast to an empty reference and are passed over; with
    // several text buttons the last would be kept.
    for (const Ref<Game::Button>& member : *overlay->get_Sheet()->Group->Members)
        if (Ref<Game::TextButton> button = quarn::As<Game::TextButton>(member))
            resume = button;
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->get_Key(), 13);
    EXPECT_FLOAT_EQ(resume->get_X(), 250.0f);
    resume->OnKeyActivated();
    // The exact match also shows that the key by itself neither resumes the game nor closes the
    // menu: no "paused 0" or "menu 0" is heard.
    EXPECT_EQ(Heard(), (Trace{"mode -1"}));
}

}  // namespace
}  // namespace GameTests::hud_screen_player::pause_overlay_tests

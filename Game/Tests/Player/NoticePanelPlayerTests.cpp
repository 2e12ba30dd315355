// The notice panel in the running player, over the main menu: its content
// built once however often the panel is built, the veil and the front
// layer's fade when it shows and hides (at once with skipped transitions),
// and its button closing it.

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/App/Screens/NoticePanel.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/AppStartPlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"

namespace GameTests::notice_panel_player
{
namespace
{

using Game::AppMain;
using Game::NoticePanel;
using quarn::Ref;

class NoticePanelInPlayer : public AppStartPlayerTest
{
protected:
    void SetUp() override
    {
        // Tweens run on this test's own manager.
        ResetTweenManager();
        AppStartPlayerTest::SetUp();
    }
    void TearDown() override
    {
        Game::ProfileStore::GetInstance()->SetSkipTransitions(false);
        if (m_Panel)
            m_Panel->SetShown(false);
        m_Panel = nullptr;
        AppStartPlayerTest::TearDown();
        ResetTweenManager();
    }
    // The menu started, and a notice panel over its screen (not built).
    Ref<NoticePanel> StartPanel()
    {
        Ref<AppMain> app = StartApp({"ombra"});
        Ref<Game::MainMenuScreen> screen = quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject());
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        m_Panel = quarn::New<NoticePanel>(screen, screen->GetMenu()->Theme);
        return m_Panel;
    }
    // Real frames until `done` holds (at most `limit`); how many ran.
    template <typename Done>
    int RunUntil(Done done, int limit = 40)
    {
        int frames = 0;
        while (!done() && frames < limit)
        {
            RunFrames(1);
            ++frames;
        }
        return frames;
    }

    quarn::Handle<NoticePanel> m_Panel;
};

TEST_F(NoticePanelInPlayer, TheContentIsBuiltOnceInItsFontsWithTheButtonAtTheMiddle)
{
    Ref<NoticePanel> panel = StartPanel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->GetContent()) << "nothing before the first build";
    panel->Build(nullptr);
    Ref<Game::ScrollPanel> content = panel->GetContent();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->get_Container(), panel->Front.Get());
    panel->Build(nullptr);
    EXPECT_EQ(panel->GetContent(), content) << "built again: the same content";
    ASSERT_EQ(content->Labels->Count(), 6);

    const struct
    {
        std::int32_t font;
        float x;
        std::string text;
    } rows[] = {
        {17, 0.0f, "A note from the metro"},
        {18, 25.0f, "\xE2\x80\xA2 New maps open as you play: each one asks for a different network."},
        {18, 25.0f, "\xE2\x80\xA2 Your progress and your running game stay on this device."},
        {18, 25.0f, "\xE2\x80\xA2 The music follows your lines: every train adds to it."},
        {18, 25.0f, "\xE2\x80\xA2 The settings can skip the camera flights between pages."},
        {17, 0.0f, "Thank you for riding with us."},
    };
    for (std::int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        Ref<Game::TextLabel> label = (*content->Labels)[i];
        EXPECT_EQ(label->GetFont(), Game::FontSlots::Get(rows[i].font));
        EXPECT_FLOAT_EQ(label->get_X(), rows[i].x);
        EXPECT_TRUE(label->get_PixelSnap());
    }
    Ref<Game::TextButton> button = panel->GetCloseButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(content->Group->Members->Count(), 1);
    EXPECT_EQ(button->get_Key(), 13);
    EXPECT_FLOAT_EQ(button->get_X(), 350.0f);
    EXPECT_FLOAT_EQ(panel->GetHideDuration(), 0.5f);
}

TEST_F(NoticePanelInPlayer, ShowingAndHidingFadeOrHappenAtOnceWithSkippedTransitions)
{
    Ref<NoticePanel> panel = StartPanel();
    ASSERT_TRUE(panel);
    Ref<Game::BackdropEffect> veil = AppMain::GetInstance()->GetScreenOverlay()->GetImageEffect();
    const struct
    {
        const char* name;
        bool skip;
    } rows[] = {{"animated", false}, {"transitions skipped", true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Game::ProfileStore::GetInstance()->SetSkipTransitions(row.skip);
        veil->set_Strength(0.0f);
        veil->set_OpacityDivisor(1.0f);
        panel->Build(nullptr);
        EXPECT_TRUE(panel->get_IsShown());
        EXPECT_EQ(panel->Front->get_Container(), AppMain::GetInstance()->GetStageLayers()->GetOverlayStack().Get());
        // The veil: strength 1 and divisor 3, at once or over 2 s; the
        // front takes touches once it has faded in.
        EXPECT_EQ(veil->get_Strength() == 1.0f && veil->get_OpacityDivisor() == 3.0f, row.skip);
        EXPECT_EQ(panel->Front->get_Alpha() == 255, row.skip);
        EXPECT_EQ(panel->Front->get_InputLocked(), !row.skip);
        RunUntil([&] { return !panel->Front->get_InputLocked(); });
        EXPECT_EQ(panel->Front->get_Alpha(), 255);
        RunFrames(25);
        EXPECT_FLOAT_EQ(veil->get_Strength(), 1.0f);
        EXPECT_FLOAT_EQ(veil->get_OpacityDivisor(), 3.0f);

        // The button closes it: locked at once, hidden after the half
        // second (or at once).
        panel->GetCloseButton()->Activate();
        EXPECT_TRUE(panel->Front->get_InputLocked());
        EXPECT_EQ(panel->get_IsShown(), !row.skip);
        RunUntil([&] { return !panel->get_IsShown(); });
        EXPECT_FALSE(panel->get_IsShown());
        EXPECT_EQ(panel->Front->get_Alpha(), 0);
        RunFrames(10);
        EXPECT_FLOAT_EQ(veil->get_Strength(), 0.0f);
    }
}

}  // namespace
}  // namespace GameTests::notice_panel_player

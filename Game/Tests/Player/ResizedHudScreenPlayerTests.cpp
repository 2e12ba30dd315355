// The HUD screen laid out again for a resized screen in the running player
// (HudScreenPlayer.h): the clock, the counter and the badge, at rest or
// moving in or out when the screen changes, end where those of a HUD built
// at the new size do; the phone layout's rest position and a reveal or
// conceal of the front layer under way follow the new screen too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Tests/Support/HudScreenPlayer.h"
#include "Game/UI/Screens/InGame/HudScreen.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::hud_screen_player::resized_hud_screen_tests
{
namespace
{

using Game::HudScreen;
using Game::SceneNode;

// The half heights of the screen the HUDs are built at and resized to.
constexpr float kBuiltHalfHeight = 384.0f;
constexpr float kResizedHalfHeight = 250.0f;

class HudScreenResizeTest : public HudScreenPlayerTest
{
protected:
    void SetUp() override
    {
        HudScreenPlayerTest::SetUp();
        Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
        m_HalfHeight = screen->halfHeight;
        m_Height = screen->height;
        SetHalfHeight(kBuiltHalfHeight);
    }
    void TearDown() override
    {
        Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
        screen->halfHeight = m_HalfHeight;
        screen->height = m_Height;
        HudScreenPlayerTest::TearDown();
    }

    // The screen as a window of that half height gives it (its width stays).
    static void SetHalfHeight(float halfHeight)
    {
        Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
        screen->halfHeight = halfHeight;
        screen->height = 2.0f * halfHeight;
    }

    // A HUD of the scripted game's mode (with its counter or badge) on the
    // overlay stack, built at the screen as it is now.
    Ref<HudScreen> MakeHud(std::int32_t gameMode)
    {
        s_Fake.gameMode = gameMode;
        auto hud = New<HudScreen>(GameInProgress());
        hud->set_FollowsView(false);
        hud->EnsureCounter();
        m_Huds.push_back(hud);
        return hud;
    }

    // Frames (a tenth of a second each) until no tween moves the node, at most
    // twelve seconds of them.
    void Settle(const Ref<SceneNode>& node)
    {
        for (int i = 0; i < 120 && Game::TweenManager::IsTweening(node, false); ++i)
            RunFrames(1);
    }

    float m_HalfHeight = 0.0f;
    float m_Height = 0.0f;
    std::vector<quarn::Handle<HudScreen>> m_Huds;
};

// One of the HUD's top-edge widgets and how it moves in and out.
struct TopWidget
{
    const char* name;
    std::int32_t gameMode;
    Ref<SceneNode> (*node)(const Ref<HudScreen>&);
    void (*in)(const Ref<HudScreen>&);
    void (*out)(const Ref<HudScreen>&);
};

TEST_F(HudScreenResizeTest, TheTopWidgetsEndWhereAHudBuiltAtTheNewSizeHasThem)
{
    const TopWidget widgets[] = {
        {"the clock", 0, [](const Ref<HudScreen>& hud) { return Ref<SceneNode>(hud->get_Clock()); },
         [](const Ref<HudScreen>& hud) { hud->get_Clock()->Show(); },
         [](const Ref<HudScreen>& hud) { hud->get_Clock()->Hide(); }},
        {"the counter", 0, [](const Ref<HudScreen>& hud) { return Ref<SceneNode>(hud->get_Counter()); },
         [](const Ref<HudScreen>& hud) { hud->get_Counter()->SlideIn(); },
         [](const Ref<HudScreen>& hud) { hud->get_Counter()->SlideOut(); }},
        {"the badge", 1, [](const Ref<HudScreen>& hud) { return Ref<SceneNode>(hud->get_Badge()); },
         [](const Ref<HudScreen>& hud) { hud->get_Badge()->Show(); },
         [](const Ref<HudScreen>& hud) { hud->get_Badge()->SlideOut(); }},
    };
    // What happens to the widget: it ends shown or hidden, and the resize
    // comes after the move (at rest) or a few frames into it.
    struct Motion
    {
        const char* name;
        bool hides;
        bool underWay;
    };
    const Motion motions[] = {
        {"shown", false, false},
        {"moving in", false, true},
        {"hidden", true, false},
        {"moving out", true, true},
    };
    for (const TopWidget& widget : widgets)
        for (const Motion& motion : motions)
        {
            SCOPED_TRACE(std::string(widget.name) + ", " + motion.name);
            const auto play = [&](const Ref<HudScreen>& hud, const auto& meanwhile) {
                Ref<SceneNode> node = widget.node(hud);
                widget.in(hud);
                if (motion.hides)
                {
                    Settle(node);
                    widget.out(hud);
                }
                if (motion.underWay)
                    RunFrames(2);
                else
                    Settle(node);
                meanwhile();
                Settle(node);
            };

            SetHalfHeight(kResizedHalfHeight);
            Ref<HudScreen> built = MakeHud(widget.gameMode);
            ASSERT_TRUE(widget.node(built));
            play(built, [] {});

            SetHalfHeight(kBuiltHalfHeight);
            Ref<HudScreen> resized = MakeHud(widget.gameMode);
            play(resized, [&] {
                ASSERT_EQ(Game::TweenManager::IsTweening(widget.node(resized), false), motion.underWay);
                SetHalfHeight(kResizedHalfHeight);
                resized->Resize();
            });
            EXPECT_NEAR(widget.node(resized)->get_Y(), widget.node(built)->get_Y(), 0.01f);
        }
}

TEST_F(HudScreenResizeTest, ThePhoneLayoutsRestAndAFrontLayerMovingInOrOutFollowTheScreen)
{
    struct Row
    {
        const char* name;
        void (*move)(const Ref<HudScreen>&);  // null: none
    };
    // (At rest the front layer is where the view correction puts it every
    // frame; only its rest position is compared.)
    const Row rows[] = {
        {"at rest", nullptr},
        {"revealing from below the top", [](const Ref<HudScreen>& hud) { hud->Reveal(true); }},
        {"sliding in from past the top", [](const Ref<HudScreen>& hud) { hud->SlideInFromEdge(); }},
        {"concealing", [](const Ref<HudScreen>& hud) { hud->Conceal(true); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SetHalfHeight(kResizedHalfHeight);
        Ref<HudScreen> built = MakeHud(0);
        ASSERT_TRUE(built->get_MobileLayout());
        if (row.move)
            row.move(built);
        Settle(built->Front);

        SetHalfHeight(kBuiltHalfHeight);
        Ref<HudScreen> resized = MakeHud(0);
        if (row.move)
            row.move(resized);
        RunFrames(2);
        ASSERT_EQ(Game::TweenManager::IsTweening(resized->Front, false), static_cast<bool>(row.move));
        SetHalfHeight(kResizedHalfHeight);
        resized->Resize();
        Settle(resized->Front);

        EXPECT_FLOAT_EQ(resized->RestPosition.x, built->RestPosition.x);
        EXPECT_FLOAT_EQ(resized->RestPosition.y, built->RestPosition.y);
        if (row.move)
        {
            EXPECT_NEAR(resized->Front->get_Y(), built->Front->get_Y(), 0.01f);
        }
    }
}

}  // namespace
}  // namespace GameTests::hud_screen_player::resized_hud_screen_tests

// Buttons in the running player: touches handed over as the shell hands them
// to the engine's touch store, keys set in the engine's input manager, read
// back by the touch manager and the focus group through the managed API.

#include <memory>

#include "Game/App/AppMain.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/Tests/UI/Widgets/WidgetTestSupport.h"
#include "Platform/Host/Touch.h"
#include "Platform/Host/View.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace GameTests::widgets
{
namespace
{

using Trace = std::vector<std::string>;

// The engine's screen matches the scene framework of WidgetScene: 1024 x 768
// pixels, a root view of 512 x 384 points, the scene origin at its centre.
class ButtonsInPlayer : public GamePlayerTest
{
public:
    // What the application controller's start-up reads.
    static void SetUpTestSuite() { BuildSuiteData(AppStartUpContent()); }

protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        GetScreenManagerIPhone().UpdateScreenSize(1024, 768, 1);
        host::Rect frame{{0, 0}, {512, 384}};
        m_Root = std::make_shared<host::View>(frame);  // quarn-lint: allow (the shell's view)
        OmbraSetTouchRootView(m_Root);
    }
    void TearDown() override
    {
        OmbraSetTouchRootView(nullptr);
        GamePlayerTest::TearDown();
    }

    // One frame: the shell hands the touch over (x, y in scene units), the
    // player runs its loop (AppMain among its behaviours), then the keys go
    // down and the touch manager and the group take the frame's input.
    void Frame(host::TouchPhase phase, float x, float y, std::initializer_list<std::int32_t> keys,
               const Ref<FocusGroup>& group)
    {
        host::Touch::State state;
        state.phase = phase;
        state.windowLocation = {256.0 + x, 192.0 - y};
        state.timestamp = m_Time += 0.1;
        if (!m_Touch)
        {
            m_Touch = std::make_shared<host::Touch>();  // quarn-lint: allow (a host touch, no managed object)
            m_Touch->SetView(m_Root, nullptr);
        }
        m_Touch->Update(state);
        OmbraProcessTouchEvent({m_Touch}, {m_Touch});
        OmbraEndTouchFrame();
        RunFrames(1);
        for (std::int32_t key : keys)
            GetInputManager().SetKeyState(key, true);
        Game::SceneFramework::Touches->Update();
        group->UpdateFocus();
        for (std::int32_t key : keys)
            GetInputManager().SetKeyState(key, false);
        if (phase == host::TouchPhase::Ended)
            m_Touch = nullptr;
    }

private:
    std::shared_ptr<host::View> m_Root;  // quarn-lint: allow (the shell's view)
    host::TouchRef m_Touch;
    double m_Time = 1.0;
};

TEST_F(ButtonsInPlayer, TapAndShortcutThroughTheEngineInput)
{
    auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str("App"));
    holder->AddComponent<Game::AppMain>();
    WidgetScene scene;
    Ref<FocusGroup> group = New<FocusGroup>();
    scene.Add(group, 'A', 0, 0)->Key = 49;
    scene.Add(group, 'B', 200, 0)->Key = 49;
    s_Recorded = {"Pressed", "Activated", "HoverStarted", "focus+", "post"};

    Frame(host::TouchPhase::Began, 200, 0, {}, group);
    Frame(host::TouchPhase::Ended, 200, 0, {49}, group);
    EXPECT_EQ(s_Trace, (Trace{"B:HoverStarted", "B:post1", "B:focus+", "B:Pressed", "B:post4",  // began
                              "B:Activated", "B:post16", "B:post8",                             // ended
                              "A:post16", "A:Activated"}));  // the key: the first member only
}

}  // namespace
}  // namespace GameTests::widgets

#pragma once
// What the widget tests share: a running scene framework with the real touch
// manager, buttons with a square hit area that write every hook, callback
// and posted interface event into one trace, and frames scripted as the
// engine's touches and key-downs.
//
// A frame runs as the game runs it: the touch manager's update, the
// framework's update signal (buttons without a group poll their hover), the
// owners' focus updates in the given group order, and last AppMain's reset
// of the handled keys.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"
#include "Game/UI/Widgets/Core/Button.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"

namespace GameTests::widgets
{

using Game::Button;
using Game::FocusGroup;
using quarn::New;
using quarn::Ref;

// The trace of one test: "A:Pressed" (a callback), "A:focus+" (a hook),
// "A:post4" (an interface event posted with sub-type 4 and A as source).
// Only the kinds in `s_Recorded` are written.
inline std::vector<std::string> s_Trace;
inline std::set<std::string> s_Recorded;

inline void Record(char label, const std::string& kind, const std::string& detail = "")
{
    if (s_Recorded.contains(kind))
        s_Trace.push_back(std::string(1, label) + ":" + kind + detail);
}

// Every kind but the focus-moved and group-selection hooks, which each
// member of a group receives.
inline const std::set<std::string> kButtonKinds = {
    "Pressed", "Activated", "ReleasedOutside", "Dragged",   "HoverStarted", "HoverEnded", "SelectionChanged",
    "focus+",  "focus-",    "activated",       "selected+", "selected-",    "reset",      "post"};

class TraceButton final : public Button
{
public:
    // A square of half size 50 around (x, y) in global coordinates; the node
    // itself stays at the origin, so local and global coordinates agree.
    TraceButton(Ref<FocusGroup> group, char label, float x, float y, std::int32_t priority)
        : Button(group), label(label), centreX(x), centreY(y)
    {
        TouchPriority = priority;
        add_Pressed(Callback("Pressed"));
        add_Activated(Callback("Activated"));
        add_ReleasedOutside(Callback("ReleasedOutside"));
        add_Dragged(Callback("Dragged"));
        add_HoverStarted(Callback("HoverStarted"));
        add_HoverEnded(Callback("HoverEnded"));
        add_SelectionChanged(quarn::MakeDelegate<void(Ref<Button>)>(
            [](Ref<Button> b) { Record(quarn::Cast<TraceButton>(b)->label, "SelectionChanged"); }));
    }

    bool HitTest(OmbraEngine::Vector2 p) override
    {
        return std::abs(p.x - centreX) <= 50.0f && std::abs(p.y - centreY) <= 50.0f;
    }
    void OnGroupReset() override { Record(label, "reset"); }
    void OnFocusMoved(Ref<Button> focus) override { Record(label, "moved", ">" + Name(focus)); }
    void OnGroupSelectionChanged(Ref<Button> selected) override { Record(label, "groupsel", ">" + Name(selected)); }
    bool HasFocusPriority() override { return focusPriority; }
    void OnSelectedChanged(bool selected) override { Record(label, selected ? "selected+" : "selected-"); }
    void OnFocusChanged(bool focused) override { Record(label, focused ? "focus+" : "focus-"); }
    void OnActivated() override { Record(label, "activated"); }
    void Release() override { Record(label, "release"); }
    bool PlaysOwnSound(Game::UiEventType type) override { return (ownSounds & static_cast<std::int32_t>(type)) != 0; }

    static std::string Name(const Ref<Button>& button)
    {
        Ref<TraceButton> traced = quarn::As<TraceButton>(button);
        return traced ? std::string(1, traced->label) : std::string("null");
    }

    char label;
    float centreX;
    float centreY;
    bool focusPriority = false;
    std::int32_t ownSounds = 0;  // the hover sub-types the button sounds itself

    QUARN_CLASS("GameTests", TraceButton, Button) {}

private:
    static Ref<Game::ButtonTouchHandler> Callback(const char* kind)
    {
        return quarn::MakeDelegate<void(Ref<Button>, Ref<Game::SceneTouch>)>(
            [kind](Ref<Button> b, Ref<Game::SceneTouch>) { Record(quarn::Cast<TraceButton>(b)->label, kind); });
    }
};

// One frame of input: at most one finger (phase, global x, y) and the keys
// that went down in it.
struct Frame
{
    std::int32_t phase = -1;  // -1: no finger down
    float x = 0.0f;
    float y = 0.0f;
    std::vector<std::int32_t> keys;
};

inline Frame Finger(OmbraEngine::TouchPhase phase, float x, float y)
{
    return Frame{static_cast<std::int32_t>(phase), x, y, {}};
}
inline Frame Keys(std::vector<std::int32_t> keys)
{
    return Frame{-1, 0.0f, 0.0f, std::move(keys)};
}
inline Frame NoInput()
{
    return Frame{};
}

// A framework with a stage on it, the real touch manager, and the sound
// director's events traced; everything undone at the end.
class WidgetScene
{
public:
    WidgetScene() : m_Stage(scene2d::StageOnFramework())
    {
        s_Trace.clear();
        s_Recorded = kButtonKinds;
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        director->recentEvents->Clear();
        Game::EventPattern everything;
        everything.Init(~std::uint64_t{0});
        m_ListenerId =
            director->AddEventListener(Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent> event) {
                                           Ref<TraceButton> source = quarn::As<TraceButton>(event->widget);
                                           Record(source ? source->label : '?', "post", std::to_string(event->uiKind));
                                       }),
                                       everything);
        Game::FocusGroup::ResetHandledKeys();
    }
    ~WidgetScene()
    {
        Game::SoundDirector::GetInstance()->RemoveEventListener(m_ListenerId);
        Game::SoundDirector::GetInstance()->recentEvents->Clear();
        Game::FocusGroup::ResetHandledKeys();
    }
    WidgetScene(const WidgetScene&) = delete;
    WidgetScene& operator=(const WidgetScene&) = delete;

    Ref<TraceButton> Add(Ref<FocusGroup> group, char label, float x, float y, std::int32_t priority = 0)
    {
        Ref<TraceButton> button = New<TraceButton>(group, label, x, y, priority);
        m_Stage.Get()->AddChild(button);
        return button;
    }

    // Any node of the test onto the scene's stage. The stage registers no
    // draw layer: a node that draws there raises ArgumentOutOfRangeException
    // when added (TextWidgetScene::AddToStage has the game's layers).
    void AddNode(Ref<Game::SceneNode> node) { m_Stage->AddChild(node); }

    // Runs the frames; the groups' focus updates follow in the given order.
    void Run(const std::vector<Frame>& frames, const quarn::GcVector<Ref<FocusGroup>>& groups = {})
    {
        for (const Frame& frame : frames)
        {
            EngineDouble::s_Touches.clear();
            if (frame.phase >= 0)
            {
                OmbraEngine::Touch touch;
                touch.m_FingerId = 7;
                // Global to engine pixels: 2 pixels per point, origin at the
                // centre of a 1024 x 768 screen.
                touch.m_Position = OmbraEngine::Vector2(frame.x * 2.0f + 512.0f, frame.y * 2.0f + 384.0f);
                touch.m_Phase = static_cast<OmbraEngine::TouchPhase>(frame.phase);
                touch.m_TapCount = 1;
                EngineDouble::s_Touches.push_back(touch);
            }
            EngineDouble::s_KeysDown = std::set<std::int32_t>(frame.keys.begin(), frame.keys.end());
            Game::SceneFramework::Touches->Update();
            if (Game::SceneFramework::instance->updateSignal)
                Game::SceneFramework::instance->updateSignal->Invoke();
            for (const Ref<FocusGroup>& group : groups)
                group->UpdateFocus();
            Game::FocusGroup::ResetHandledKeys();
        }
        EngineDouble::s_Touches.clear();
        EngineDouble::s_KeysDown.clear();
    }

private:
    scene2d::FrameworkScope m_Framework;
    // The scene lives in native memory: a GC handle keeps the stage.
    quarn::Handle<Game::Stage> m_Stage;
    std::int32_t m_ListenerId = 0;
};

}  // namespace GameTests::widgets

QUARN_DEFINE_INLINE(GameTests::widgets::TraceButton);

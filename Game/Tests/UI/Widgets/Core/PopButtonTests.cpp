// Hit-area, pop and switch buttons over the real tween engine: the hit
// rectangles as tables, the looks each hook starts (configuration, ease and
// duration of every tween), their values frame by frame at fixed deltas, and
// the switches' state and interface events, with touches through the scene
// graph's touch manager.

#include <string>
#include <vector>

#include "Game/Foundation/EaseFunctions.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/Tests/UI/Widgets/WidgetTestSupport.h"
#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/NamedTweenProperties.h"
#include "Game/UI/Tween/TweenChain.h"
#include "Game/UI/Widgets/Core/HitAreaButton.h"
#include "Game/UI/Widgets/Core/PopButton.h"
#include "Game/UI/Widgets/Switches/SwitchButton.h"

namespace GameTests::widgets::pop_button_tests
{
namespace
{

using Game::HitAreaButton;
using Game::PopButton;
using Game::SwitchButton;
using Game::TweenManager;
using OmbraEngine::Rect;
using OmbraEngine::TouchPhase;
using OmbraEngine::Vector2;

bool Same(Rect a, Rect b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// ---- Hit areas ----

TEST(HitAreaButton, TheRectangleAndItsMargin)
{
    scene2d::FrameworkScope framework;
    struct Row
    {
        const char* name;
        Rect rect;
        float margin;
        Vector2 point;
        bool hit;
    };
    const Row rows[] = {
        {"left edge is inside", Rect(-10, -20, 20, 40), 0, Vector2(-10, 0), true},
        {"right edge is outside", Rect(-10, -20, 20, 40), 0, Vector2(10, 0), false},
        {"just before the right edge", Rect(-10, -20, 20, 40), 0, Vector2(9.999f, 19.999f), true},
        {"bottom edge is inside", Rect(-10, -20, 20, 40), 0, Vector2(0, -20), true},
        {"top edge is outside", Rect(-10, -20, 20, 40), 0, Vector2(0, 20), false},
        {"margin grows the left side", Rect(-10, -20, 20, 40), 5, Vector2(-15, 0), true},
        {"margin grows the top", Rect(-10, -20, 20, 40), 5, Vector2(0, 24.9f), true},
        {"beyond the margin", Rect(-10, -20, 20, 40), 5, Vector2(15, 0), false},
        {"zero rectangle", Rect(), 0, Vector2(0, 0), false},
    };
    for (const Row& row : rows)
    {
        Ref<HitAreaButton> button = New<HitAreaButton>(nullptr);
        button->set_TouchMargin(row.margin);
        button->SetHitRect(row.rect);
        EXPECT_EQ(button->HitTest(row.point), row.hit) << row.name;
    }
    // A margin of 0 keeps the rectangle exact; a margin set afterwards does
    // not grow a rectangle already stored.
    Ref<HitAreaButton> button = New<HitAreaButton>(nullptr);
    button->SetHitRect(Rect(1, 2, 3, 4));
    EXPECT_TRUE(Same(button->get_HitRect(), Rect(1, 2, 3, 4)));
    button->set_TouchMargin(10);
    EXPECT_TRUE(Same(button->get_HitRect(), Rect(1, 2, 3, 4)));
    button->SetHitRect(Rect(1, 2, 3, 4));
    EXPECT_TRUE(Same(button->get_HitRect(), Rect(-9, -8, 23, 24)));
}

// ---- Looks ----

constexpr float kFrame = 0.05f;

// "scale/alpha/ease@seconds" of one configuration, alpha "-" when kept.
std::string Describe(float scale, std::int32_t alpha, std::int32_t ease, float seconds)
{
    return std::to_string(scale).substr(0, 5) + "/" + (alpha < 0 ? std::string("-") : std::to_string(alpha)) + "/" +
           std::to_string(ease) + "@" + std::to_string(seconds).substr(0, 5);
}

std::string Config(std::int32_t index, float seconds)
{
    const Game::PopTweenConfig& row = Game::kPopTweenConfigs[static_cast<std::size_t>(index)];
    return Describe(row.scale, row.alpha, row.easeType, seconds);
}

std::string Chain(std::int32_t first, std::int32_t second)
{
    return Config(first, Game::kPopFirstTweenSeconds) + " then " + Config(second, Game::kPopSecondTweenSeconds);
}

std::string Single(std::int32_t index)
{
    return Config(index, Game::kPopFirstTweenSeconds);
}

// What the tween engine runs for one tween: the values its properties drive
// to, its ease and duration.
std::string DescribeTween(const Ref<Game::Tween>& tween)
{
    float scale = -1;
    std::int32_t alpha = -1;
    const auto& properties = *tween->AllProperties();
    for (std::int32_t i = 0; i < properties.Count(); ++i)
    {
        if (Ref<Game::FloatPropertyTween> p = quarn::As<Game::FloatPropertyTween>(properties[i]))
            scale = p->configuredValue;
        else if (Ref<Game::NamedIntTweenProperty> q = quarn::As<Game::NamedIntTweenProperty>(properties[i]))
            alpha = q->configuredEnd;
    }
    return Describe(scale, alpha, tween->get_EaseType(), tween->GetDuration());
}

// The running animation of the button: "" for none, one tween, or a chain.
std::string Started(const Ref<PopButton>& button)
{
    Ref<Game::TweenBase> animation = button->get_Animation();
    if (!animation)
        return "";
    if (Ref<Game::Tween> tween = quarn::As<Game::Tween>(animation))
        return DescribeTween(tween);
    Ref<Game::TweenChain> chain = quarn::Cast<Game::TweenChain>(animation);
    std::string text;
    for (std::int32_t i = 0; i < chain->GetItems()->Count(); ++i)
        text += (i ? " then " : "") + DescribeTween(quarn::Cast<Game::Tween>((*chain->GetItems())[i]->tween));
    return text;
}

void Settle(int frames = 12)
{
    for (int i = 0; i < frames; ++i)
        TweenManager::RunPass(Game::TweenPass::Frame, kFrame);
}

// Every test makes its live tween manager (tween::TweenScope) and its scene
// with the touch manager (WidgetScene) as locals: managed references stay on
// the stack (a test fixture lives where the collector does not look).

// A pop button on the scene's stage, its hit area 100 x 100 around it.
Ref<PopButton> Make(WidgetScene& scene, Ref<FocusGroup> group = nullptr)
{
    Ref<PopButton> button = New<PopButton>(group);
    button->SetHitRect(Rect(-50, -50, 100, 100));
    scene.AddNode(button);
    return button;
}

TEST(PopButton, EveryHookStartsItsLook)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    struct Row
    {
        const char* name;
        void (*act)(const Ref<PopButton>& button);
        std::string started;
        std::int32_t look;
        float scaleAtOnce;  // the scale right after the hook
    };
    const Row rows[] = {
        {"hover recesses", [](const Ref<PopButton>& b) { b->OnFocusChanged(true); }, Chain(2, 3), 2, 1.0f},
        {"hover ends unselected", [](const Ref<PopButton>& b) { b->OnFocusChanged(false); }, Single(4), 3, 1.0f},
        {"hover ends selected",
         [](const Ref<PopButton>& b) {
             b->set_IsSelected(true);
             b->OnFocusChanged(false);
         },
         Chain(5, 6), 4, 1.0f},
        {"selected look from above 1.2",
         [](const Ref<PopButton>& b) {
             b->set_Scale(1.25f);
             b->PlaySelected();
         },
         Chain(7, 8), 4, 1.25f},
        {"a press on a hovered button",
         [](const Ref<PopButton>& b) {
             b->set_Scale(0.9f);
             b->set_DisplayAlpha(100);
             b->IsHovered = true;
             b->SetPressed(true);
         },
         Single(9), 5, 1.0f},
        {"a press without hover", [](const Ref<PopButton>& b) { b->SetPressed(true); }, "", 0, 1.0f},
        {"activation", [](const Ref<PopButton>& b) { b->OnActivated(); }, Single(10), 6, 1.3f},
        {"enabled again",
         [](const Ref<PopButton>& b) {
             b->set_IsEnabled(false);
             b->set_IsEnabled(true);
         },
         Chain(0, 1), 1, 1.0f},
        {"enabled again while pressed",
         [](const Ref<PopButton>& b) {
             b->set_IsEnabled(false);
             b->IsPressed = true;
             b->set_Scale(0.5f);
             b->set_IsEnabled(true);
         },
         "", 0, 1.0f},
        {"another member selected", [](const Ref<PopButton>& b) { b->OnGroupSelectionChanged(New<Button>(nullptr)); },
         Chain(2, 3), 2, 1.0f},
        {"itself selected", [](const Ref<PopButton>& b) { b->OnGroupSelectionChanged(b); }, "", 0, 1.0f},
    };
    for (const Row& row : rows)
    {
        Ref<PopButton> button = Make(scene);
        row.act(button);
        EXPECT_EQ(Started(button), row.started) << row.name;
        EXPECT_EQ(button->get_Look(), row.look) << row.name;
        EXPECT_FLOAT_EQ(button->get_ScaleX(), row.scaleAtOnce) << row.name;
        Settle();
    }
}

TEST(PopButton, TheRecessedLookFrameByFrame)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<PopButton> button = Make(scene);
    button->PlayRecessed();
    const auto ease = [](std::int32_t type, float t, float from, float to, float seconds) {
        return Game::EaseFunctions::Get(type)->Invoke(t, from, to - from, seconds);
    };
    // First tween (config 2: 0.9 / 204, cubic in) over 0.1 s, then config 3
    // (0.85 / 191, cubic out) over 0.333 s from where the first ended.
    const struct
    {
        float scale;
        std::int32_t alpha;
    } expected[] = {
        {ease(4, 0.05f, 1.0f, 0.9f, 0.1f), static_cast<std::int32_t>(ease(4, 0.05f, 255, 204, 0.1f))},
        {0.9f, 204},
        {ease(5, 0.05f, 0.9f, 0.85f, 0.333f), static_cast<std::int32_t>(ease(5, 0.05f, 204, 191, 0.333f))},
    };
    for (const auto& frame : expected)
    {
        TweenManager::RunPass(Game::TweenPass::Frame, kFrame);
        EXPECT_NEAR(button->get_ScaleX(), frame.scale, 1e-5f);
        EXPECT_EQ(button->get_ScaleY(), button->get_ScaleX());
        EXPECT_NEAR(button->get_DisplayAlpha(), frame.alpha, 1);
    }
    Settle();
    // At rest: the look's resting values, which are its animation's end.
    EXPECT_FLOAT_EQ(button->get_ScaleX(), 0.85f);
    EXPECT_EQ(button->get_DisplayAlpha(), 191);
    EXPECT_EQ(button->get_Look(), 2);
    // Asking for the current look starts nothing.
    Ref<Game::TweenBase> finished = button->get_Animation();
    const std::int32_t registered = tweens.Registered();
    button->PlayRecessed();
    EXPECT_EQ(button->get_Animation(), finished);
    EXPECT_EQ(tweens.Registered(), registered);
    button->StopAnimation();
    EXPECT_EQ(button->get_Look(), 2) << "stopped at rest: still the look";
}

TEST(PopButton, ALookCutShortCanPlayAgain)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<PopButton> button = Make(scene);
    button->PlayRecessed();
    TweenManager::RunPass(Game::TweenPass::Frame, kFrame);
    Ref<Game::TweenBase> first = button->get_Animation();
    button->StopAnimation();
    EXPECT_EQ(first->GetState(), Game::TweenState::Destroyed);
    EXPECT_EQ(button->get_Look(), 0);
    const float stoppedAt = button->get_ScaleX();
    Settle();
    EXPECT_EQ(button->get_ScaleX(), stoppedAt) << "a stopped animation moves nothing";
    button->PlayRecessed();
    EXPECT_EQ(Started(button), Chain(2, 3));
    Settle();
    EXPECT_FLOAT_EQ(button->get_ScaleX(), 0.85f);

    // SnapToLook: the resting values at once.
    button->set_Scale(0.3f);
    button->set_DisplayAlpha(3);
    button->SnapToLook();
    EXPECT_FLOAT_EQ(button->get_ScaleX(), 1.0f) << "look 0 (cut short by the jump) rests at 1";
    EXPECT_EQ(button->get_DisplayAlpha(), 255);
}

TEST(PopButton, ActivationPopsFromOnePointThreeAndSettles)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<PopButton> button = Make(scene);
    for (int round = 0; round < 2; ++round)
    {
        button->OnActivated();
        EXPECT_FLOAT_EQ(button->get_ScaleX(), 1.3f) << round;
        EXPECT_EQ(Started(button), Single(10)) << round;
        TweenManager::RunPass(Game::TweenPass::Frame, kFrame);
        EXPECT_NEAR(button->get_ScaleX(), Game::EaseFunctions::CubicInOut(0.05f, 1.3f, 1.22f - 1.3f, 0.1f), 1e-5f);
        Settle();
        // A second activation at rest (a key pressed twice) pops again.
        EXPECT_FLOAT_EQ(button->get_ScaleX(), 1.22f) << round;
    }
}

TEST(PopButton, DraggedOffAndBackThePressPopsAgain)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<PopButton> button = Make(scene);
    scene.Run({Finger(TouchPhase::Began, 0, 0)});
    Settle();
    EXPECT_EQ(button->get_Look(), 5);
    EXPECT_FLOAT_EQ(button->get_ScaleX(), 1.22f);
    scene.Run({Finger(TouchPhase::Moved, 300, 0), Finger(TouchPhase::Moved, 300, 0)});
    Settle();
    scene.Run({Finger(TouchPhase::Moved, 0, 0), Finger(TouchPhase::Moved, 0, 0)});
    EXPECT_EQ(Started(button), Single(9)) << "the press looks again";
    Settle();
    EXPECT_FLOAT_EQ(button->get_ScaleX(), 1.22f);
}

// In a radio group the members that are not selected rest recessed and the
// selected one rests at look 4, after a real tap.
TEST(PopButton, RadioGroupRestsRecessedAroundTheSelection)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<FocusGroup> group = New<FocusGroup>();
    Ref<PopButton> buttons[3];
    for (int i = 0; i < 3; ++i)
    {
        buttons[i] = Make(scene, group);
        buttons[i]->SetPosition(200.0f * static_cast<float>(i), 0.0f);
        buttons[i]->set_IsToggle(true);
    }
    scene.Run({Finger(TouchPhase::Began, 200, 0), Finger(TouchPhase::Ended, 200, 0), NoInput(), NoInput()}, {group});
    ASSERT_TRUE(buttons[1]->get_IsSelected());
    Settle(20);
    for (int i : {0, 2})
    {
        EXPECT_EQ(buttons[i]->get_Look(), 2) << i;
        EXPECT_FLOAT_EQ(buttons[i]->get_ScaleX(), 0.85f) << i;
        EXPECT_EQ(buttons[i]->get_DisplayAlpha(), 191) << i;
    }
    EXPECT_EQ(buttons[1]->get_Look(), 4);
    EXPECT_FLOAT_EQ(buttons[1]->get_ScaleX(), 1.19f);
    EXPECT_EQ(buttons[1]->get_DisplayAlpha(), 255);
}

// Without a group the focus hook runs on every hover change and finds no
// selection: a tap goes through recessed, pressed, activated and rests.
TEST(PopButton, WithoutAGroupHoverChangesLookWithoutFailing)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<PopButton> button = Make(scene);
    scene.Run({Finger(TouchPhase::Began, 0, 0)});
    EXPECT_EQ(button->get_Look(), 5) << "hover recessed it, the press popped it";
    scene.Run({Finger(TouchPhase::Ended, 0, 0)});
    EXPECT_EQ(button->get_Look(), 6);
    scene.Run({NoInput()});
    EXPECT_EQ(button->get_Look(), 3) << "hover lost, nothing selected";
    Settle();
    EXPECT_FLOAT_EQ(button->get_ScaleX(), 1.0f);
}

TEST(PopButton, DisplayScaleCountersTheContent)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<PopButton> button = Make(scene);
    button->SetDisplayScale(2.0f);
    EXPECT_EQ(button->GetDisplayScale(), 2.0f);
    EXPECT_EQ(button->get_Content()->get_ScaleX(), 0.5f);
    auto child = New<scene2d::Scene2DLeaf>('c');
    button->AddContent(child);
    EXPECT_EQ(child->get_Container(), button->get_Content());
}

// ---- Switches ----

// A switch that writes its hook, its handlers and the interface events it is
// the source of into one trace.
class TraceSwitch final : public SwitchButton
{
public:
    using SwitchButton::SwitchButton;
    void OnIsOnChanged(bool on) override { trace->Add(quarn::Str(on ? "hook+" : "hook-")); }
    Ref<quarn::List<Ref<quarn::String>>> trace = New<quarn::List<Ref<quarn::String>>>();

    QUARN_CLASS("GameTests", TraceSwitch, SwitchButton) {}
};

std::vector<std::string> Texts(const Ref<quarn::List<Ref<quarn::String>>>& list)
{
    std::vector<std::string> texts;
    for (const Ref<quarn::String>& text : *list)
        texts.push_back(text->ToUtf8().c_str());
    return texts;
}

// The switch's interface events, written into its trace while it lives.
class PostedEvents
{
public:
    explicit PostedEvents(const Ref<TraceSwitch>& button)
    {
        Ref<TraceSwitch> self = button;
        Game::EventPattern everything;
        everything.Init(~std::uint64_t{0});
        m_Listener = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([self](Ref<Game::GameEvent> event) {
                if (event->widget == Ref<quarn::Object>(self))
                    self->trace->Add(quarn::Str(("post" + std::to_string(event->uiKind)).c_str()));
            }),
            everything);
    }
    ~PostedEvents() { Game::SoundDirector::GetInstance()->RemoveEventListener(m_Listener); }
    PostedEvents(const PostedEvents&) = delete;
    PostedEvents& operator=(const PostedEvents&) = delete;

private:
    std::int32_t m_Listener = 0;
};

// A switch on the scene's stage (bounds 100 x 100 around it) whose
// Activated callbacks go into its trace.
Ref<TraceSwitch> MakeSwitch(WidgetScene& scene, bool on)
{
    Ref<TraceSwitch> button = New<TraceSwitch>(on, nullptr);
    button->SetBounds(-50, -50, 100, 100);
    scene.AddNode(button);
    Ref<TraceSwitch> self = button;
    button->add_Activated(quarn::MakeDelegate<void(Ref<Button>, Ref<Game::SceneTouch>)>(
        [self](Ref<Button>, Ref<Game::SceneTouch>) { self->trace->Add(quarn::Str("Activated")); }));
    return button;
}

TEST(SwitchButton, ASwitchWithoutHandlersTogglesHooksAndPosts)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<TraceSwitch> button = MakeSwitch(scene, false);
    PostedEvents posted(button);
    EXPECT_EQ(button->get_AudioTag(), 4096);
    s_Recorded.clear();
    scene.Run({Finger(TouchPhase::Began, 0, 0)});
    button->trace->Clear();
    scene.Run({Finger(TouchPhase::Ended, 0, 0)});
    EXPECT_TRUE(button->get_IsOn());
    EXPECT_EQ(Texts(button->trace), (std::vector<std::string>{"hook+", "post32", "Activated", "post16", "post8"}));
    EXPECT_EQ(button->get_Look(), 6) << "the pop button's activation look";

    button->trace->Clear();
    button->Activate();
    EXPECT_FALSE(button->get_IsOn());
    EXPECT_EQ(Texts(button->trace), (std::vector<std::string>{"hook-", "post64", "Activated", "post16"}));
}

TEST(SwitchButton, HandlersStateAndBounds)
{
    tween::TweenScope tweens;
    WidgetScene scene;
    Ref<TraceSwitch> button = MakeSwitch(scene, true);
    PostedEvents posted(button);
    Ref<TraceSwitch> self = button;
    auto handler = quarn::MakeDelegate<void(Ref<SwitchButton>)>([self](Ref<SwitchButton> s) {
        self->trace->Add(quarn::Str(s == Ref<SwitchButton>(self) ? "Switched" : "Switched by another"));
    });
    button->add_Switched(handler);
    button->Activate();
    EXPECT_EQ(Texts(button->trace), (std::vector<std::string>{"hook-", "Switched", "post64", "Activated", "post16"}));
    button->remove_Switched(handler);
    button->trace->Clear();
    button->Activate();
    EXPECT_EQ(Texts(button->trace), (std::vector<std::string>{"hook+", "post32", "Activated", "post16"}));
    EXPECT_THROW(button->add_Switched(quarn::MakeDelegate<void()>([] {})), quarn::ManagedException);

    // set_IsOn: the hook on a change only, no event.
    button->trace->Clear();
    button->set_IsOn(true);
    button->set_IsOn(false);
    EXPECT_EQ(Texts(button->trace), (std::vector<std::string>{"hook-"}));

    // The bounds as given; the hit area 5 larger on every side, then the
    // touch margin on top of it.
    button->SetBounds(10, 20, 30, 40);
    EXPECT_TRUE(Same(button->get_Bounds(), Rect(10, 20, 30, 40)));
    EXPECT_TRUE(Same(button->get_HitRect(), Rect(5, 15, 40, 50)));
    button->set_TouchMargin(2);
    button->SetBounds(10, 20, 30, 40);
    EXPECT_TRUE(Same(button->get_HitRect(), Rect(3, 13, 44, 54)));
}

}  // namespace
}  // namespace GameTests::widgets::pop_button_tests

QUARN_DEFINE(GameTests::widgets::pop_button_tests::TraceSwitch);

// The snap scroller driven frame by frame: touches through the real touch
// manager, then the owner's Update with a time step of 0.1 s, then a tween
// pass of 0.1 s; each case reads back the positions and the events of every
// frame. The bounds, mapping and snap-point tables need no frames.
//
// Drags start with the finger at the origin, so that a finger at -p puts the
// position at p (the content follows the finger the other way).

#include <cstdio>
#include <string>
#include <vector>

#include "Game/Foundation/EaseType.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Controls/SnapScroller.h"

namespace GameTests::widgets
{
namespace
{

using Game::SnapScroller;
using OmbraEngine::TouchPhase;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

constexpr float kFrame = 0.1f;

std::vector<std::string> s_Events;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value + 0.0f);  // + 0: no "-0"
    return text;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "; ") + part;
    return joined;
}

// Every event of the scroller into s_Events: "moved x,y f" ("moved!" when
// fast), "reached i", "motion", "settled flag", "finished".
void Listen(const Ref<SnapScroller>& scroller)
{
    scroller->add_Moved(Game::ScrollMovedHandler::FromCallable([](bool fast, Vector2 point, float fraction) {
        s_Events.push_back(std::string(fast ? "moved! " : "moved ") + Number(point.x) + "," + Number(point.y) + " " +
                           Number(fraction));
    }));
    scroller->add_SnapReached(Game::SnapReachedHandler::FromCallable(
        [](std::int32_t index) { s_Events.push_back("reached " + std::to_string(index)); }));
    scroller->add_MotionStarted(Game::MotionStartedHandler::FromCallable([] { s_Events.push_back("motion"); }));
    scroller->add_SettleEnded(Game::SettleEndedHandler::FromCallable(
        [](bool flag) { s_Events.push_back(flag ? "settled true" : "settled false"); }));
    scroller->add_ScrollFinished(Game::ScrollFinishedHandler::FromCallable([] { s_Events.push_back("finished"); }));
}

// What a frame's finger does: nothing, or a phase with the finger where it
// puts the position at `at`.
struct Input
{
    std::int32_t phase;
    float at;
};
constexpr Input kNone{-1, 0.0f};
Input Begin()
{
    return {static_cast<std::int32_t>(TouchPhase::Began), 0.0f};
}
Input DragTo(float at)
{
    return {static_cast<std::int32_t>(TouchPhase::Moved), at};
}
Input LiftAt(float at)
{
    return {static_cast<std::int32_t>(TouchPhase::Ended), at};
}
Input CancelAt(float at)
{
    return {static_cast<std::int32_t>(TouchPhase::Canceled), at};
}

// A scroller on a stage of a running framework, with a live tween manager;
// by default horizontal from 0 to 1000 with the output range -500..500.
class ScrollerRig
{
public:
    ScrollerRig(float sx = 0, float sy = 0, float ex = 1000, float ey = 0)
        : stage(scene2d::StageOnFramework()), scroller(New<SnapScroller>(sx, sy, ex, ey)), step(New<Game::TimeStep>())
    {
        stage->AddChild(scroller);
        scroller->SetOutputRange(scroller->Vertical ? 0 : -500, scroller->Vertical ? 500 : 0,
                                 scroller->Vertical ? 0 : 500, scroller->Vertical ? -500 : 0);
        step->SetGameDelta(kFrame);
        step->SetRealDelta(kFrame);
        s_Events.clear();
        Listen(scroller);
    }

    // The touch manager's delivery of the frame's finger alone.
    void Touch(Input input, std::int32_t fingerId = 7)
    {
        EngineDouble::s_Touches.clear();
        if (input.phase >= 0)
            EngineDouble::s_Touches.push_back(EngineTouch(input, fingerId));
        Game::SceneFramework::Touches->Update();
        EngineDouble::s_Touches.clear();
    }

    // A whole frame: the finger, the owner's Update, the tween pass.
    void Frame(Input input)
    {
        Touch(input);
        scroller->Update(step);
        Game::TweenManager::RunPass(Game::TweenPass::Frame, kFrame);
    }

    // The frames in turn, each input with its events.
    std::vector<std::string> Run(const std::vector<Input>& inputs)
    {
        std::vector<std::string> frames;
        for (const Input& input : inputs)
        {
            s_Events.clear();
            Frame(input);
            frames.push_back(Join(s_Events));
        }
        return frames;
    }

    float Axis(Vector2 v) const { return scroller->Vertical ? v.y : v.x; }

    // The engine touch (pixels: two per point, origin at the screen centre)
    // whose finger puts the position at `at`.
    OmbraEngine::Touch EngineTouch(Input input, std::int32_t fingerId) const
    {
        const Vector2 finger = scroller->Vertical ? Vector2(0, -input.at) : Vector2(-input.at, 0);
        OmbraEngine::Touch touch;
        touch.m_FingerId = fingerId;
        touch.m_Position = Vector2(finger.x * 2.0f + 512.0f, finger.y * 2.0f + 384.0f);
        touch.m_Phase = static_cast<TouchPhase>(input.phase);
        touch.m_TapCount = 1;
        return touch;
    }

    scene2d::FrameworkScope framework;
    tween::TweenScope tweens;
    Ref<Game::Stage> stage;
    Ref<SnapScroller> scroller;
    Ref<Game::TimeStep> step;
};

float TargetFraction(const Ref<Game::Tween>& tween)
{
    return quarn::Cast<Game::FloatPropertyTween>((*tween->properties)[0])->configuredValue;
}

// ---- Bounds, mapping and snap points ----

TEST(SnapScroller, BoundsGiveTheAxisAndTheDirections)
{
    struct Row
    {
        const char* name;
        float sx, sy, ex, ey;
        bool vertical;
        Vector2 towardStart, towardEnd;
    };
    const Row rows[] = {
        {"left to right", -100, 20, 300, 20, false, {-1, 0}, {1, 0}},
        {"top to bottom", 5, 200, 5, -200, true, {0, 1}, {0, -1}},
        {"slanted is horizontal", 0, 0, 30, 40, false, {-0.6f, -0.8f}, {0.6f, 0.8f}},
        {"zero length is vertical", 7, 7, 7, 7, true, {0, 0}, {0, 0}},
    };
    ScrollerRig rig;
    for (const Row& row : rows)
    {
        rig.scroller->SetPosition(123, 45);
        s_Events.clear();
        rig.scroller->SetBounds(row.sx, row.sy, row.ex, row.ey);
        EXPECT_EQ(rig.scroller->Vertical, row.vertical) << row.name;
        EXPECT_EQ(rig.scroller->TowardStart, row.towardStart) << row.name;
        EXPECT_EQ(rig.scroller->TowardEnd, row.towardEnd) << row.name;
        EXPECT_EQ(rig.scroller->Position, Vector2(row.sx, row.sy)) << row.name;
        EXPECT_EQ(rig.scroller->ShownPosition, Vector2(row.sx, row.sy)) << row.name;
        EXPECT_TRUE(rig.scroller->Configured) << row.name;
        EXPECT_TRUE(s_Events.empty()) << row.name;  // no event
    }
}

// The fraction is taken on the axis alone; a zero-length axis or output
// range gives 0 instead of 0 / 0.
TEST(SnapScroller, FractionsAndTheOutputMapping)
{
    struct Row
    {
        const char* name;
        float sx, sy, ex, ey;
        Vector2 outputStart, outputEnd;
        Vector2 position;
        float fraction;
        Vector2 output;
        float outputFraction;
    };
    const Row rows[] = {
        {"horizontal", 100, 0, 500, 0, {0, 10}, {-800, 10}, {200, 0}, 0.25f, {-200, 10}, 0.25f},
        {"off-axis offset ignored", 100, 0, 500, 0, {0, 0}, {800, 400}, {300, 99}, 0.5f, {400, 200}, 0.5f},
        {"vertical", 0, 0, 0, -400, {0, 300}, {0, -300}, {0, -100}, 0.25f, {0, 150}, 0.25f},
        {"zero-length axis", 3, 8, 3, 8, {0, 0}, {0, 100}, {3, 50}, 0.0f, {0, 0}, 0.0f},
        {"zero-length output", 0, 0, 100, 0, {5, 5}, {5, 5}, {40, 0}, 0.4f, {5, 5}, 0.0f},
    };
    ScrollerRig rig;
    for (const Row& row : rows)
    {
        rig.scroller->SetBounds(row.sx, row.sy, row.ex, row.ey);
        rig.scroller->SetOutputRange(row.outputStart.x, row.outputStart.y, row.outputEnd.x, row.outputEnd.y);
        s_Events.clear();
        rig.scroller->SetPosition(row.position.x, row.position.y);
        EXPECT_FLOAT_EQ(rig.scroller->get_Fraction(), row.fraction) << row.name;
        ASSERT_EQ(s_Events.size(), 1u) << row.name;
        EXPECT_EQ(s_Events[0],
                  "moved " + Number(row.output.x) + "," + Number(row.output.y) + " " + Number(row.outputFraction))
            << row.name;
    }
}

TEST(SnapScroller, SetFractionAndTheOutputPointAreInverses)
{
    ScrollerRig rig(0, 0, 0, -1000);  // vertical, output 500..-500
    rig.scroller->set_Fraction(0.3f);
    EXPECT_EQ(rig.scroller->Position, Vector2(0, -300));
    EXPECT_EQ(s_Events, (std::vector<std::string>{"moved 0,200 0.3"}));

    s_Events.clear();
    rig.scroller->SetOutputPoint(0, -250);  // three quarters of the range
    EXPECT_EQ(rig.scroller->Position, Vector2(0, -750));
    EXPECT_EQ(rig.scroller->ShownPosition, Vector2(0, -750));
    EXPECT_FLOAT_EQ(rig.scroller->GetOutputFraction(123, -250), 0.75f);
    EXPECT_TRUE(s_Events.empty());

    rig.scroller->set_Fraction(1.2f);  // a fraction past the end goes past it
    EXPECT_FLOAT_EQ(rig.scroller->get_Fraction(), 1.2f);
    rig.scroller->Reset();
    EXPECT_EQ(rig.scroller->Position, Vector2(0, 0));
    EXPECT_EQ(rig.scroller->ShownPosition, Vector2(0, 0));
}

// Past an end the content shows 250 sin(min(L, 500) / 250 x pi/4) beyond it.
TEST(SnapScroller, ElasticEndsShowAtMost250Beyond)
{
    struct Row
    {
        const char* name;
        bool vertical;
        float raw;
        float shown;
    };
    const Row rows[] = {
        {"inside", false, 400, 400},
        {"at the start", false, 0, 0},
        {"10 before the start", false, -10, -7.8526898f},
        {"250 before the start", false, -250, -176.776695f},
        {"500 before the start", false, -500, -250},
        {"600 before the start", false, -600, -250},
        {"100 past the end", false, 1100, 1077.2542f},
        {"vertical, 600 above the start", true, 600, 250},
        {"vertical, 100 below the end", true, -1100, -1077.2542f},
    };
    for (const Row& row : rows)
    {
        ScrollerRig rig(0, 0, row.vertical ? 0 : 1000, row.vertical ? -1000 : 0);
        rig.scroller->SetPosition(row.vertical ? 0 : row.raw, row.vertical ? row.raw : 0);
        EXPECT_NEAR(rig.Axis(rig.scroller->Position), row.raw, 1e-4f) << row.name;
        EXPECT_NEAR(rig.Axis(rig.scroller->ShownPosition), row.shown, 2e-4f) << row.name;
        EXPECT_EQ(rig.scroller->Vertical ? rig.scroller->ShownPosition.x : rig.scroller->ShownPosition.y, 0.0f)
            << row.name;
    }
}

// One point lies at Start; none or fewer give no points (instead of 0 / 0 and
// a list that cannot be made).
TEST(SnapScroller, EvenSnapPointsRunFromStartToEnd)
{
    struct Row
    {
        std::int32_t count;
        std::vector<float> points;
    };
    const Row rows[] = {
        {5, {-200, -100, 0, 100, 200}}, {2, {-200, 200}}, {1, {-200}}, {0, {}}, {-3, {}},
    };
    ScrollerRig rig(-200, 40, 200, 40);
    for (const Row& row : rows)
    {
        rig.scroller->SetEvenSnapPoints(row.count);
        ASSERT_EQ(rig.scroller->get_SnapPointCount(), static_cast<std::int32_t>(row.points.size())) << row.count;
        for (std::int32_t i = 0; i < rig.scroller->get_SnapPointCount(); ++i)
            EXPECT_EQ((*rig.scroller->SnapPoints)[i], Vector2(row.points[static_cast<std::size_t>(i)], 40))
                << row.count << " #" << i;
    }
}

TEST(SnapScroller, EventsRefuseAHandlerOfAnotherType)
{
    ScrollerRig rig;
    Ref<quarn::DelegateBase> reached = Game::SnapReachedHandler::FromCallable([](std::int32_t) {});
    Ref<quarn::DelegateBase> finished = Game::ScrollFinishedHandler::FromCallable([] {});
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { rig.scroller->add_Moved(reached); }));
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { rig.scroller->add_MotionStarted(finished); }));
    rig.scroller->add_SnapReached(reached);
    rig.scroller->remove_SnapReached(reached);
    rig.scroller->add_ScrollFinished(finished);
    rig.scroller->remove_ScrollFinished(finished);
    rig.scroller->SetEvenSnapPoints(2);
    s_Events.clear();
    rig.scroller->SnapTo(1, true, 0.0f);
    rig.Frame(kNone);  // the final snap: the listeners of the rig alone
    EXPECT_EQ(s_Events, (std::vector<std::string>{"moved 500,0 1", "reached 1", "moved 500,0 1"}));
}

// ---- Drags ----

// A drag of at most 0.5 moves nothing; past it the content follows, first
// raising MotionStarted; 600 before the start shows 250 before it; the
// release glides back in 0.15 s, targets point 0 and reports it reached.
TEST(SnapScroller, DragPastTheStartStretchesAndGlidesBack)
{
    ScrollerRig rig;
    rig.scroller->SetEvenSnapPoints(6);
    struct Step
    {
        Input input;
        float position;
        float shown;
        const char* events;
    };
    const Step steps[] = {
        {Begin(), 0, 0, ""},
        {DragTo(-0.4f), 0, 0, ""},  // not above 0.25 squared: nothing
        {DragTo(-10), -10, -7.8527f, "motion; moved -507.85,0 -0.0078527"},
        {DragTo(-600), -600, -250, "moved! -750,0 -0.25"},
        // The release glides back by 1 - sin(f pi/2) over 0.15 s.
        {LiftAt(-600), -80.384758f, -62.465f, "moved! -562.47,0 -0.062465"},
        {kNone, 0, 0, "moved! -500,0 0"},
        // Within 40 of point 0: the final snap, then its tween.
        {kNone, 0, 0, "reached 0; moved! -500,0 0"},
        {kNone, 0, 0, "moved! -500,0 0"},
        {kNone, 0, 0, ""},
    };
    for (const Step& step : steps)
    {
        s_Events.clear();
        rig.Frame(step.input);
        EXPECT_NEAR(rig.scroller->Position.x, step.position, 1e-3f) << step.events;
        EXPECT_NEAR(rig.scroller->ShownPosition.x, step.shown, 1e-3f) << step.events;
        EXPECT_EQ(Join(s_Events), step.events);
    }
    EXPECT_FALSE(rig.scroller->Animating);
    EXPECT_EQ(rig.scroller->get_TargetIndex(), -1);
    EXPECT_FALSE(rig.scroller->SettleTween);  // the final snap forgets its tween
    EXPECT_TRUE(rig.scroller->IsAtRest());
}

// Moved is fast once the drag's offset from the touch start is longer than
// 15; at most the last five position changes are kept.
TEST(SnapScroller, FastDragsAndTheLastFiveSamples)
{
    ScrollerRig rig;
    std::vector<std::string> frames =
        rig.Run({Begin(), DragTo(10), DragTo(15), DragTo(15.5f), DragTo(20), DragTo(30), DragTo(60), DragTo(100)});
    EXPECT_EQ(frames, (std::vector<std::string>{"", "motion; moved -490,0 0.01", "moved -485,0 0.015",
                                                "moved! -484.5,0 0.0155", "moved! -480,0 0.02", "moved! -470,0 0.03",
                                                "moved! -440,0 0.06", "moved! -400,0 0.1"}));
    std::vector<float> samples;
    for (float sample : *rig.scroller->Samples)
        samples.push_back(sample);
    EXPECT_EQ(samples, (std::vector<float>{0.5f, 4.5f, 10, 30, 40}));
}

TEST(SnapScroller, OnlyTheFirstTouchDragsAndOnlyWhileMovedIsHeard)
{
    ScrollerRig rig;
    rig.Touch(Begin(), 1);
    // A second finger: the first stays the one that counts.
    EngineDouble::s_Touches = {rig.EngineTouch(DragTo(100), 1), rig.EngineTouch(Begin(), 2)};
    Game::SceneFramework::Touches->Update();
    EngineDouble::s_Touches = {rig.EngineTouch(DragTo(100), 1), rig.EngineTouch(DragTo(-300), 2)};
    Game::SceneFramework::Touches->Update();
    EngineDouble::s_Touches.clear();
    EXPECT_EQ(rig.scroller->Position, Vector2(100, 0));

    // Without a listener on Moved the finger moves nothing.
    ScrollerRig deaf;
    deaf.scroller->Moved = nullptr;
    deaf.Run({Begin(), DragTo(100), DragTo(200)});
    EXPECT_TRUE(deaf.scroller->get_IsDragging());
    EXPECT_EQ(deaf.scroller->Position, Vector2(0, 0));
    EXPECT_EQ(deaf.scroller->Samples->Count(), 0);
}

// Locked: the drag stops with no release. Disabled, or the touch cancelled:
// the drag ends with its release.
TEST(SnapScroller, LockDisableAndCancelEndADrag)
{
    {
        ScrollerRig rig;
        rig.Run({Begin(), DragTo(200)});
        rig.scroller->set_InputLocked(true);
        EXPECT_FALSE(rig.scroller->get_IsDragging());
        rig.Run({DragTo(240)});
        rig.scroller->set_InputLocked(false);
        // The finger still down began before: it starts nothing.
        rig.Run({DragTo(260), LiftAt(260), kNone});
        EXPECT_FALSE(rig.scroller->get_IsDragging());
        EXPECT_FALSE(rig.scroller->SettleTween);
        EXPECT_EQ(rig.scroller->Position, Vector2(200, 0));
    }
    for (bool disable : {true, false})
    {
        ScrollerRig rig;
        rig.Run({Begin(), DragTo(200), DragTo(240)});
        if (disable)
            rig.scroller->set_Disabled(true);
        rig.Touch(disable ? DragTo(300) : CancelAt(300));
        EXPECT_FALSE(rig.scroller->get_IsDragging()) << disable;
        EXPECT_EQ(rig.scroller->Position, Vector2(240, 0)) << disable;
        ASSERT_TRUE(rig.scroller->SettleTween) << disable;  // the fling of the last sample, 40
        EXPECT_FLOAT_EQ(TargetFraction(rig.scroller->SettleTween), 0.34f) << disable;
        rig.Run({Begin(), DragTo(100)});
        EXPECT_EQ(rig.scroller->get_IsDragging(), !disable) << disable;
    }
}

TEST(SnapScroller, ReleaseGivesUpTheTouches)
{
    ScrollerRig rig;
    EXPECT_EQ(Game::SceneFramework::Touches->multiTouchTargets->Count(), 1);
    rig.scroller->Release();
    EXPECT_EQ(Game::SceneFramework::Touches->multiTouchTargets->Count(), 0);
    rig.Run({Begin(), DragTo(100)});
    EXPECT_FALSE(rig.scroller->get_IsDragging());
    EXPECT_EQ(rig.scroller->Position, Vector2(0, 0));
}

// ---- Release ----

// What a release starts, read before any Update: the drag's positions (the
// finger starting at the origin), then the lift where the last one was.
TEST(SnapScroller, ReleaseChoosesTheSettle)
{
    struct Row
    {
        const char* name;
        bool vertical;
        std::int32_t points;  // evenly (200 apart for 6); -1: the custom ones
        std::vector<float> custom;
        std::vector<float> drag;
        std::int32_t target;
        bool tween;
        float fraction;
        float seconds;
        std::int32_t ease;
        bool returning;  // the 0.15 s return glide instead
    };
    using Game::EaseType::ExpoOut;
    using Game::EaseType::QuadOut;
    const Row rows[] = {
        // Last sample 0 (two still frames): the nearest point, 0.6 (0.6 d + 0.4 h) / h.
        {"rest, 30 from point 1", false, 6, {}, {230, 230, 230}, 1, true, 0.2f, 0.348f, QuadOut, false},
        {"rest, 90 from point 2", false, 6, {}, {490, 490, 490}, 2, true, 0.4f, 0.564f, QuadOut, false},
        {"rest, tie goes to the lower point", false, 6, {}, {300, 300, 300}, 1, true, 0.2f, 0.6f, QuadOut, false},
        {"rest, no points", false, 0, {}, {230, 230, 230}, -1, false, 0, 0, 0, false},
        {"rest, one point", false, 1, {}, {230, 230, 230}, 0, true, 0.0f, 0.15f, QuadOut, false},
        {"rest, coincident points", false, -1, {200, 200}, {230, 230, 230}, 0, true, 0.2f, 0.15f, QuadOut, false},
        // One still frame after a move: the sample before it counts.
        {"fling 40 after a still frame", false, 0, {}, {200, 240, 240}, -1, true, 0.34f, 0.5f, ExpoOut, false},
        // Travel v^2 / 16 over max(|v| / 80, 0.25) s.
        {"fling 40, no points", false, 0, {}, {200, 240}, -1, true, 0.34f, 0.5f, ExpoOut, false},
        {"fling 80, no points", false, 0, {}, {80}, -1, true, 0.48f, 1.0f, ExpoOut, false},
        {"fling 40 reaches point 2", false, 6, {}, {200, 240}, 2, true, 0.4f, 0.5f, ExpoOut, false},
        {"fling -40 back to point 0", false, 6, {}, {200, 160}, 0, true, 0.0f, 0.5f, ExpoOut, false},
        {"fling 8 past point 1 moves on", false, 6, {}, {202, 210}, 2, true, 0.4f, 0.70710677f, ExpoOut, false},
        {"fling 8 before point 1 stays", false, 6, {}, {182, 190}, 1, true, 0.2f, 0.25f, ExpoOut, false},
        {"fling 8 past the last point stays",
         false,
         -1,
         {0, 200, 400},
         {402, 410},
         2,
         true,
         0.4f,
         0.25f,
         ExpoOut,
         false},
        {"fling past the end", false, 6, {}, {940, 980}, -1, true, 1.08f, 0.5f, ExpoOut, false},
        // Vertical: positions run down; a sample toward the end is negative.
        {"vertical fling toward the end", true, 6, {}, {-200, -240}, 2, true, 0.4f, 0.5f, ExpoOut, false},
        {"vertical fling 8 past point 1", true, 6, {}, {-202, -210}, 2, true, 0.4f, 0.70710677f, ExpoOut, false},
        {"vertical fling toward the start", true, 6, {}, {-400, -360}, 1, true, 0.2f, 0.5f, ExpoOut, false},
        // Past an end by more than 0.1: the return glide.
        {"past the start", false, 6, {}, {-50}, 0, false, 0, 0, 0, true},
        {"past the end", false, 6, {}, {1020}, 5, false, 0, 0, 0, true},
        {"past the end, no points", false, 0, {}, {1020}, -1, false, 0, 0, 0, true},
        {"0.125 past the end", false, 6, {}, {1000.125f}, 5, false, 0, 0, 0, true},
        {"0.0625 past the end is no return",
         false,
         6,
         {},
         {1000, 1000.0625f},
         -1,
         true,
         1.0000627f,
         0.25f,
         ExpoOut,
         false},
    };
    for (const Row& row : rows)
    {
        ScrollerRig rig(0, 0, row.vertical ? 0 : 1000, row.vertical ? -1000 : 0);
        rig.scroller->SetEvenSnapPoints(row.points);
        for (float at : row.custom)
            rig.scroller->SnapPoints->Add(Vector2(0, 0) + (row.vertical ? Vector2(0, at) : Vector2(at, 0)));
        rig.Touch(Begin());
        for (float at : row.drag)
            rig.Touch(DragTo(at));
        rig.Touch(LiftAt(row.drag.back()));
        EXPECT_EQ(rig.scroller->get_TargetIndex(), row.target) << row.name;
        EXPECT_EQ(rig.scroller->Animating, row.returning) << row.name;
        if (row.returning)
        {
            EXPECT_EQ(rig.scroller->BounceMode, SnapScroller::kReturn) << row.name;
            EXPECT_FLOAT_EQ(rig.scroller->BounceDuration, 0.15f) << row.name;
            EXPECT_EQ(rig.scroller->Samples->Count(), 0) << row.name;
        }
        ASSERT_EQ(bool(rig.scroller->SettleTween), row.tween) << row.name;
        if (!row.tween)
            continue;
        EXPECT_NEAR(TargetFraction(rig.scroller->SettleTween), row.fraction, 1e-6f) << row.name;
        EXPECT_NEAR(rig.scroller->SettleTween->duration, row.seconds, 1e-6f) << row.name;
        EXPECT_EQ(rig.scroller->SettleTween->easeType, row.ease) << row.name;
    }
}

// ---- Settles, bounces and snaps frame by frame ----

// A fling of last sample 40 travels 100 in 0.5 s (ease 17) and reports its
// end with SettleEnded(true).
TEST(SnapScroller, AFlingGlidesOnAndSettles)
{
    ScrollerRig rig;
    EXPECT_EQ(rig.Run({Begin(), DragTo(200), DragTo(240), LiftAt(240), kNone, kNone, kNone, kNone, kNone}),
              (std::vector<std::string>{"", "motion; moved! -300,0 0.2", "moved! -260,0 0.24",
                                        "moved! -185,0 0.315",  // 240 + 100 (1 - 2^-2)
                                        "moved! -166.25,0 0.33375", "moved! -161.56,0 0.33844",
                                        "moved! -160.39,0 0.33961", "moved! -160,0 0.34; settled true", ""}));
    EXPECT_NEAR(rig.scroller->Position.x, 340, 1e-3f);
    EXPECT_TRUE(rig.scroller->IsAtRest());
    EXPECT_FALSE(rig.scroller->MotionStartedRaised);
}

// A fling toward a point hands over to the final snap once it is closer
// than 40: the snap point is reported, the fling's settle end never comes.
TEST(SnapScroller, AFlingHandsOverToTheFinalSnap)
{
    ScrollerRig rig;
    rig.scroller->SetEvenSnapPoints(6);
    EXPECT_EQ(rig.Run({Begin(), DragTo(200), DragTo(250), LiftAt(250), kNone, kNone, kNone, kNone}),
              (std::vector<std::string>{"", "motion; moved! -300,0 0.2", "moved! -250,0 0.25",
                                        "moved! -149.48,0 0.35052",  // 0.625 s toward 400, 49.5 away
                                        "moved! -116.32,0 0.38368",  // 16.3 away: the final snap next
                                        "reached 2; moved! -100.2,0 0.3998", "moved! -100,0 0.4", ""}));
    EXPECT_EQ(rig.scroller->SettleTween, nullptr);
    EXPECT_TRUE(rig.scroller->MotionStartedRaised);  // no settle end cleared it
}

// A fling past the end turns into the 0.5 s wall bounce, which swings out by
// min(|v| / 40, 1) x 100 and back. It runs on the game time: while the game
// is paused it waits.
TEST(SnapScroller, AFlingPastTheEndBouncesOffTheWallOnGameTime)
{
    ScrollerRig rig;
    rig.Run({Begin(), DragTo(920), DragTo(960), LiftAt(960)});
    EXPECT_NEAR(rig.scroller->Position.x, 1035, 1e-3f);  // the fling, 0.1 s in
    s_Events.clear();
    rig.Frame(kNone);  // past the end: the bounce starts
    EXPECT_FALSE(rig.scroller->SettleTween);
    EXPECT_EQ(rig.scroller->BounceFrom, Vector2(1100, 0));
    EXPECT_EQ(rig.scroller->BounceTo, Vector2(1000, 0));
    EXPECT_EQ(rig.scroller->BounceMode, SnapScroller::kOvershootAndReturn);
    EXPECT_EQ(rig.scroller->Samples->Count(), 0);
    EXPECT_TRUE(s_Events.empty());

    std::vector<float> positions;
    for (bool paused : {false, true, true, false, false, false, false, false})
    {
        rig.step->SetPaused(paused);
        rig.Frame(kNone);
        positions.push_back(rig.scroller->Position.x);
    }
    // 1000 + 100 sin((1 - f)^2 pi), f in steps of 0.2, none while paused.
    const std::vector<float> expected = {1090.483f, 1090.483f, 1090.483f, 1090.483f, 1048.175f, 1012.533f, 1000, 1000};
    ASSERT_EQ(positions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(positions[i], expected[i], 1e-3f) << i;
    EXPECT_FALSE(rig.scroller->Animating);
    EXPECT_EQ(rig.scroller->get_TargetIndex(), -1);  // no points to target
}

TEST(SnapScroller, TheWallBounceSwingsOutWithTheLastSample)
{
    struct Row
    {
        std::vector<float> drag;
        float swing;
    };
    const Row rows[] = {{{970, 990}, 1050}, {{920, 960}, 1100}, {{880, 960}, 1100}};
    for (const Row& row : rows)
    {
        ScrollerRig rig;
        rig.scroller->SetEvenSnapPoints(3);
        rig.Run({Begin(), DragTo(row.drag[0]), DragTo(row.drag[1]), LiftAt(row.drag[1]), kNone});
        EXPECT_TRUE(rig.scroller->Animating) << row.swing;
        EXPECT_EQ(rig.scroller->BounceFrom, Vector2(row.swing, 0)) << row.swing;
        EXPECT_FLOAT_EQ(rig.scroller->BounceDuration, 0.5f) << row.swing;
        EXPECT_EQ(rig.scroller->get_TargetIndex(), 2) << row.swing;  // the last point
    }
}

TEST(SnapScroller, UpdateWaitsWhileDraggingOrLocked)
{
    ScrollerRig rig;
    rig.scroller->SetPosition(-300, 0);
    rig.Run({Begin()});
    rig.Run({kNone, kNone});
    EXPECT_FALSE(rig.scroller->Animating);  // dragging
    rig.Touch(LiftAt(0));
    ASSERT_TRUE(rig.scroller->Animating);  // the return glide
    rig.scroller->set_InputLocked(true);
    rig.Run({kNone, kNone, kNone});
    EXPECT_EQ(rig.scroller->Position, Vector2(-300, 0));
    EXPECT_FLOAT_EQ(rig.scroller->BounceElapsed, 0.0f);
}

// ---- SnapTo and ScrollTo ----

TEST(SnapScroller, SnapToSettlesWithItsFlag)
{
    ScrollerRig rig;
    rig.scroller->SetEvenSnapPoints(6);
    rig.scroller->SnapTo(6, false, 0.4f);  // no such point
    rig.scroller->SnapTo(-1, false, 0.4f);
    EXPECT_EQ(rig.scroller->get_TargetIndex(), -1);
    EXPECT_TRUE(s_Events.empty());

    // Without the owner's Update the tween (ease 2) runs to its end.
    rig.scroller->SnapTo(3, false, 0.4f);
    EXPECT_EQ(rig.scroller->get_TargetIndex(), 3);
    EXPECT_EQ(rig.scroller->SettleTween->easeType, Game::EaseType::QuadOut);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"motion"}));
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i)
    {
        s_Events.clear();
        Game::TweenManager::RunPass(Game::TweenPass::Frame, kFrame);
        frames.push_back(Join(s_Events));
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"moved -237.5,0 0.2625", "moved -50,0 0.45", "moved 62.5,0 0.5625",
                                                "moved 100,0 0.6; settled false"}));
    EXPECT_TRUE(rig.scroller->SnapFlag);  // back to true after the settle end

    // Duration 0: at once, no further event; Update then snaps and reports.
    s_Events.clear();
    rig.scroller->SnapTo(1, false, 0.0f);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"moved -300,0 0.2"}));
    EXPECT_FALSE(rig.scroller->SnapFlag);
    EXPECT_EQ(rig.Run({kNone, kNone}), (std::vector<std::string>{"reached 1; moved -300,0 0.2", "moved -300,0 0.2"}));
}

TEST(SnapScroller, ScrollToFinishesUnlessStoppedOrTouched)
{
    ScrollerRig rig;
    rig.scroller->ScrollTo(0.5f, 0.2f, 0.1f);
    EXPECT_EQ(rig.scroller->ScrollTween->easeType, Game::EaseType::QuadInOut);
    EXPECT_EQ(rig.Run({kNone, kNone, kNone, kNone}),
              (std::vector<std::string>{"", "moved -250,0 0.25", "moved 0,0 0.5; finished", ""}));

    // A second ScrollTo replaces the first: one finish.
    rig.scroller->ScrollTo(1.0f, 0.2f, 0.0f);
    rig.scroller->ScrollTo(0.0f, 0.2f, 0.0f);
    EXPECT_EQ(rig.Run({kNone, kNone}), (std::vector<std::string>{"moved -250,0 0.25", "moved -500,0 0; finished"}));

    rig.scroller->ScrollTo(1.0f, 0.2f, 0.0f);
    rig.scroller->StopScrollTo();
    EXPECT_EQ(rig.Run({kNone, kNone, kNone}), (std::vector<std::string>{"", "", ""}));

    // A touch that begins stops it.
    rig.scroller->ScrollTo(1.0f, 0.3f, 0.0f);
    rig.Run({kNone});
    s_Events.clear();
    rig.Run({Begin(), kNone, kNone, kNone});
    EXPECT_TRUE(s_Events.empty());
    EXPECT_FALSE(rig.scroller->ScrollTween);
}

}  // namespace
}  // namespace GameTests::widgets

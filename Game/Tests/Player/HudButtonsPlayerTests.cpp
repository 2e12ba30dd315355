// The HUD's buttons in the running player: reveals, hides and follows of
// HudButton traced frame by frame against the ease equations, the pulse and
// its hourly cue, the kind buttons' symbols, ring and count rule, the
// counted button's number, the layout cells' extents while they scale, the
// count flashes, kind icons and captions, the button marker and the plus
// button.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Screens/AssetFlight.h"
#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Hud/AssetIcon.h"
#include "Game/Hud/ButtonMarker.h"
#include "Game/Hud/CountedKindButton.h"
#include "Game/Hud/HudButton.h"
#include "Game/Hud/KindButton.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Tests/Support/HudPlayer.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace GameTests::hud_player::hud_buttons_tests
{
namespace
{

using Game::AssetIcon;
using Game::ButtonMarker;
using Game::CountedKindButton;
using Game::EaseFunctions;
using Game::HudButton;
using Game::KindButton;
using Game::KindCaption;
using Game::TextId;

// True only when the body throws a managed exception that As converts to E. A managed exception of
// another type and a body that returns normally both give false, and other C++ exceptions pass
// through to the caller.
template <class E, class F>
bool Raises(F&& body)
{
    try
    {
        body();
    }
    catch (const quarn::ManagedException& e)
    {
        return e.As<E>() != nullptr;
    }
    return false;
}

// A counted kind button of the bottom panel, drawn at its set values, at the
// panel's out offset.
Ref<CountedKindButton> BottomButton(const Ref<HudPanel>& panel, const Ref<GameController>& game, std::int32_t kind)
{
    // With no controller the count stays at -1 until SetCount is called; with one it is read from
    // the tally. Callers use this to choose where the number comes from.
    auto button = New<CountedKindButton>(panel, game, kind, panel->Group);
    button->SnapAll();
    // Out of the panel, as a new button is before it is revealed.
    button->FollowPosition(panel->get_SlideOutY());
    return button;
}

// ---- Reveal, hide and follow ----------------------------------------------------------------

// One reveal or hide traced frame by frame: the tween is started with the
// duration, ease and target the HUD gives it, and the cross position is the
// ease equation at the tween's elapsed time, which grows by the frame's 0.1 s.
class HudButtonReveal : public HudPlayerTest
{
protected:
    // The caller must have started the tween already and waited out its delay, because the trace
    // counts elapsed time from 0 at the first frame it runs. It moves the whole player forward, so
    // other tweens and flights advance as well.
    void TraceTween(const Ref<HudButton>& button, float from, float to, float duration, std::int32_t ease,
                    const char* what)
    {
        Ref<Game::Tween> tween = button->get_RevealTween();
        ASSERT_TRUE(tween) << what;
        EXPECT_EQ(tween->GetDuration(), duration) << what;
        EXPECT_EQ(tween->get_EaseType(), ease) << what;
        EXPECT_EQ(tween->get_Target().Get(), static_cast<quarn::Object*>(button.Get())) << what;
        float elapsed = 0.0f;
        // A reveal of 0.75 s at 0.1 s a frame is 7.5 frames, rounded up to 8. The last frame is a
        // short one: elapsed goes from 0.7 to 0.75, not to 0.8.
        const int frames = static_cast<int>(std::ceil(duration / 0.1f));
        for (int frame = 1; frame <= frames; ++frame)
        {
            RunFrames(1);
            elapsed = std::min(elapsed + 0.1f, duration);
            // The ease takes the change and not the end value. A reveal from -71 to -11 passes -71
            // and 60, a hide passes -11 and -60.
            const float expected = Game::EaseFunctions::Get(ease)->Invoke(elapsed, from, to - from, duration);
            EXPECT_FLOAT_EQ(button->GetCrossPosition(), expected) << what << ", frame " << frame;
            // The remaining time is compared only while the tween is under way. A hiding button
            // reports -1 throughout, whatever time its tween has left.
            if (frame < frames)
            {
                EXPECT_NEAR(button->GetRemainingReveal(), button->get_IsRevealed() ? duration - elapsed : -1.0f, 1e-5f)
                    << what << ", frame " << frame;
            }
        }
        // An exact comparison, as the button has to land on the target itself and not on the
        // ease's rounded last value. IsFullyIn and IsFullyOut are asked right after a trace.
        EXPECT_EQ(button->GetCrossPosition(), to) << what << ": at the end";
    }
};

TEST_F(HudButtonReveal, RevealsAndHidesAcrossTheBottomPanelWithTheirEasesAndDurations)
{
    Ref<HudPanel> panel = BottomPanel();
    EXPECT_TRUE(panel->IsHorizontal());
    EXPECT_FLOAT_EQ(panel->get_SlideOutY(), -71.0f);
    EXPECT_FLOAT_EQ(panel->get_SlideInY(), -11.0f);
    Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 2);
    // The panel's offset equals -71 only within float tolerance. Setting the literal makes the
    // exact comparisons in this test and in the trace hold.
    button->FollowPosition(-71.0f);
    EXPECT_EQ(button->get_Y(), -71.0f) << "the bottom panel's cross position is y";
    EXPECT_TRUE(button->IsFullyOut());
    EXPECT_EQ(button->GetRemainingReveal(), -1.0f) << "a hidden button";

    button->SetRevealed(true);
    EXPECT_TRUE(button->get_IsRevealed());
    // No frame has run yet, so the whole duration is still to come.
    EXPECT_FLOAT_EQ(button->GetRemainingReveal(), 0.75f) << "not started yet";
    TraceTween(button, -71.0f, -11.0f, HudButton::RevealTime, Game::EaseType::ElasticOut, "reveal");
    EXPECT_TRUE(button->IsFullyIn());

    button->SetRevealed(false);
    EXPECT_FALSE(button->get_IsRevealed());
    TraceTween(button, -11.0f, -71.0f, HudButton::HideTime, Game::EaseType::BackOut, "hide");
    EXPECT_TRUE(button->IsFullyOut());
}

TEST_F(HudButtonReveal, SidePanelButtonsRevealAlongX)
{
    Ref<HudPanel> panel = SidePanel();
    EXPECT_FALSE(panel->IsHorizontal());
    auto button = New<KindButton>(panel, GameInProgress(), 3, panel->Group);
    EXPECT_EQ(button->get_RadiusNormal(), 27.0f) << "the large style in a side panel";
    // The reveal starts from wherever the button is. Here that is -30 and not the panel's out
    // offset, and the trace below expects the tween to begin there.
    button->SetCrossPosition(-30.0f);
    EXPECT_EQ(button->get_X(), -30.0f);
    button->SetRevealed(true);
    TraceTween(button, -30.0f, panel->get_SlideInY(), HudButton::RevealTime, Game::EaseType::ElasticOut, "side");
    EXPECT_EQ(button->get_Y(), 0.0f) << "the axis position stays";
}

TEST_F(HudButtonReveal, AStaggeredRevealWaitsOutItsDelay)
{
    Ref<HudPanel> panel = BottomPanel();
    Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 2);
    button->FollowPosition(-71.0f);
    // The delay is counted into the remaining time: 0.75 + 0.2 = 0.95. Two frames of 0.1 s use it
    // up without moving the button, and the tween's own time starts with the third.
    button->StaggeredReveal(true, 0.0f, 0.2f);
    EXPECT_FLOAT_EQ(button->GetRemainingReveal(), 0.95f) << "duration plus the delay";
    EXPECT_FLOAT_EQ(button->get_RevealTween()->GetDelay(), 0.2f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(button->GetRemainingReveal(), 0.85f);
    EXPECT_EQ(button->GetCrossPosition(), -71.0f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(button->GetRemainingReveal(), 0.75f) << "the frame that ends the delay moves nothing";
    EXPECT_EQ(button->GetCrossPosition(), -71.0f);
    TraceTween(button, -71.0f, -11.0f, HudButton::RevealTime, Game::EaseType::ElasticOut, "staggered");

    // Revealed again: nothing.
    Ref<Game::Tween> last = button->get_RevealTween();
    // The tween kept from the first reveal is compared by identity, so a replacement with equal
    // values would be noticed too.
    button->StaggeredReveal(true, 0.0f, 0.0f);
    EXPECT_EQ(button->get_RevealTween().Get(), last.Get());
}

TEST_F(HudButtonReveal, HidingWithoutRoomOrWithoutATweenOnlyClearsTheFlag)
{
    Ref<HudPanel> panel = BottomPanel();
    struct Case
    {
        const char* name;
        bool staggered;
        float reference;
    };
    // The button rests at -11 in each case. A staggered hide needs a reference below that to have
    // somewhere to slide: -11 is level with it and 5 is above it, so neither starts a tween. The
    // last case does not use its reference.
    const Case cases[] = {
        {"staggered, reference at the cross position", true, -11.0f},
        {"staggered, reference above the cross position", true, 5.0f},
        {"SetRevealed without a reveal tween", false, 0.0f},
    };
    for (const Case& c : cases)
    {
        Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 4);
        // Already in: revealing puts it there without a tween.
        button->SetCrossPosition(-5.0f);
        // At -5 the button is already past the in offset of -11, so the reveal sets it to -11
        // directly and leaves no tween behind. The hides below depend on that missing tween.
        button->SetRevealed(true);
        EXPECT_FALSE(button->get_RevealTween()) << c.name;
        EXPECT_EQ(button->GetCrossPosition(), -11.0f) << c.name;
        if (c.staggered)
            button->StaggeredReveal(false, c.reference, 0.0f);
        else
            button->SetRevealed(false);
        EXPECT_FALSE(button->get_IsRevealed()) << c.name;
        EXPECT_FALSE(button->get_RevealTween()) << c.name;
        // Two frames give a tween started by mistake the time to move the button before the
        // position is checked.
        RunFrames(2);
        EXPECT_EQ(button->GetCrossPosition(), -11.0f) << c.name << ": nothing moved";
    }
}

TEST_F(HudButtonReveal, FollowPositionFollowsTheSlideUnlessARevealRuns)
{
    Ref<HudPanel> panel = BottomPanel();
    struct Case
    {
        const char* name;
        bool revealed;
        bool running;  // a reveal tween runs
        float extra;
        float value;
        float expected;
        bool tweenKept;
    };
    // A revealed button takes the larger of -11 plus the extra offset and the value: max(-11, -5)
    // = -5, max(-11, -40) = -11 and max(-5, -40) = -5. A hidden one takes the value itself, except
    // while a tween runs and the value lies below its position.
    const Case cases[] = {
        {"revealed: the larger of the offset and the value (value)", true, false, 0.0f, -5.0f, -5.0f, false},
        {"revealed: the larger of the offset and the value (offset)", true, false, 0.0f, -40.0f, -11.0f, false},
        {"revealed: plus the extra offset", true, false, 6.0f, -40.0f, -5.0f, false},
        {"hidden: follows the value", false, false, 0.0f, -50.0f, -50.0f, false},
        {"hidden, running, value below y: stays", false, true, 0.0f, -80.0f, -71.0f, true},
        {"hidden, running, value not below y: the tween stops", false, true, 0.0f, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 2);
        button->FollowPosition(-71.0f);
        if (c.revealed)
        {
            // Placed at the in offset first, so that SetRevealed starts no tween and the revealed
            // rows are free of one.
            button->SetCrossPosition(-11.0f);
            button->SetRevealed(true);
        }
        if (c.running)
        {
            button->SetRevealed(true);
            // The reference of -100 lies below the button at -71, so this hide has room and starts
            // a tween. The delay of 5 s keeps it waiting, and as no frame runs the button is still
            // at -71 when FollowPosition is called.
            button->StaggeredReveal(false, -100.0f, 5.0f);
            ASSERT_TRUE(button->get_RevealTween()) << c.name;
        }
        button->set_ExtraOffset(c.extra);
        button->FollowPosition(c.value);
        EXPECT_FLOAT_EQ(button->GetCrossPosition(), c.expected) << c.name;
        EXPECT_EQ(bool(button->get_RevealTween()), c.tweenKept) << c.name;
    }
}

// ---- Pulsing --------------------------------------------------------------------------------

TEST_F(HudPlayerTest, APulsingButtonPulsesOnDemandAndCuesEachHourInWhichItsPulseEnds)
{
    Ref<HudPanel> panel = BottomPanel();
    Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 2);
    Ref<Game::CountdownEntry> pulse = button->get_Pulse();
    const float rest = button->get_Radius();
    EXPECT_EQ(pulse->get_BaseScale(), rest);

    button->SetPulsing(true);
    EXPECT_TRUE(button->get_IsPulsing());
    // Switching the pulsing on does not start a pulse; FirePulseIfDue does that. Until then the
    // timer stays at 0.
    EXPECT_EQ(pulse->timer, 0.0f) << "armed, not fired";
    s_Events.clear();
    // The cue belongs to the step in which the pulse's time runs out. With the timer at 0 a step
    // of any length covers that moment. The 64 in the event is the button's audio tag.
    button->TickPulseTimer(1.0f);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"64:16384"})) << "an idle pulse ends at once";

    button->FirePulseIfDue();
    EXPECT_FLOAT_EQ(pulse->timer, Game::CountdownEntry::kPulseSeconds);
    // The scale at 25 ms steps: the swell (sine), the hold, the elastic settle.
    const float peak = rest * 1.75f;
    // The steps bring the pulse to 0.025, 0.05, 0.075, 0.1 and 0.4 s. The three phases meet at the
    // peak, so a rounding error at 0.05 or 0.1 s may pick either neighbouring formula without
    // changing the expected scale much.
    for (float dt : {0.025f, 0.025f, 0.025f, 0.025f, 0.3f})
    {
        button->Update(Step(dt));
        // The timer counts down, so the time since the start is the full length less what is left.
        const float t = Game::CountdownEntry::kPulseSeconds - pulse->timer;
        float expected;
        if (t < 0.05f)
            expected = EaseFunctions::SineInOut(t, rest, peak - rest, 0.05f);
        else if (t <= 0.1f)
            expected = peak;
        else
            expected = EaseFunctions::ElasticOut(t - 0.1f, peak, rest - peak, 0.6f);
        EXPECT_NEAR(button->get_Body()->get_ScaleX(), expected, 1e-4f) << "at " << t;
    }
    s_Events.clear();
    button->TickPulseTimer(0.2f);
    EXPECT_TRUE(s_Events.empty()) << "0.3 s left: the pulse does not end within 0.2";
    // 0.31 s reaches past the 0.3 s that are left, so the cue sounds now.
    button->TickPulseTimer(0.31f);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"64:16384"}));

    // Off: the pulse runs out, no cue, no next pulse.
    button->SetPulsing(false);
    // 0.5 s outlasts the 0.3 s left of the pulse, which brings the body back to its rest radius
    // exactly.
    button->Update(Step(0.5f));
    EXPECT_EQ(button->get_Body()->get_ScaleX(), rest);
    s_Events.clear();
    button->TickPulseTimer(1.0f);
    // With pulsing off this must not start a pulse, even though the timer has run out.
    button->FirePulseIfDue();
    EXPECT_TRUE(s_Events.empty());
    EXPECT_LE(pulse->timer, 0.0f);

    // PulseOnce fires at once, and not again while it runs.
    button->PulseOnce();
    EXPECT_FLOAT_EQ(pulse->timer, Game::CountdownEntry::kPulseSeconds);
    button->Update(Step(0.2f));
    // The running pulse keeps its place: 0.2 s are gone and stay gone. A restart would set the
    // timer back to the full length.
    button->PulseOnce();
    EXPECT_FLOAT_EQ(pulse->timer, Game::CountdownEntry::kPulseSeconds - 0.2f);
    button->PulseUnless(true);
    EXPECT_FLOAT_EQ(pulse->timer, Game::CountdownEntry::kPulseSeconds - 0.2f);
}

// ---- Kind buttons ---------------------------------------------------------------------------

TEST_F(HudPlayerTest, KindButtonsDrawTheirKindsSymbolInTheRing)
{
    struct Case
    {
        std::int32_t kind;
        std::int32_t style;
        std::int32_t shape;
        std::int32_t second;  // palette entry of the symbol's other outlines
    };
    // Each kind draws the shape of its own number, except kind 7 in item style 0, which draws
    // shape 9. Kinds 1, 7 and 9 take palette entry 6 for their other outlines, the rest take entry
    // 2.
    const Case cases[] = {
        {2, 1, 2, 2}, {3, 1, 3, 2}, {4, 1, 4, 2}, {6, 1, 6, 2}, {8, 1, 8, 2},
        {1, 1, 1, 6}, {9, 1, 9, 6}, {7, 1, 7, 6}, {7, 0, 9, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", item style " + std::to_string(c.style));
        Ref<GameController> game = MakeGame(false, c.style);
        auto panel = New<HudPanel>(game, HudPanel::kRoleKinds, HudPanel::kEdgeLeft, true);
        auto button = New<KindButton>(panel, game, c.kind, panel->Group);
        EXPECT_EQ(button->get_Kind(), c.kind);
        EXPECT_EQ(button->get_SymbolKind(), c.shape);
        EXPECT_EQ(button->get_AudioTag(), 64);
        EXPECT_EQ(button->get_Count(), 0) << "the tally's stock";
        Ref<Game::SceneContainer> symbol = button->get_Symbol();
        ASSERT_TRUE(symbol);
        // Built only for its number of children. Its red and blue are never compared; the colours
        // are checked against the theme's palette below.
        Ref<Game::SceneContainer> expected =
            Library()->BuildShapeContainer(c.shape, kRed, kBlue, Layers()->GetLayer20Index(), 1, 1.0f);
        ASSERT_EQ(symbol->get_ChildCount(), expected->get_ChildCount());
        std::int32_t i = 0;
        for (Ref<Game::SceneNode> child = symbol->bottomChild; child; child = child->above, ++i)
        {
            Ref<MeshObjectNode> mesh = quarn::Cast<MeshObjectNode>(child);
            // The bottom child is the symbol's first outline and takes entry 0 for every kind. The
            // outlines above it take the row's second colour.
            EXPECT_EQ(mesh->get_Color(), Entry(i == 0 ? 0 : c.second, false)) << "outline " << i;
        }
        EXPECT_EQ(button->get_Ring()->get_Color(), Entry(6, false));
        EXPECT_EQ(button->get_Ring()->get_Container().Get(), button->get_Body().Get()) << "scaled with the radius";
    }
}

TEST_F(HudPlayerTest, TheRingIsOneSharedUnitCircleStrokedInsideItsRim)
{
    Ref<HudPanel> panel = SidePanel();
    auto a = New<KindButton>(panel, GameInProgress(), 2, panel->Group);
    auto b = New<KindButton>(panel, GameInProgress(), 3, panel->Group);
    // The same mesh object, not just an equal one, although the two buttons are of different
    // kinds. A change to this mesh would therefore show on both.
    EXPECT_EQ(a->get_Ring()->mesh.Get(), b->get_Ring()->mesh.Get());
    // Both start beyond what a unit circle can give, so the first vertex replaces them.
    float inner = 2.0f, outer = 0.0f;
    for (const Vector2& p : SolidPositions(KindButton::GetRingMesh()))
    {
        inner = std::min(inner, p.get_magnitude());
        outer = std::max(outer, p.get_magnitude());
    }
    // The band lies inside the rim: mitred at the 32 corners of the circle.
    EXPECT_NEAR(outer, 1.0f, 1e-4f);
    // At a corner the mitre is longer than the stroke is wide: 0.1302083 / cos(pi / 32) is about
    // 0.13084, so the inner corners lie at about 0.86916 from the centre.
    EXPECT_NEAR(inner, 1.0f - KindButton::kRingWidth / std::cos(3.14159265f / 32.0f), 1e-4f);
    EXPECT_FLOAT_EQ(KindButton::kRingWidth, 0.1302083f);
}

TEST_F(HudPlayerTest, TheCountRuleMarksDirtyOncePerChangeAndNotWhileSuspended)
{
    Ref<HudPanel> panel = SidePanel();
    auto button = New<KindButton>(panel, nullptr, 2, panel->Group);
    // -1 stands for a count that was never read, which differs from a stock of 0. Any real count
    // given later is therefore a change.
    EXPECT_EQ(button->get_Count(), -1) << "no controller: not read";
    EXPECT_FALSE(button->get_IsDirty());
    button->SetCount(3);
    EXPECT_TRUE(button->get_IsDirty());
    button->Update(Step(0.1f));
    EXPECT_FALSE(button->get_IsDirty()) << "redrawn once";
    button->SetCount(3);
    EXPECT_FALSE(button->get_IsDirty()) << "the same count";
    button->set_IsSuspended(true);
    button->SetCount(4);
    // Suspension holds back the redraw but not the value: the count is 4 at once, and the button
    // turns dirty when the suspension ends. Without that the old number would stay on screen.
    EXPECT_EQ(button->get_Count(), 4);
    EXPECT_FALSE(button->get_IsDirty()) << "suspended";
    button->set_IsSuspended(false);
    EXPECT_TRUE(button->get_IsDirty()) << "the suspension ended";
    button->Update(Step(0.1f));
    button->SetDimmed(true);
    EXPECT_TRUE(button->get_IsDirty());
    button->Update(Step(0.1f));
    // Dimming follows the count's rule: setting the value it already has asks for no redraw.
    button->SetDimmed(true);
    EXPECT_FALSE(button->get_IsDirty());
    button->Reset();
    EXPECT_EQ(button->get_Count(), -1);

    // Kinds run from 1 to 9, so 0 and 10 are the nearest values outside, and -1 checks that
    // negative ones are refused as well.
    for (std::int32_t kind : {0, 10, -1})
        EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] {
            (void)New<KindButton>(panel, GameInProgress(), kind, panel->Group);
        })) << kind;
}

TEST_F(HudPlayerTest, KindButtonsGrowWhileHoveredAndHitAroundTheirBody)
{
    Ref<HudPanel> panel = BottomPanel();
    auto button = New<KindButton>(panel, GameInProgress(), 2, panel->Group);
    EXPECT_EQ(button->get_Radius(), 20.0f);
    button->SetHovered(true);
    // SetHovered alone does not resize this button; UpdateRadius applies the change.
    // SetInteractable below takes effect without that call.
    button->UpdateRadius();
    EXPECT_EQ(button->get_Radius(), 24.0f) << "highlighted while hovered";
    button->SetInteractable(false);
    // The button is still hovered here. Being not interactable outweighs the hover, and the 24
    // returns below without a new hover once the button is interactable again.
    EXPECT_EQ(button->get_Radius(), 20.0f) << "not interactable: the normal radius";
    button->SetInteractable(true);
    EXPECT_EQ(button->get_Radius(), 24.0f);
    button->SetHovered(false);
    button->UpdateRadius();
    EXPECT_EQ(button->get_Radius(), 20.0f);
    // The radius set since the margin went to 0: the hit area is the disc's square.
    EXPECT_TRUE(button->HitTest(Vector2(19.0f, 0.0f)));
    EXPECT_FALSE(button->HitTest(Vector2(21.0f, 0.0f))) << "no touch margin";
    // With the body at x = 10 and a radius of 20 the hit area runs from -10 to 30, so 29 lies
    // inside and -11 just outside.
    button->get_Body()->SetPosition(10.0f, 0.0f);
    EXPECT_TRUE(button->HitTest(Vector2(29.0f, 0.0f))) << "relative to the body";
    EXPECT_FALSE(button->HitTest(Vector2(-11.0f, 0.0f)));
}

// ---- The counted kind button ----------------------------------------------------------------

TEST_F(HudPlayerTest, TheCountedButtonsNumberSitsBesideTheDiscInSlot27)
{
    Ref<HudPanel> panel = BottomPanel();
    // The tally is raised before the button is built, so the button reads 2 from it without a
    // SetCount. Both values of the flag add to the stock.
    GameInProgress()->GetKindTally()->Increment(2, true);
    GameInProgress()->GetKindTally()->Increment(2, false);
    Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 2);
    Ref<Game::LabelNode> label = button->get_CountLabel();
    EXPECT_EQ(label->get_Text()->ToUtf8(), "2");
    EXPECT_EQ(button->get_DisplayedCount(), 2);
    // The label is a child of the body, which is scaled by its radius of 20. Offsets and scale are
    // divided by that to come out right on screen: 28 units are 1.4, 10 units are 0.5 and a scale
    // of 0.75 is 0.0375.
    EXPECT_FLOAT_EQ(label->get_X(), 28.0f / 20.0f);
    EXPECT_FLOAT_EQ(label->get_Y(), 10.0f / 20.0f);
    EXPECT_FLOAT_EQ(label->get_ScaleX(), 0.75f / 20.0f);
    EXPECT_EQ(label->get_Container().Get(), button->get_Body().Get());
    EXPECT_EQ(label->get_Font().Get(),
              Game::FontSlots::Get(27)->GetFont(Game::LocalisationManager::GetInstance()->GetCurrentTable()).Get());
    EXPECT_EQ(label->get_Color(), button->get_Colour());
    EXPECT_EQ(button->get_Colour(), Entry(2, false));
}

TEST_F(HudPlayerTest, ARisingCountWaitsForThePulsePeakWhileAFallingOneShowsAtOnce)
{
    Ref<HudPanel> panel = BottomPanel();
    Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 3);
    // The button is still at the panel's out offset. There a rising count has no pulse to wait for
    // and shows with the next Update.
    ASSERT_FALSE(button->IsFullyIn());
    button->SetCount(5);
    button->Update(Step(0.1f));
    EXPECT_EQ(button->get_DisplayedCount(), 5) << "not fully in: at once";

    button->SetCrossPosition(-11.0f);
    ASSERT_TRUE(button->IsFullyIn());
    // Now the button is fully in, so the rise from 5 to 7 starts a pulse and the number changes at
    // its peak, 0.05 s in. The steps below stop once before that moment and once after it.
    button->SetCount(7);
    button->Update(Step(0.01f));
    EXPECT_EQ(button->get_DisplayedCount(), 5);
    EXPECT_EQ(button->get_CountLabel()->get_Text()->ToUtf8(), "5") << "the old number until the peak";
    EXPECT_GT(button->get_Pulse()->timer, 0.0f) << "one pulse";
    button->Update(Step(0.03f));
    EXPECT_EQ(button->get_DisplayedCount(), 5) << "0.03 s: before the peak";
    button->Update(Step(0.03f));
    EXPECT_EQ(button->get_DisplayedCount(), 7) << "0.06 s: past the peak";
    EXPECT_EQ(button->get_CountLabel()->get_Text()->ToUtf8(), "7");

    // The pulse of the last rise is still running. A falling count does not wait for it.
    button->SetCount(2);
    button->Update(Step(0.01f));
    EXPECT_EQ(button->get_DisplayedCount(), 2) << "falling: at once";
    EXPECT_EQ(button->get_CountLabel()->get_Text()->ToUtf8(), "2");
}

TEST_F(HudPlayerTest, ACountOfZeroAndTheSpecialKindsAreMutedAndNotInteractable)
{
    Ref<HudPanel> panel = BottomPanel();
    struct Case
    {
        std::int32_t kind;
        std::int32_t count;
        bool interactable;
        std::int32_t tint;
    };
    // A button is interactable with a count of at least 1 and a kind other than 1, 7 and 9. Those
    // get tint 2, all others the muted tint 6, so kind 9 looks the same at 3 as at 0.
    const Case cases[] = {
        {2, 0, false, 6}, {2, 1, true, 2},  {4, 12, true, 2}, {1, 3, false, 6},
        {7, 3, false, 6}, {9, 3, false, 6}, {9, 0, false, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", count " + std::to_string(c.count));
        // No controller, so the count comes from the row and not from a tally.
        Ref<CountedKindButton> button = BottomButton(panel, nullptr, c.kind);
        button->SetCount(c.count);
        button->Update(Step(0.1f));
        EXPECT_EQ(button->get_Interactable(), c.interactable);
        EXPECT_EQ(button->get_Colour(), Entry(c.tint, false));
        EXPECT_EQ(button->get_CountLabel()->get_Color(), Entry(c.tint, false));
        std::int32_t i = 0;
        // The first outline keeps palette entry 0 even when the button is muted; only the outlines
        // above it follow the tint.
        if (Ref<Game::SceneContainer> symbol = button->get_Symbol())
        {
            for (Ref<Game::SceneNode> child = symbol->bottomChild; child; child = child->above, ++i)
                EXPECT_EQ(quarn::Cast<MeshObjectNode>(child)->get_Color(), Entry(i == 0 ? 0 : c.tint, false));
        }
    }
}

TEST_F(HudPlayerTest, AFlyTargetStartsOneFlightOntoTheMap)
{
    Ref<HudPanel> panel = BottomPanel();
    Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 2);
    // The panel is put into the overlay stack, the same container whose children are counted as
    // flights below.
    Layers()->GetOverlayStack()->AddChild(panel);
    panel->AddChild(panel->Content);
    panel->get_ButtonContainer()->AddChild(button);
    button->SetCount(4);
    button->Update(Step(0.1f));
    // Counts only the direct children of the overlay stack. The panel stands among them but is no
    // flight.
    auto flights = [&] {
        std::int32_t n = 0;
        for (Ref<Game::SceneNode> child = Layers()->GetOverlayStack()->bottomChild; child; child = child->above)
            n += quarn::Is<Game::AssetFlight>(child) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(flights(), 0);

    // The target waits for the next falling count. The drop from 4 to 3 uses it up and starts the
    // flight; the drop from 3 to 2 finds no target and starts none.
    button->SetFlyTarget(100.0f, 50.0f);
    button->SetCount(3);
    button->Update(Step(0.1f));
    EXPECT_EQ(flights(), 1);
    EXPECT_FALSE(button->HasFlyTarget) << "cleared when the flight starts";
    button->SetCount(2);
    button->Update(Step(0.1f));
    EXPECT_EQ(flights(), 1) << "one flight per target";

    // The flight runs 0.3 s and ends half size on the map point.
    Ref<Game::AssetFlight> flight;
    for (Ref<Game::SceneNode> child = Layers()->GetOverlayStack()->bottomChild; child; child = child->above)
        if (quarn::Is<Game::AssetFlight>(child))
            flight = quarn::Cast<Game::AssetFlight>(child);
    // The flight carries the button's kind, so the icon on its way matches the button it left.
    EXPECT_EQ(flight->get_Icon()->get_Kind(), 2);
    RunFrames(4);
    EXPECT_EQ(flight->get_Remaining(), 0.0f);
    EXPECT_FLOAT_EQ(flight->get_Icon()->get_ScaleX(), 0.5f);
    EXPECT_NEAR(flight->get_X(), 100.0f, 1e-3f);
    EXPECT_NEAR(flight->get_Y(), 50.0f, 1e-3f);
}

TEST_F(HudPlayerTest, AFlightIntoTheHudEndsOnItsButtonOrStopsWhenTheButtonGoes)
{
    Ref<HudPanel> panel = BottomPanel();
    Ref<CountedKindButton> button = BottomButton(panel, GameInProgress(), 3);
    Layers()->GetOverlayStack()->AddChild(panel);
    panel->AddChild(panel->Content);
    panel->get_ButtonContainer()->AddChild(button);
    auto source = New<AssetIcon>(GameInProgress()->GetWorld(), 3, 1, false, 0.0f);
    Layers()->GetOverlayStack()->AddChild(source);
    source->SetPosition(-200.0f, 120.0f);

    Ref<Game::AssetFlight> flight = Game::AssetFlight::FlyToHud(GameInProgress(), source, button);
    EXPECT_TRUE(button->IsHighlighted);
    EXPECT_EQ(flight->get_Container(), Layers()->GetOverlayStack());
    // The flight is a child of the overlay stack while the button sits deeper, inside the panel.
    // Its global position is brought into the stack's own coordinates so that the two can be
    // compared.
    const Vector2 to = Layers()->GetOverlayStack()->GlobalToLocal(button->GetGlobalPosition());
    // 0.3 s at 10 frames a second (the fourth frame takes the float's last
    // bit off the remaining time).
    RunFrames(4);
    EXPECT_EQ(flight->get_Remaining(), 0.0f);
    EXPECT_FLOAT_EQ(flight->get_Icon()->get_ScaleX(), 0.5f) << "half size on arrival";
    // Half of 255 is 127.5, cut down to 127: the icon arrives half transparent as well as half
    // size.
    EXPECT_EQ(flight->get_Icon()->get_Alpha(), 127);
    EXPECT_NEAR(flight->get_X(), to.x, 1e-3f);
    EXPECT_NEAR(flight->get_Y(), to.y, 1e-3f);
    // Arrival and removal fall on different frames. The flight is still in the stack with no time
    // left, and the next frame takes it out and ends the button's highlight.
    RunFrames(1);
    EXPECT_FALSE(flight->get_Container()) << "gone once it has arrived";
    EXPECT_FALSE(button->IsHighlighted);

    // A button taken away mid-flight: the flight stops and stays.
    Ref<Game::AssetFlight> stranded = Game::AssetFlight::FlyToHud(GameInProgress(), source, button);
    RunFrames(1);
    // Taken after one frame, so the flight is under way. With the button gone there is no place to
    // fly to, and five more frames must leave this value exactly as it is.
    const float x = stranded->get_X();
    button->RemoveFromContainer();
    RunFrames(5);
    EXPECT_EQ(stranded->get_Container(), Layers()->GetOverlayStack()) << "its owner removes it";
    EXPECT_EQ(stranded->get_X(), x);
    EXPECT_GT(stranded->get_Remaining(), 0.0f);
    // A stranded flight does not remove itself, so the test does.
    stranded->RemoveFromContainer();
}

// ---- Layout cells ---------------------------------------------------------------------------

// Cells of the bottom panel: kind A, a spacer, B, a spacer, kind C.
class HudSlots : public HudPlayerTest
{
protected:
    void SetUp() override
    {
        HudPlayerTest::SetUp();
        m_Panel = BottomPanel();
        Ref<HudPanel> panel = m_Panel.Get();
        // The test's own cells in place of the panel's.
        panel->get_Slots()->Clear();
        for (std::int32_t i = 0; i < 5; ++i)
        {
            Ref<CountedKindButton> button;
            // Cells 0, 2 and 4 get buttons of kinds 2, 4 and 6. Cells 1 and 3 get no button and a
            // size of -1, which makes them spacers.
            if (i % 2 == 0)
            {
                button = BottomButton(panel, nullptr, 2 + i);
                panel->get_ButtonContainer()->AddChild(button);
                button->set_Scale(1.0f);
            }
            panel->get_Slots()->Add(New<HudSlot>(panel, i, button, button ? HudSlot::kKindSize : -1.0f));
        }
    }
    Ref<HudSlot> Slot(std::int32_t i) { return m_Panel->GetSlot(i); }
    Ref<Game::SceneContainer> Buttons() { return m_Panel->get_ButtonContainer(); }

    // The tests reach the panel through this handle, and it has to be set before Slot or Buttons
    // is called.
    quarn::Handle<HudPanel> m_Panel;
};

TEST_F(HudSlots, SpacersWeighTheirShownNeighbours)
{
    struct Case
    {
        const char* name;
        bool shown[3];  // A, B, C
        float first;    // the spacers' extents
        float second;
    };
    // A spacer gives 13 for each side on which it finds a shown button. With B hidden the two
    // spacers share the gap between A and C: 13 + 13 = 26, the width of one full gap. With A
    // hidden the first spacer finds nothing on its left and drops to 0.
    const Case cases[] = {
        {"all shown", {true, true, true}, 26.0f, 26.0f},
        {"B hidden: one side each", {true, false, true}, 13.0f, 13.0f},
        {"A hidden: the walk runs off the list", {false, true, true}, 0.0f, 26.0f},
        {"C hidden: the walk runs off the list", {true, true, false}, 26.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The same cells serve all four cases, so every case sets all three buttons. Index 2 * i
        // skips the spacers: A is cell 0, B cell 2 and C cell 4.
        for (std::int32_t i = 0; i < 3; ++i)
            Slot(2 * i)->SetShown(c.shown[i], Buttons(), false, 0.0f);
        EXPECT_FLOAT_EQ(Slot(1)->GetExtent(), c.first) << c.name;
        EXPECT_FLOAT_EQ(Slot(3)->GetExtent(), c.second) << c.name;
        // The weight is the extent as a share of 26: 1 with both sides shown, 0.5 with one side
        // each and 0 at the end of the list.
        EXPECT_FLOAT_EQ(Slot(1)->GetNeighbourWeight(), c.first / 26.0f) << c.name;
        EXPECT_FLOAT_EQ(Slot(0)->GetExtent(), c.shown[0] ? 68.0f : 0.0f) << c.name;
        // A cell with a button has no neighbour weight, shown or hidden; its extent comes from its
        // own scale.
        EXPECT_EQ(Slot(0)->GetNeighbourWeight(), 0.0f) << c.name;
    }
}

TEST_F(HudSlots, AnAnimatedShowGrowsFromZeroAndTheSpacerFollows)
{
    // Hidden without animation, so the cell is at rest with scale 0 and the animated show below
    // has the full way to grow.
    Slot(0)->SetShown(false, Buttons(), false, 0.0f);
    EXPECT_FALSE(Slot(0)->get_Button()->get_Container()) << "hidden: out of the container";
    EXPECT_EQ(Slot(1)->GetExtent(), 0.0f);
    Slot(0)->SetShown(true, Buttons(), true, 0.0f);
    EXPECT_EQ(Slot(0)->get_Button()->get_Container().Get(), Buttons().Get());
    EXPECT_EQ(Slot(0)->get_Button()->get_ScaleX(), 0.0f) << "grows from nothing";
    EXPECT_FLOAT_EQ(Slot(0)->Duration, 1.25f);
    // A cell that is already being shown ignores the second call. A restart could not be told from
    // this by the time left alone, so no frame has run in between.
    Slot(0)->SetShown(true, Buttons(), true, 0.0f);
    EXPECT_FLOAT_EQ(Slot(0)->Remaining, 1.25f) << "shown again: nothing";

    float remaining = 1.25f;
    bool settled = false;
    // 1.25 s at 0.1 s a frame is 12.5 frames, so the 13th is the one that reaches the end.
    for (int frame = 1; frame <= 13; ++frame)
    {
        // All five cells advance, lowest first. Cell 0 has the new scale by the time spacer 1
        // takes its turn, so both extents below belong to the same frame.
        for (std::int32_t i = 0; i < 5; ++i)
            Slot(i)->Advance(Step(0.1f));
        remaining = std::max(0.0f, remaining - 0.1f);
        // The ease runs over the finished share of the time with a duration of 1. After the first
        // frame 1.15 s are left, which is a share of 0.08.
        const float scale = EaseFunctions::ElasticOut(1.0f - remaining / 1.25f, 0.0f, 1.0f, 1.0f);
        EXPECT_FLOAT_EQ(Slot(0)->get_Scale(), scale) << frame;
        EXPECT_FLOAT_EQ(Slot(0)->GetExtent(), 68.0f * scale) << frame;
        EXPECT_EQ(Slot(0)->get_Button()->get_ScaleX(), scale) << frame;
        // The elastic ease swings past 1. The part above 1 times the radius moves the button by
        // the extra offset: a scale of 1.1 at radius 20 gives 2 units. At or below 1 there is
        // none.
        const float extra = scale > 1.0f ? (scale - 1.0f) * Slot(0)->get_Button()->get_Radius() : 0.0f;
        EXPECT_FLOAT_EQ(Slot(0)->get_Button()->get_ExtraOffset(), extra) << frame;
        // The spacer follows its neighbour while it is below 1, then settles.
        settled = settled || scale >= 1.0f;
        EXPECT_NEAR(Slot(1)->GetExtent(), settled ? 26.0f : 26.0f * scale, 1e-4f) << frame;
    }
    EXPECT_FALSE(Slot(0)->IsBusy());
    EXPECT_EQ(Slot(0)->get_Scale(), 1.0f);
}

TEST_F(HudSlots, AnAnimatedHideRemovesTheButtonAtOnceAndShrinksTheCell)
{
    // Kept before the hide, so that the button can still be checked once it is out of the
    // container.
    Ref<Game::HudButton> button = Slot(2)->get_Button();
    Slot(2)->SetShown(false, Buttons(), true, 0.0f);
    EXPECT_FALSE(button->get_Container()) << "gone at once";
    EXPECT_FLOAT_EQ(Slot(2)->Duration, 1.25f);
    float remaining = 1.25f;
    for (int frame = 1; frame <= 13; ++frame)
    {
        Slot(2)->Advance(Step(0.1f));
        remaining = std::max(0.0f, remaining - 0.1f);
        // The scale goes from 1 by a change of -1. The cell's extent follows it although the
        // button has already left, so the gap closes gradually.
        const float scale = EaseFunctions::BackIn(1.0f - remaining / 1.25f, 1.0f, -1.0f, 1.0f);
        EXPECT_FLOAT_EQ(Slot(2)->GetExtent(), 68.0f * scale) << frame;
    }
    // Exactly 0 and not merely near it, since the button's visibility at rest depends on the scale
    // being 0.
    EXPECT_EQ(Slot(2)->GetExtent(), 0.0f);
    EXPECT_FALSE(button->get_IsVisible()) << "at rest and scale 0: hidden";
}

TEST_F(HudSlots, RescalesBetweenNonZeroScalesAndWaitOutTheirDelay)
{
    Ref<HudSlot> slot = Slot(4);
    // The first frame uses up 0.1 of the 0.15 s delay. The second needs only the remaining 0.05
    // for it and gives its other 0.05 to the scaling, so no time is lost between the two.
    slot->StartScale(2.0f, 0.15f);
    EXPECT_FLOAT_EQ(slot->Duration, 0.6125f);
    slot->Advance(Step(0.1f));
    EXPECT_EQ(slot->get_Scale(), 1.0f) << "a delay longer than the frame";
    EXPECT_FLOAT_EQ(slot->Remaining, 0.6125f);
    slot->Advance(Step(0.1f));
    EXPECT_NEAR(slot->Remaining, 0.6125f - 0.05f, 1e-6f) << "the delay's remainder";
    EXPECT_NEAR(slot->get_Scale(), EaseFunctions::ElasticOut(0.05f / 0.6125f, 1.0f, 1.0f, 1.0f), 1e-4f);
    // Finish jumps to the end: the button keeps its new scale of 2 while the cell's own scale
    // reads 1. The next StartScale therefore begins at 2, as ScaleFrom shows below.
    slot->Finish();
    EXPECT_EQ(slot->get_Button()->get_ScaleX(), 2.0f);
    EXPECT_EQ(slot->get_Scale(), 1.0f);
    EXPECT_TRUE(slot->IsDirty);
    // A step of no time is enough to clear the mark that Finish left.
    slot->Advance(Step(0.0f));
    EXPECT_FALSE(slot->IsDirty);

    slot->StartScale(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(slot->ScaleFrom, 2.0f);
    slot->Advance(Step(0.3f));
    // After 0.3 s of 0.6125 there are 0.3125 s left, a finished share of about 0.49. Shrinking
    // uses BackInOut where growing used ElasticOut.
    EXPECT_NEAR(slot->get_Scale(), EaseFunctions::BackInOut(1.0f - 0.3125f / 0.6125f, 2.0f, -1.0f, 1.0f), 1e-4f);

    slot->SetPosition(120.0f);
    EXPECT_EQ(slot->get_Button()->get_X(), 120.0f) << "the bottom panel's axis is x";
    EXPECT_EQ(slot->GetPosition(), 120.0f);
}

TEST_F(HudSlots, ShowingOrScalingASpacerRaises)
{
    EXPECT_TRUE(Slot(1)->IsSpacer());
    // A spacer has no button to show or scale, so both calls raise. They do so before changing the
    // cell, which still counts as shown afterwards.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { Slot(1)->SetShown(false, Buttons(), true, 0.0f); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { Slot(1)->StartScale(2.0f, 0.0f); }));
    EXPECT_TRUE(Slot(1)->get_IsShown()) << "nothing changed";
    // Placing a spacer is allowed, unlike showing or scaling it. The position has no button to go
    // to and reads back as 0.
    Slot(1)->SetPosition(5.0f);
    EXPECT_EQ(Slot(1)->GetPosition(), 0.0f);
}

// ---- The count flashes ----------------------------------------------------------------------

TEST_F(HudSlots, TheCountFlashesWaitThenApplyUnlessTheGameWasReset)
{
    Ref<CountedKindButton> button = quarn::Cast<CountedKindButton>(Slot(0)->get_Button());
    for (bool reset : {false, true})
    {
        SCOPED_TRACE(reset ? "reset during the wait" : "no reset");
        button->SetCount(1);
        // Both coroutines get the panel's generation as it was when they started. After their wait
        // they compare it with the current one, and a bump in between makes them end without
        // touching the button.
        const std::int32_t generation = m_Panel->get_Generation();
        Ref<quarn::Enumerator> count = KindButton::FlashFinalCount(1.2f, button, 9, m_Panel.Get(), generation);
        Ref<quarn::Enumerator> cell = KindButton::FlashRestoreCell(2.4f, button, 1.0f, generation);
        // The first MoveNext runs up to the wait, which is then in Current. The test steps on by
        // hand and so needs no real time; the second call runs the rest and returns false.
        ASSERT_TRUE(count->MoveNext());
        EXPECT_FLOAT_EQ(quarn::Cast<OmbraEngine::WaitForSeconds>(count->get_Current())->m_Seconds, 1.2f);
        ASSERT_TRUE(cell->MoveNext());
        EXPECT_FLOAT_EQ(quarn::Cast<OmbraEngine::WaitForSeconds>(cell->get_Current())->m_Seconds, 2.4f);
        if (reset)
            m_Panel->BumpGeneration();
        // The cell flash brings the scale back to 1. Starting from 2 gives it something to do, so
        // time remaining on the cell shows whether it ran.
        Slot(0)->get_Button()->set_Scale(2.0f);
        EXPECT_FALSE(count->MoveNext());
        EXPECT_FALSE(cell->MoveNext());
        EXPECT_EQ(button->get_Count(), reset ? 1 : 9);
        EXPECT_FALSE(button->HasFlyTarget) << "the world has no line to give a point";
        EXPECT_EQ(Slot(0)->Remaining > 0.0f, !reset);
        EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { count->Reset(); }));
        // Ends the rescale that the first round started, or it would still be running in the round
        // with the reset.
        Slot(0)->Finish();
    }
}

TEST_F(HudSlots, TheFinalCountArrivesThroughTheEnginesCoroutinesAfterItsWait)
{
    Ref<CountedKindButton> button = quarn::Cast<CountedKindButton>(Slot(0)->get_Button());
    button->SetCount(1);
    AppMain::GetInstance()->StartCoroutine(
        KindButton::FlashFinalCount(1.2f, button, 5, m_Panel.Get(), m_Panel->get_Generation()));
    // The wait of 1.2 s is 12 frames of 0.1 s. Eleven frames stay short of it, and the two after
    // them leave one frame to spare for rounding.
    RunFrames(11);
    EXPECT_EQ(button->get_Count(), 1) << "1.1 s";
    RunFrames(2);
    EXPECT_EQ(button->get_Count(), 5);
}

// ---- Kind icons and captions ----------------------------------------------------------------

TEST_F(HudPlayerTest, AssetIconsDrawTheDiscTheSymbolAndANumberFromTwo)
{
    EXPECT_EQ(AssetIcon::GetDiscSize(), 142.0f);
    auto single = New<AssetIcon>(GameInProgress()->GetWorld(), 3, 1, false, 0.0f);
    EXPECT_FALSE(single->get_CountLabel()) << "count 1: no number";
    Ref<MeshObjectNode> disc = quarn::Cast<MeshObjectNode>(single->bottomChild);
    // A size of 0 selects the default, half of 142. The icons in the table below pass a size of
    // 30.
    EXPECT_EQ(disc->get_ScaleX(), 71.0f) << "size 0: half the disc size";
    EXPECT_EQ(disc->mesh.Get(), Library()->GetUnitCircleHighDetail().Get());
    EXPECT_EQ(disc->get_Color(), Entry(2, false));

    auto pair = New<AssetIcon>(GameInProgress()->GetWorld(), 3, 2, false, -5.0f);
    Ref<Game::LabelNode> label = pair->get_CountLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_Text()->ToUtf8(), "2");
    EXPECT_NEAR(label->get_X(), 90.363636f, 1e-4f);
    EXPECT_NEAR(label->get_Y(), 32.272727f, 1e-4f);
    EXPECT_EQ(label->get_Font().Get(),
              Game::FontSlots::Get(6)->GetFont(Game::LocalisationManager::GetInstance()->GetCurrentTable()).Get());

    struct Case
    {
        std::int32_t kind;
        bool kindColour;
        std::int32_t style;
        std::int32_t disc;
        std::int32_t shape;
    };
    // The disc takes palette entry 6 only when kind colours are asked for and the kind is 1, 7 or
    // 9; otherwise it takes entry 2. Kind 7 draws shape 9 in item style 0, as it does on the
    // buttons.
    const Case cases[] = {{9, false, 1, 2, 9}, {9, true, 1, 6, 9},  {1, true, 1, 6, 1},
                          {7, true, 0, 6, 9},  {7, false, 1, 2, 7}, {4, true, 1, 2, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        Ref<GameController> game = MakeGame(true, c.style);
        auto icon = New<AssetIcon>(game->GetWorld(), c.kind, 1, c.kindColour, 30.0f);
        EXPECT_EQ(icon->get_Kind(), c.kind);
        Ref<MeshObjectNode> drawnDisc = quarn::Cast<MeshObjectNode>(icon->bottomChild);
        EXPECT_EQ(drawnDisc->get_Color(), Entry(c.disc, true));
        // Children are ordered from the bottom up: the disc comes first and the symbol lies
        // directly above it.
        Ref<Game::SceneContainer> symbol = quarn::Cast<Game::SceneContainer>(drawnDisc->above);
        Ref<Game::SceneContainer> expected =
            Library()->BuildShapeContainer(c.shape, kRed, kBlue, Layers()->GetLayer25Index(), 1, 30.0f);
        ASSERT_EQ(symbol->get_ChildCount(), expected->get_ChildCount());
        // Comparing the bottom mesh by identity proves the shape, since two shapes could have the
        // same number of outlines.
        EXPECT_EQ(quarn::Cast<MeshObjectNode>(symbol->bottomChild)->mesh.Get(),
                  quarn::Cast<MeshObjectNode>(expected->bottomChild)->mesh.Get());
        EXPECT_EQ(quarn::Cast<MeshObjectNode>(symbol->bottomChild)->get_Color(), Entry(0, true));
    }
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>(
        [&] { (void)New<AssetIcon>(GameInProgress()->GetWorld(), 0, 1, false, 0.0f); }));
}

TEST_F(HudPlayerTest, CaptionsNameTheKindWithCountedTitlesAndSubtitles)
{
    struct Case
    {
        std::int32_t kind;
        std::int32_t style;
        std::int32_t title;
        bool counted;
        std::int32_t subtitle;
    };
    // Kinds 0, 1 and 9 share one title and one subtitle. Kind 7 changes its title with the item
    // style but keeps its subtitle, and the titles of kinds 6 and 8 take no count.
    const Case cases[] = {
        {2, 1, 4139, true, 4147},  {3, 1, 4140, true, 4148},  {4, 1, 4141, true, 4149},  {5, 1, 4142, true, 4150},
        {6, 1, 4143, false, 4153}, {7, 1, 4146, true, 4155},  {7, 0, 4145, true, 4155},  {8, 1, 4144, false, 4154},
        {1, 1, 4137, false, 4151}, {9, 1, 4137, false, 4151}, {0, 1, 4137, false, 4151},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", item style " + std::to_string(c.style));
        Ref<GameController> game = MakeGame(false, c.style);
        auto caption = New<KindCaption>(game->GetWorld(), c.kind, true, 3);
        const Game::StringKey title = caption->GetTitleKey(3);
        EXPECT_EQ(static_cast<std::int32_t>(title.key), c.title);
        EXPECT_EQ(title.hasCount, c.counted);
        // The number in the key is compared only where the title uses one.
        if (c.counted)
        {
            EXPECT_EQ(title.count, 3);
        }
        EXPECT_EQ(static_cast<std::int32_t>(caption->GetSubtitleKey().key), c.subtitle);
        EXPECT_EQ(caption->get_Title()->GetKey(), title);
        ASSERT_TRUE(caption->get_Subtitle());
        EXPECT_EQ(static_cast<std::int32_t>(caption->get_Subtitle()->GetKey().key), c.subtitle);
    }
}

TEST_F(HudPlayerTest, ACaptionHangsItsSubtitleBelowTheTitle)
{
    auto caption = New<KindCaption>(GameInProgress()->GetWorld(), 2, true, 1);
    Ref<Game::TextLabel> title = caption->get_Title();
    const float f = static_cast<float>(Game::FontSlots::Get(9)->get_Size());
    EXPECT_EQ(f, 40.0f);
    EXPECT_EQ(title->get_AnchorY(), 1.0f);
    EXPECT_FLOAT_EQ(title->get_Y(), -0.5f * f);
    // With a font size of 40 the title stands at -20. The subtitle hangs below it by a gap of 8
    // plus the title's measured height, so a title 50 high would put it at -78.
    EXPECT_FLOAT_EQ(caption->get_Subtitle()->get_Y(), -0.5f * f - (0.2f * f + title->GetTextRect().height));
    EXPECT_EQ(title->get_Font().Get(),
              Game::FontSlots::Get(9)->GetFont(Game::LocalisationManager::GetInstance()->GetCurrentTable()).Get());
    EXPECT_EQ(caption->get_Subtitle()->GetFont().Get(), Game::FontSlots::Get(21).Get());
    EXPECT_EQ(title->WrapWidth, 230.0f);

    auto plain = New<KindCaption>(GameInProgress()->GetWorld(), 2, false, 1);
    EXPECT_FALSE(plain->get_Subtitle()) << "no new-item mark: no subtitle";
    Ref<Game::LocaleInfo> locale = Game::LocalisationManager::GetInstance()->GetCurrentTable();
    // This caption has no subtitle, so relocalising must do without one. The title is formatted
    // anew from its stored key.
    plain->Relocalise(locale);
    EXPECT_EQ(plain->get_Title()->get_Text()->ToUtf8(), locale->Format(plain->get_Title()->GetKey()).text->ToUtf8());
}

// ---- The button marker and the plus button --------------------------------------------------

TEST_F(HudPlayerTest, AButtonsMarkerShowsFadesAndIsReplaced)
{
    auto button = New<Game::HitAreaButton>(nullptr);
    EXPECT_FALSE(button->IsBadgeShown());
    button->SetBadgeShown(false);
    EXPECT_FALSE(button->get_Badge()) << "hiding without a marker: nothing";

    auto other = New<Game::SceneContainer>();
    // Another child is added first, so that being the top child says something about the marker's
    // place.
    button->AddChild(other);
    button->SetBadgeShown(true);
    Ref<ButtonMarker> marker = quarn::Cast<ButtonMarker>(button->get_Badge());
    EXPECT_EQ(marker->get_Container().Get(), button.Get()) << "on the button's own container";
    EXPECT_EQ(button->topChild.Get(), marker.Get()) << "in front";
    EXPECT_TRUE(button->IsBadgeShown());
    Ref<Game::SpriteNode> sprite = marker->get_Sprite();
    EXPECT_NEAR(sprite->get_Width(), 2.6f, 1e-5f);
    EXPECT_FLOAT_EQ(sprite->get_Y(), -0.2f);
    EXPECT_EQ(sprite->get_Color(), Color32(0, 0, 0, 255));
    EXPECT_EQ(sprite->get_RenderGroup(), Layers()->GetLayer20Index());
    button->SetBadgeShown(true);
    EXPECT_EQ(button->get_Badge().Get(), marker.Get()) << "showing a live marker: nothing";

    button->SetBadgeShown(false);
    // The dismissed marker is still the button's badge while it fades. IsBadgeShown has to look at
    // the dismissal too and not just at whether a badge exists.
    EXPECT_TRUE(marker->IsDismissed());
    EXPECT_FALSE(button->IsBadgeShown());
    EXPECT_EQ(Game::TweenManager::TweensWithTarget(sprite, false)->Count(), 1);
    button->SetBadgeShown(false);
    EXPECT_EQ(Game::TweenManager::TweensWithTarget(sprite, false)->Count(), 1) << "one fade";
    // Five frames are 0.5 s, enough for the fade to end. The marker then remains a child of the
    // button until another one takes its place.
    RunFrames(5);
    EXPECT_TRUE(marker->IsFaded());
    EXPECT_EQ(marker->get_Container().Get(), button.Get()) << "the faded marker stays";

    // Showing again replaces it; the new marker needs no second lookup.
    Ref<Game::AtlasRegistry> atlases = Game::SceneFramework::Atlases;
    // Without a registry any lookup of the sprite would fail, so the new marker must use what the
    // first one found. The registry is shared by all scenes and is put back before the checks.
    Game::SceneFramework::Atlases = nullptr;
    button->SetBadgeShown(true);
    Game::SceneFramework::Atlases = atlases;
    Ref<ButtonMarker> second = quarn::Cast<ButtonMarker>(button->get_Badge());
    EXPECT_NE(second.Get(), marker.Get());
    EXPECT_FALSE(marker->get_Container()) << "the dismissed marker left";
    EXPECT_FALSE(second->IsFaded());
    EXPECT_TRUE(button->IsBadgeShown());
}

TEST_F(HudPlayerTest, ACircleButtonWearsItsMarkerOnItsBody)
{
    Ref<MapTheme> dark = ThemeFor(true);
    auto button = New<Game::CircleButton>(dark, nullptr, 1, -1, false);
    button->SetBadgeShown(true);
    Ref<ButtonMarker> marker = quarn::Cast<ButtonMarker>(button->get_Badge());
    // On the body the marker scales with the disc. A plain hit-area button has no body and carries
    // it on its own container.
    EXPECT_EQ(marker->get_Container().Get(), button->get_Body().Get());
    button->SetTheme(ThemeFor(false));
    EXPECT_EQ(marker->get_Sprite()->get_Color(), Color32(0, 0, 0, 255)) << "black whatever the theme";

    // The third argument is -1 here and 1 above, which makes a button without a disc. It has
    // nothing to wear the marker on, so the request is ignored.
    auto discless = New<Game::CircleButton>(dark, nullptr, -1, -1, false);
    discless->SetBadgeShown(true);
    EXPECT_FALSE(discless->get_Badge()) << "no disc: no badge";
    EXPECT_FALSE(discless->IsBadgeShown());
}

TEST_F(HudPlayerTest, ThePlusButtonGrowsWhileHoveredAndVanishesWhenNotInteractable)
{
    Ref<GameController> game = MakeGame(true, 1);
    auto plus = New<Game::PlusButton>(game, nullptr);
    EXPECT_EQ(plus->get_AudioTag(), 256);
    EXPECT_EQ(plus->get_Radius(), 19.0f);
    EXPECT_EQ(plus->get_Colour(), Entry(2, true));
    EXPECT_EQ(plus->get_PlusSign()->get_Color(), Entry(0, true));
    EXPECT_EQ(plus->get_PlusSign()->get_ScaleX(), 1.5f);
    EXPECT_EQ(plus->get_PlusSign()->get_Container().Get(), plus->get_Body().Get());
    plus->SetHovered(true);
    // The hover changes the radius at once here; the kind buttons need an UpdateRadius call for
    // it.
    EXPECT_EQ(plus->get_Radius(), 22.0f);
    plus->SetHovered(false);
    EXPECT_EQ(plus->get_Radius(), 19.0f);
    plus->SetInteractable(false);
    // Not interactable means a radius of 0, not the normal radius a kind button goes back to.
    EXPECT_EQ(plus->get_Radius(), 0.0f);
    // The colours change while the button has no size, so it has the right theme when it is shown
    // again.
    plus->SetTheme(ThemeFor(false));
    EXPECT_EQ(plus->get_Colour(), Entry(2, false));
    EXPECT_EQ(plus->get_PlusSign()->get_Color(), Entry(0, false));
}

TEST_F(HudPlayerTest, PanelsStandAtTheirEdges)
{
    const float w = Game::SceneFramework::ScreenManager->halfWidth;
    const float h = Game::SceneFramework::ScreenManager->halfHeight;
    struct Case
    {
        std::int32_t edge;
        Vector2 shown;
        Vector2 hidden;
    };
    // Edge 2 is the right, 4 the bottom and 6 the left, which mirrors the right. With a half width
    // of 512 the right panel is shown at 475 and hidden at 567.5, beyond the screen's edge.
    const Case cases[] = {
        {2, Vector2(w - 37.0f, 0.0f), Vector2(w + 55.5f, 0.0f)},
        {4, Vector2(0.0f, 50.0f - h), Vector2(0.0f, -h - 50.0f)},
        {6, Vector2(37.0f - w, 0.0f), Vector2(-55.5f - w, 0.0f)},
    };
    for (const Case& c : cases)
    {
        auto panel = New<HudPanel>(GameInProgress(), HudPanel::kRoleKinds, c.edge, true);
        EXPECT_EQ(panel->ShownPosition, c.shown) << c.edge;
        EXPECT_EQ(panel->HiddenPosition, c.hidden) << c.edge;
        // A new panel starts hidden, so it has to slide in before it can be seen.
        EXPECT_EQ(panel->GetPosition(), c.hidden) << c.edge;
    }
    auto lines = New<HudPanel>(GameInProgress(), HudPanel::kRoleLines, HudPanel::kEdgeLeft, true);
    // The half height counts as at least 309. At 384 the spacing is (384 + 27 - 15 - 37) / 6,
    // about 59.8; on any screen with a half height of 309 or less it stays at 284 / 6, about 47.3.
    EXPECT_FLOAT_EQ(lines->RowSpacing, (std::max(309.0f, h) + 27.0f - 15.0f - 37.0f) / 6.0f);
}

}  // namespace
}  // namespace GameTests::hud_player::hud_buttons_tests

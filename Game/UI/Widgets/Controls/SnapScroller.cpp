/*
 * Moves one position along the line from Start to End by finger drags, flings, snaps and scripted
 * scrolls, and reports it mapped onto a second range, the output. ReceiveTouches follows the first
 * finger; at the lift ReleaseDrag chooses a bounce back, a snap to the nearest point or a fling.
 * Snaps, flings and ScrollTo tween the fraction, while Update steps the bounces. Their movement
 * passes through SetPosition, which raises Moved. TargetIndex links a motion to its snap point:
 * while it is set and no bounce runs, Update waits for the position to come near, then raises
 * SnapReached.
 */
#include "Game/UI/Widgets/Controls/SnapScroller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Game/Foundation/EaseType.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

void SnapScroller::QuarnDescribe(quarn::ClassBuilder<SnapScroller>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_IMPLEMENTS(MultiTouchTarget);
    QUARN_FIELD(SnapFlag);
    QUARN_FIELD(Vertical);
    QUARN_FIELD(OutputStart);
    QUARN_FIELD(OutputEnd);
    QUARN_FIELD(Start);
    QUARN_FIELD(End);
    QUARN_FIELD(Position);
    QUARN_FIELD(ShownPosition);
    QUARN_FIELD(TowardStart);
    QUARN_FIELD(TowardEnd);
    QUARN_FIELD(Disabled);
    QUARN_FIELD(IsDragging);
    QUARN_FIELD(TouchStart);
    QUARN_FIELD(DragStartPosition);
    QUARN_FIELD(Samples);
    QUARN_FIELD(LastDelta);
    QUARN_FIELD(Configured);
    QUARN_FIELD(Animating);
    QUARN_FIELD(BounceFrom);
    QUARN_FIELD(BounceTo);
    QUARN_FIELD(BounceElapsed);
    QUARN_FIELD(BounceDuration);
    QUARN_FIELD(BounceMode);
    QUARN_FIELD(SettleTween);
    QUARN_FIELD(TargetIndex);
    QUARN_FIELD(ScrollTween);
    QUARN_FIELD(IgnoreFrame);
    QUARN_FIELD(SnapPoints);
    QUARN_FIELD(Moved, FieldFlags::Private);
    QUARN_FIELD(SnapReached, FieldFlags::Private);
    QUARN_FIELD(MotionStarted, FieldFlags::Private);
    QUARN_FIELD(SettleEnded, FieldFlags::Private);
    QUARN_FIELD(ScrollFinished, FieldFlags::Private);
    QUARN_FIELD(MotionStartedRaised);
    QUARN_METHOD(SetBounds, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(ReceiveTouches, MethodFlags::Virtual);
    QUARN_METHOD(OnInputLockChanged, MethodFlags::Virtual);
    QUARN_METHOD(Release, MethodFlags::Virtual);
    QUARN_METHOD(SetOutputRange);
    QUARN_METHOD(Reset);
    QUARN_METHOD(SetEvenSnapPoints);
    QUARN_METHOD(get_SnapPointCount);
    QUARN_METHOD(get_TargetIndex);
    QUARN_METHOD(get_IsDragging);
    QUARN_METHOD(get_Position);
    QUARN_METHOD(set_Position);
    QUARN_METHOD(get_ShownPosition);
    QUARN_METHOD(set_ShownPosition);
    QUARN_METHOD(get_Disabled);
    QUARN_METHOD(set_Disabled);
    QUARN_METHOD(get_IgnoreFrame);
    QUARN_METHOD(set_IgnoreFrame);
    QUARN_METHOD(get_Fraction);
    QUARN_METHOD(set_Fraction);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(SetOutputPoint);
    QUARN_METHOD(GetOutputFraction);
    QUARN_METHOD(IsAtRest);
    QUARN_METHOD(SnapTo);
    QUARN_METHOD(ScrollTo);
    QUARN_METHOD(StopScrollTo);
    QUARN_METHOD(ClearSamples);
    QUARN_METHOD(add_Moved);
    QUARN_METHOD(remove_Moved);
    QUARN_METHOD(add_SnapReached);
    QUARN_METHOD(remove_SnapReached);
    QUARN_METHOD(add_MotionStarted);
    QUARN_METHOD(remove_MotionStarted);
    QUARN_METHOD(add_SettleEnded);
    QUARN_METHOD(remove_SettleEnded);
    QUARN_METHOD(add_ScrollFinished);
    QUARN_METHOD(remove_ScrollFinished);
}

namespace
{

// (value - from) / (to - from); 0 over a zero-length range, which has no
// fraction to give.
float FractionBetween(float value, float from, float to)
{
    const float length = to - from;
    // Not clamped: 150 between 0 and 100 gives 1.5. A falling range works as well: -30 between 0
    // and -120 gives 0.25.
    return length == 0.0f ? 0.0f : (value - from) / length;
}

// The elastic overshoot: at most kElasticReach beyond the end, along the
// outward direction.
Vector2 Stretch(Vector2 end, Vector2 outward, Vector2 raw)
{
    // The sine flattens the pull as it grows: a raw distance of one kElasticReach, if within the
    // limit, shows as about 0.71 of it. Beyond kElasticLimit the shown point stays put however far
    // the finger goes.
    const float distance = std::min(Vector2::Distance(raw, end), SnapScroller::kElasticLimit);
    const float shown = SnapScroller::kElasticReach *
                        std::sin(distance / SnapScroller::kElasticReach * (std::numbers::pi_v<float> / 4.0f));
    return end + outward * shown;
}

// The blend toward BounceFrom at the fraction f of a bounce.
float BounceBlend(std::int32_t mode, float f)
{
    // A blend of 1 is BounceFrom, 0 is BounceTo. kOvershootAndReturn starts at 0, peaks at 1 when
    // f is about 0.29 and falls back to 0, so it begins and ends at BounceTo. kReturn falls from 1
    // to 0.
    switch (mode)
    {
    case SnapScroller::kOvershootAndReturn: return std::sin((1.0f - f) * (1.0f - f) * std::numbers::pi_v<float>);
    case SnapScroller::kReturn: return 1.0f - std::sin(f * (std::numbers::pi_v<float> / 2.0f));
    default: return f;
    }
}

float SignOf(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

}  // namespace

SnapScroller::SnapScroller(float startX, float startY, float endX, float endY)
    : Samples(quarn::New<SampleList>()), SnapPoints(quarn::New<PointList>())
{
    AudioTag = 1;
    SnapScroller::SetBounds(startX, startY, endX, endY);
    IgnoreFrame = -1;
    AttachMultiTouch();
}

// ---- Bounds and mapping ----

void SnapScroller::SetBounds(float startX, float startY, float endX, float endY)
{
    Start = Vector2(startX, startY);
    End = Vector2(endX, endY);
    TowardStart = (Start - End).get_normalized();
    TowardEnd = (End - Start).get_normalized();
    Position = ShownPosition = Start;
    // An exact comparison: a line with any difference in x, even a slanted one, is measured along
    // x.
    Vertical = startX == endX;
    Configured = true;
}

void SnapScroller::SetOutputRange(float x1, float y1, float x2, float y2)
{
    OutputStart = Vector2(x1, y1);
    OutputEnd = Vector2(x2, y2);
}

void SnapScroller::Reset()
{
    // Written straight to the fields, so Moved is not raised for the jump back to Start.
    TargetIndex = -1;
    Animating = false;
    Position = ShownPosition = Start;
}

void SnapScroller::SetEvenSnapPoints(std::int32_t count)
{
    // A count of 5 gives the fractions 0, 0.25, 0.5, 0.75 and 1, in order from Start to End. A
    // count of 0 or less leaves no points, and scrolling is then free of snapping.
    SnapPoints->Clear();
    if (count == 1)
        SnapPoints->Add(Start);
    for (std::int32_t i = 0; count >= 2 && i < count; ++i)
        SnapPoints->Add(PointAt(static_cast<float>(i) / static_cast<float>(count - 1)));
}

float SnapScroller::FractionOf(Vector2 point)
{
    return FractionBetween(AxisOf(point), AxisOf(Start), AxisOf(End));
}

float SnapScroller::get_Fraction()
{
    return FractionOf(Position);
}

void SnapScroller::set_Fraction(float fraction)
{
    // Going through SetPosition gives the fraction the elastic ends and the Moved event. Values
    // outside 0 to 1 are accepted and lie past an end.
    const Vector2 point = PointAt(fraction);
    SetPosition(point.x, point.y);
}

Vector2 SnapScroller::OutputPointOf(Vector2 shown)
{
    // Past an end the fraction leaves 0 to 1 and the output follows: with an output x from 10 to
    // 110, a fraction of 1.1 gives 120.
    const float e = FractionOf(shown);
    return OutputStart * (1.0f - e) + OutputEnd * e;
}

float SnapScroller::GetOutputFraction(float x, float y)
{
    return FractionBetween(Vertical ? y : x, AxisOf(OutputStart), AxisOf(OutputEnd));
}

void SnapScroller::SetOutputPoint(float x, float y)
{
    // The inverse mapping, from an output point back to a position. It skips SetPosition, so there
    // is no elastic pull and no Moved.
    Position = ShownPosition = PointAt(GetOutputFraction(x, y));
}

bool SnapScroller::IsPastStart(float axis, float margin)
{
    // Fixes the direction the bounds must have: a horizontal scroller runs from a smaller x at
    // Start to a larger one at End, a vertical one from a larger y down to a smaller one. Reversed
    // bounds would count inner positions as past the ends.
    return Vertical ? axis > Start.y + margin : axis < Start.x - margin;
}

bool SnapScroller::IsPastEnd(float axis, float margin)
{
    return Vertical ? axis < End.y - margin : axis > End.x + margin;
}

Vector2 SnapScroller::ElasticPosition(Vector2 raw)
{
    if (IsPastStart(AxisOf(raw), 0.0f))
        return Stretch(Start, TowardStart, raw);
    if (IsPastEnd(AxisOf(raw), 0.0f))
        return Stretch(End, TowardEnd, raw);
    return raw;
}

void SnapScroller::SetPosition(float x, float y)
{
    // Position keeps the raw value and ShownPosition the elastic one. Drags and bounces reckon
    // with the raw value, so the pull is not applied twice; listeners get the output of the shown
    // one.
    Position = Vector2(x, y);
    ShownPosition = ElasticPosition(Position);
    const Vector2 output = OutputPointOf(ShownPosition);
    const bool fast = LastDelta.get_sqrMagnitude() > kFastSquared;
    if (Moved)
        Moved->Invoke(fast, output, GetOutputFraction(output.x, output.y));
}

bool SnapScroller::IsAtRest()
{
    return LastSample() == 0.0f && !Animating;
}

float SnapScroller::LastSample()
{
    const std::int32_t count = Samples->Count();
    if (count == 0)
        return 0.0f;
    const float last = (*Samples)[count - 1];
    // A finger often stops just before it lifts. A last sample below kStillSample gives way to the
    // one before it, so samples of 9 and then 0 still count as a speed of 9.
    return count >= 2 && std::abs(last) < kStillSample ? (*Samples)[count - 2] : last;
}

std::int32_t SnapScroller::NearestSnapPoint(float axis)
{
    std::int32_t nearest = -1;
    float best = 0.0f;
    for (std::int32_t i = 0; i < SnapPoints->Count(); ++i)
    {
        const float distance = std::abs(AxisOf((*SnapPoints)[i]) - axis);
        // The strict comparison keeps the lower index on a tie: with points at 0 and 100, an axis
        // value of 50 gives index 0. Without points the result is -1.
        if (nearest < 0 || distance < best)
        {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

// ---- Touches ----

bool SnapScroller::IsIgnoredFrame()
{
    // Frame numbers are never negative: a negative IgnoreFrame is none, and
    // no frame number is read for it.
    return IgnoreFrame >= 0 && IgnoreFrame == OmbraEngine::Time::get_frameCount();
}

void SnapScroller::ReceiveTouches(Ref<Touches> touches)
{
    if (Disabled || IsIgnoredFrame())
    {
        if (IsDragging)
        {
            IsDragging = false;
            // Disabling the scroller during a drag settles it like a lift. On the ignored frame
            // ReleaseDrag returns at once, so the drag just ends where it is.
            ReleaseDrag();
        }
        return;
    }
    if (InputLocked || !Configured || !touches || touches->Length() == 0)
        return;
    Ref<SceneTouch> touch = touches[0];
    if (!IsDragging)
    {
        // A drag starts with a touch that begins here. A finger already down, for instance after
        // an input lock ended its drag, is ignored until it touches anew.
        if (touch->GetPhase() == OmbraEngine::TouchPhase::Began)
            BeginDrag(touch);
        return;
    }
    // Drops any target left from an earlier motion; SnapToNearest does nothing at the lift unless
    // TargetIndex is -1.
    TargetIndex = -1;
    Animating = false;
    // A cancelled touch (the system took it) ends the drag as a lift does:
    // left dragging, the scroller would wait for a finger that never comes.
    if (touch->GetPhase() == OmbraEngine::TouchPhase::Ended || touch->GetPhase() == OmbraEngine::TouchPhase::Canceled)
    {
        IsDragging = false;
        ReleaseDrag();
        return;
    }
    // Without a Moved listener the finger moves nothing and leaves no samples, so the lift cannot
    // fling.
    if (Moved)
        FollowFinger(touch);
}

void SnapScroller::BeginDrag(const Ref<SceneTouch>& touch)
{
    TouchStart = touch->position;
    DragStartPosition = Position;
    Samples->Clear();
    // Both tweens write the same fraction the finger is about to move; left running, they would
    // pull against it.
    StopTween(SettleTween);
    IsDragging = true;
    StopTween(ScrollTween);
}

void SnapScroller::FollowFinger(const Ref<SceneTouch>& touch)
{
    // Start minus current, so the position moves against the finger: a finger going 30 to the left
    // adds 30 to x. The other axis is zeroed, so sideways drift neither moves the scroller nor
    // counts toward the dead zone.
    Vector2 offset = TouchStart - touch->position;
    (Vertical ? offset.x : offset.y) = 0.0f;
    LastDelta = offset;
    if (offset.get_sqrMagnitude() <= kDeadZoneSquared)
        return;
    const Vector2 target = DragStartPosition + offset;
    // A sample is the raw step since the last accepted touch, signed along the axis. It must be
    // taken before SetPosition overwrites Position. The newest ones serve as the release speed.
    Samples->Add(AxisOf(target - Position));
    while (Samples->Count() > kMaxSamples)
        Samples->RemoveAt(0);
    if (!MotionStartedRaised)
    {
        MotionStartedRaised = true;
        RaiseMotionStarted();
    }
    SetPosition(target.x, target.y);
}

void SnapScroller::OnInputLockChanged()
{
    // The drag ends without ReleaseDrag, so there is no fling or snap. Update pauses during the
    // lock and afterwards bounces back a position that was dragged past an end.
    if (InputLocked)
        IsDragging = false;
}

void SnapScroller::Release()
{
    DetachMultiTouch();
}

// ---- Release ----

void SnapScroller::ReleaseDrag()
{
    if (IsIgnoredFrame())
        return;
    const float axis = AxisOf(Position);
    // Pulled past an end by more than kEndMargin, the release ignores the speed and returns to
    // that end. The bounce starts from the raw Position, so the shown point does not jump.
    const bool pastStart = IsPastStart(axis, kEndMargin);
    if (pastStart || IsPastEnd(axis, kEndMargin))
    {
        StartBounce(Position, pastStart ? Start : End, kReturnSeconds, kReturn);
        Samples->Clear();
        TargetPassedEnd(pastStart);
        return;
    }
    const float speed = LastSample();
    if (speed == 0.0f)
        SnapToNearest();
    else
        Fling(speed);
}

void SnapScroller::TargetPassedEnd(bool atStart)
{
    // Takes the first or last point as target of the bounce. Update finishes the bounce before it
    // looks at the target, so SnapReached follows once the position is back near that point.
    if (SnapPoints->Count() > 0)
        TargetIndex = atStart ? 0 : SnapPoints->Count() - 1;
}

void SnapScroller::SnapToNearest()
{
    if (TargetIndex != -1 || SnapPoints->Count() == 0)
        return;
    const std::int32_t nearest = NearestSnapPoint(AxisOf(Position));
    const float d = std::abs(AxisOf((*SnapPoints)[nearest]) - AxisOf(Position));
    // h: half the spacing of the first two points. A single point, or two at
    // one place, have no spacing to scale by.
    const float h =
        SnapPoints->Count() < 2 ? 0.0f : std::abs(AxisOf((*SnapPoints)[1]) - AxisOf((*SnapPoints)[0])) / 2.0f;
    // The time grows with the distance d. With points 200 apart h is 100: a d of 0 takes 0.24 s,
    // 50 takes 0.42 s and 100 takes 0.6 s.
    const float seconds = h == 0.0f ? kShortSnapSeconds : 0.6f * (0.6f * d + 0.4f * h) / h;
    SnapTo(nearest, true, seconds);
}

void SnapScroller::Fling(float speed)
{
    const float travel = speed * speed / kTravelDivisor;
    const Vector2 direction = speed > 0.0f ? TowardEnd : TowardStart;
    // The sign of speed is that of the axis, and y falls toward End. On a vertical scroller at y
    // -100 a positive speed picks TowardEnd, whose y is -1; with a travel of 40 the subtraction
    // gives -60, as the finger's motion asks.
    const float p = Vertical ? Position.y - travel * direction.y : Position.x + travel * direction.x;
    float targetFraction;
    if (IsPastStart(p, 0.0f) || IsPastEnd(p, 0.0f) || SnapPoints->Count() == 0)
    {
        // The fraction may lie outside 0 to 1 here. The tween then runs on past the end until
        // Update, finding no target, turns it into a wall bounce.
        TargetIndex = -1;
        targetFraction = FractionBetween(p, AxisOf(Start), AxisOf(End));
    }
    else
    {
        // Must come before the duration is worked out, because FlingTarget may replace speed
        // through its reference.
        TargetIndex = FlingTarget(p, speed);
        targetFraction = FractionOf((*SnapPoints)[TargetIndex]);
    }
    const float seconds = std::max(std::abs(speed) / kFlingSpeedDivisor, kMinFlingSeconds);
    StopTween(SettleTween);
    SettleTween = TweenFraction(targetFraction, seconds, EaseType::ExpoOut, 0.0f,
                                quarn::MakeDelegate(Ref<SnapScroller>(this), &SnapScroller::OnSettleComplete));
}

std::int32_t SnapScroller::FlingTarget(float p, float& speed)
{
    const float axis = AxisOf(Position);
    const std::int32_t reached = NearestSnapPoint(p);
    if (reached != NearestSnapPoint(axis))
        return reached;
    // Too weak to reach another point. Already at or past it in the direction
    // of motion, the fling moves on to the next point that way.
    const float motion = SignOf(p - axis);
    const float reachedAxis = AxisOf((*SnapPoints)[reached]);
    // With points at 0, 100 and 200, a fling from 90 to 95 has not yet reached 100 and settles
    // there. One from 110 to 130 is already past 100 and goes on to 200.
    if (motion == 0.0f || (axis - reachedAxis) * motion < 0.0f)
        return reached;
    // Indices run from Start to End: against y on a vertical scroller.
    const std::int32_t step = static_cast<std::int32_t>(motion * SignOf(AxisOf(End) - AxisOf(Start)));
    // At the first or last point the clamp may give the same point again; the speed below is then
    // 0 and the fling takes kMinFlingSeconds.
    const std::int32_t next = std::clamp(reached + step, 0, SnapPoints->Count() - 1);
    // Solves Fling's travel formula for the speed that covers the gap between the two points, so
    // the duration fits the longer way. The result has no sign; Fling uses just its size from here
    // on.
    speed = std::sqrt(kTravelDivisor * std::abs(AxisOf((*SnapPoints)[next]) - reachedAxis));
    return next;
}

// ---- Per frame ----

void SnapScroller::Update(Ref<TimeStep> step)
{
    if (!Configured || InputLocked || IsDragging)
        return;
    // A bounce goes before a target, and walls are watched only without one. Tweens are not
    // stepped here; these branches just take over from them.
    if (Animating)
        AdvanceBounce(step->GetScaledDelta());
    else if (TargetIndex == -1)
        BounceOffWall();
    else
        ApproachTarget();
}

void SnapScroller::StartBounce(Vector2 from, Vector2 to, float duration, std::int32_t mode)
{
    Animating = true;
    BounceFrom = from;
    BounceTo = to;
    BounceElapsed = 0.0f;
    BounceDuration = duration;
    BounceMode = mode;
}

void SnapScroller::AdvanceBounce(float delta)
{
    BounceElapsed += delta;
    float f = BounceDuration > 0.0f ? BounceElapsed / BounceDuration : 1.0f;
    if (f >= 1.0f)
    {
        // Capping f makes both bounce modes land on BounceTo exactly, even when a long frame
        // overshoots the duration. A duration of 0 ends in the first step.
        f = 1.0f;
        Animating = false;
    }
    const float e = BounceBlend(BounceMode, f);
    const Vector2 point = BounceFrom * e + BounceTo * (1.0f - e);
    SetPosition(point.x, point.y);
}

void SnapScroller::BounceOffWall()
{
    const float axis = AxisOf(Position);
    const bool pastStart = IsPastStart(axis, kEndMargin);
    if (!pastStart && !IsPastEnd(axis, kEndMargin))
        return;
    // The tween would go on driving the position outward against the bounce.
    StopTween(SettleTween);
    // The samples of the drag that caused the fling are still there and set the strength: a last
    // sample of half kWallBounceSpeed bounces half of kWallBounceReach. They must be read before
    // the Clear below.
    const float amplitude = std::min(std::abs(LastSample()) / kWallBounceSpeed, 1.0f);
    const Vector2 end = pastStart ? Start : End;
    const Vector2 outward = pastStart ? TowardStart : TowardEnd;
    StartBounce(end + outward * (amplitude * kWallBounceReach), end, kWallBounceSeconds, kOvershootAndReturn);
    Samples->Clear();
    TargetPassedEnd(pastStart);
}

void SnapScroller::ApproachTarget()
{
    // Points replaced since the target was chosen may no longer have it.
    if (TargetIndex < 0 || TargetIndex >= SnapPoints->Count())
    {
        TargetIndex = -1;
        return;
    }
    const Vector2 point = (*SnapPoints)[TargetIndex];
    if (!(Vector2::Distance(Position, point) < kFinalSnapReach))
        return;
    // Close to the point, a short tween replaces the fling or snap and covers the rest of the way.
    StopTween(SettleTween);
    SettleTween = TweenFraction(FractionOf(point), kFinalSnapSeconds, EaseType::QuartOut, 0.0f,
                                quarn::MakeDelegate(Ref<SnapScroller>(this), &SnapScroller::OnFinalSnapComplete));
    // Raised as the final approach starts, not when it ends. TargetIndex is cleared after the
    // call, so later frames do not raise it again for this target.
    if (SnapReached)
        SnapReached->Invoke(TargetIndex);
    TargetIndex = -1;
}

// ---- Programmatic motion ----

void SnapScroller::SnapTo(std::int32_t index, bool flag, float duration)
{
    if (index < 0 || index >= SnapPoints->Count())
        return;
    SnapFlag = flag;
    TargetIndex = index;
    StopTween(SettleTween);
    const float fraction = FractionOf((*SnapPoints)[index]);
    // The negated test also sends NaN this way. The jump raises Moved but not MotionStarted;
    // TargetIndex stays set, so the next active Update finds the point reached and raises
    // SnapReached.
    if (!(duration > 0.0f))
    {
        set_Fraction(fraction);
        return;
    }
    SettleTween = TweenFraction(fraction, duration, EaseType::QuadOut, 0.0f,
                                quarn::MakeDelegate(Ref<SnapScroller>(this), &SnapScroller::OnSettleComplete));
    // Does not set MotionStartedRaised, which guards the raise in FollowFinger alone: a drag that
    // ends in a snap can raise the event twice.
    RaiseMotionStarted();
}

void SnapScroller::ScrollTo(float fraction, float duration, float delay)
{
    // Two ScrollTo tweens would fight over the fraction and both finish.
    StopScrollTo();
    ScrollTween = TweenFraction(fraction, duration, EaseType::QuadInOut, delay,
                                quarn::MakeDelegate(Ref<SnapScroller>(this), &SnapScroller::OnScrollComplete));
}

void SnapScroller::StopScrollTo()
{
    StopTween(ScrollTween);
}

Ref<Tween> SnapScroller::TweenFraction(float fraction, float duration, std::int32_t easeType, float delay,
                                       Ref<TweenCallback> onComplete)
{
    Ref<TweenConfig> config = quarn::New<TweenConfig>();
    // The tween gets its property as a string, so the compiler does not check kFractionProperty
    // against the accessors.
    config->AddFloatProperty(quarn::Str(kFractionProperty), false, fraction)
        ->SetEaseType(easeType)
        ->SetDelay(delay)
        ->SetOnComplete(onComplete);
    return TweenManager::To(Ref<SnapScroller>(this), duration, config);
}

void SnapScroller::StopTween(Ref<Tween>& tween)
{
    // Takes the field by reference and empties it, so stopping twice or without a tween does
    // nothing.
    if (tween)
        tween->Destroy();
    tween = nullptr;
}

void SnapScroller::OnSettleComplete(Ref<TweenBase> /*tween*/)
{
    // Without samples LastSample is 0, which IsAtRest needs. Clearing MotionStartedRaised lets the
    // next drag announce itself again.
    Samples->Clear();
    MotionStartedRaised = false;
    if (SettleEnded)
        SettleEnded->Invoke(SnapFlag);
    // Back to the default after the listener got the value, so a false passed to SnapTo holds for
    // one settle.
    SnapFlag = true;
}

void SnapScroller::OnFinalSnapComplete(Ref<TweenBase> /*tween*/)
{
    StopTween(SettleTween);
}

void SnapScroller::OnScrollComplete(Ref<TweenBase> /*tween*/)
{
    if (ScrollFinished)
        ScrollFinished->Invoke();
}

void SnapScroller::RaiseMotionStarted()
{
    if (MotionStarted)
        MotionStarted->Invoke();
}

// ---- Events ----

#define GAME_SNAP_SCROLLER_EVENT(Name, Handler)                         \
    void SnapScroller::add_##Name(Ref<quarn::DelegateBase> handler)     \
    {                                                                   \
        quarn::InterlockedCombine(Name, quarn::Cast<Handler>(handler)); \
    }                                                                   \
    void SnapScroller::remove_##Name(Ref<quarn::DelegateBase> handler)  \
    {                                                                   \
        quarn::InterlockedRemove(Name, quarn::Cast<Handler>(handler));  \
    }
// Each line defines the add_ and remove_ pair that QuarnDescribe registers, so a new event needs
// an entry in both places. The handler type must match the field, since the cast goes to it.
GAME_SNAP_SCROLLER_EVENT(Moved, ScrollMovedHandler)
GAME_SNAP_SCROLLER_EVENT(SnapReached, SnapReachedHandler)
GAME_SNAP_SCROLLER_EVENT(MotionStarted, MotionStartedHandler)
GAME_SNAP_SCROLLER_EVENT(SettleEnded, SettleEndedHandler)
GAME_SNAP_SCROLLER_EVENT(ScrollFinished, ScrollFinishedHandler)
#undef GAME_SNAP_SCROLLER_EVENT

}  // namespace Game

QUARN_DEFINE(Game::SnapScroller);

#pragma once
// SnapScroller: turns a one-finger drag into a scroll position along one axis,
// with the feel of a touch list. It draws nothing; its listeners move the
// content.
//
// - Axis: positions run from Start to End, left to right when horizontal,
//   top to bottom when vertical (start y above end y, y up). The scroller is
//   vertical exactly when both ends have the same x. Fractions are taken on
//   the axis component alone; over a zero-length axis every fraction is 0.
// - Elastic ends: past an end the raw Position shows as ShownPosition, at
//   most 250 units beyond it (reached at a raw distance of 500). Moved
//   reports every new position, mapped from the shown position into the
//   output range, with its output fraction and whether the drag is fast.
// - Touches: a multi-touch target of the scene framework's touch manager
//   from construction on (Release gives the registration up). Only the first
//   touch of a frame counts; nothing moves while the widget is locked, before
//   the bounds are set, or while Moved has no listener. Disabled, or a frame
//   equal to IgnoreFrame, ends a running drag; on the ignored frame without
//   any release motion.
// - Release: past an end a 0.15 s return glide; otherwise a fling on the last
//   sample toward the snap point it reaches (or past the last one), or, at
//   rest, a snap to the nearest point. Tweens drive the public float
//   property "Fraction" (ease 17 fling, 2 SnapTo, 8 the final snap, 3
//   ScrollTo); a fling or SnapTo ends with SettleEnded(SnapFlag), the final
//   snap of Update only forgets its tween, and ScrollTo ends with
//   ScrollFinished.
// - Update: the owner calls it once a frame with the game's time step.
//   Bounces advance by the step's game time (0 while the game is paused, so
//   they wait); a settle that ran past an end becomes a wall bounce, and the
//   approach to the target snap point (closer than 40) becomes the final
//   0.15 s snap, which raises SnapReached.
// - Snap points are ordered from Start to End. With fewer than two (or two
//   at one place) a rest snap takes 0.15 s.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Core/Widget.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// The events' callback types, one class each.
#define GAME_SNAP_SCROLLER_HANDLER(Handler, Signature)    \
    struct Handler##Name                                  \
    {                                                     \
        static constexpr const char* kNamespace = "Game"; \
        static constexpr const char* kName = #Handler;    \
        static constexpr bool kGeneric = false;           \
    };                                                    \
    using Handler = quarn::Delegate<Signature, Handler##Name>
// (fast, output point, output fraction)
GAME_SNAP_SCROLLER_HANDLER(ScrollMovedHandler, void(bool, OmbraEngine::Vector2, float));
// (snap point index)
GAME_SNAP_SCROLLER_HANDLER(SnapReachedHandler, void(std::int32_t));
GAME_SNAP_SCROLLER_HANDLER(MotionStartedHandler, void());
// (the flag SnapTo gave, true otherwise)
GAME_SNAP_SCROLLER_HANDLER(SettleEndedHandler, void(bool));
GAME_SNAP_SCROLLER_HANDLER(ScrollFinishedHandler, void());
#undef GAME_SNAP_SCROLLER_HANDLER

class SnapScroller : public Widget, public MultiTouchTarget
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using SampleList = quarn::List<float>;
    using PointList = quarn::List<Vector2>;
    using Touches = quarn::Array<quarn::Ref<SceneTouch>>;

    enum BounceModes : std::int32_t
    {
        kOvershootAndReturn = 0,  // leaves the end, swings out to BounceFrom and back
        kReturn = 1,              // glides from BounceFrom back to the end
    };

    // The property every scroller tween drives.
    static constexpr const char* kFractionProperty = "Fraction";
    // Elastic ends: the most the content shows beyond an end, reached at
    // twice that raw distance.
    static constexpr float kElasticReach = 250.0f;
    static constexpr float kElasticLimit = 500.0f;
    // A drag moves nothing until its offset is longer than 0.5 (squared).
    static constexpr float kDeadZoneSquared = 0.25f;
    // Moved reports fast beyond a drag offset of 15 (squared).
    static constexpr float kFastSquared = 225.0f;
    static constexpr std::int32_t kMaxSamples = 5;
    // A last sample below this is taken as the finger having stopped.
    static constexpr float kStillSample = 0.001f;
    // How far past an end a release or a settle must be to bounce.
    static constexpr float kEndMargin = 0.1f;
    static constexpr float kReturnSeconds = 0.15f;
    static constexpr float kWallBounceSeconds = 0.5f;
    // The wall bounce swings out by min(|last sample| / 40, 1) x 100.
    static constexpr float kWallBounceSpeed = 40.0f;
    static constexpr float kWallBounceReach = 100.0f;
    // A fling of speed v travels v^2 / 16 over max(|v| / 80, 0.25) s.
    static constexpr float kTravelDivisor = 16.0f;
    static constexpr float kFlingSpeedDivisor = 80.0f;
    static constexpr float kMinFlingSeconds = 0.25f;
    // The final snap starts closer than this to the target point.
    static constexpr float kFinalSnapReach = 40.0f;
    static constexpr float kFinalSnapSeconds = 0.15f;
    // A rest snap over too few points (or coincident ones).
    static constexpr float kShortSnapSeconds = 0.15f;

    bool SnapFlag = true;
    bool Vertical = false;
    Vector2 OutputStart;
    Vector2 OutputEnd;
    Vector2 Start;
    Vector2 End;
    Vector2 Position;
    Vector2 ShownPosition;
    Vector2 TowardStart;
    Vector2 TowardEnd;
    bool Disabled = false;
    bool IsDragging = false;
    Vector2 TouchStart;
    Vector2 DragStartPosition;
    quarn::Ref<SampleList> Samples;
    Vector2 LastDelta;
    bool Configured = false;
    bool Animating = false;
    Vector2 BounceFrom;
    Vector2 BounceTo;
    float BounceElapsed = 0.0f;
    float BounceDuration = 0.0f;
    std::int32_t BounceMode = kOvershootAndReturn;
    quarn::Ref<Tween> SettleTween;
    std::int32_t TargetIndex = -1;
    quarn::Ref<Tween> ScrollTween;
    std::int32_t IgnoreFrame = -1;  // a frame number; negative: none
    quarn::Ref<PointList> SnapPoints;
    quarn::Ref<ScrollMovedHandler> Moved;
    quarn::Ref<SnapReachedHandler> SnapReached;
    quarn::Ref<MotionStartedHandler> MotionStarted;
    quarn::Ref<SettleEndedHandler> SettleEnded;
    quarn::Ref<ScrollFinishedHandler> ScrollFinished;
    bool MotionStartedRaised = false;

    // Sets the bounds (no event) and registers the multi-touch target.
    SnapScroller(float startX, float startY, float endX, float endY);

    // ---- Virtual operations added or overridden ----
    // The ends; Position and ShownPosition go to Start. No event.
    virtual void SetBounds(float startX, float startY, float endX, float endY);
    // Once a frame from the owner: bounces, wall bounce, final snap.
    virtual void Update(quarn::Ref<TimeStep> step);
    void ReceiveTouches(quarn::Ref<Touches> touches) override;
    // Becoming locked drops a running drag without a release.
    void OnInputLockChanged() override;
    // Gives up the multi-touch registration.
    void Release() override;

    void SetOutputRange(float x1, float y1, float x2, float y2);
    // Target and bounce forgotten, both positions at Start; no event.
    void Reset();
    // count points evenly from Start to End; 1 gives one point at Start,
    // 0 or fewer none.
    void SetEvenSnapPoints(std::int32_t count);
    std::int32_t get_SnapPointCount() { return SnapPoints->Count(); }
    std::int32_t get_TargetIndex() { return TargetIndex; }
    bool get_IsDragging() { return IsDragging; }
    // The fields alone, without events.
    Vector2 get_Position() { return Position; }
    void set_Position(Vector2 value) { Position = value; }
    Vector2 get_ShownPosition() { return ShownPosition; }
    void set_ShownPosition(Vector2 value) { ShownPosition = value; }
    bool get_Disabled() { return Disabled; }
    void set_Disabled(bool value) { Disabled = value; }
    std::int32_t get_IgnoreFrame() { return IgnoreFrame; }
    // Screens that start a SnapTo from a button press store the current
    // frame here, so that the touches of that frame neither start nor end a
    // drag.
    void set_IgnoreFrame(std::int32_t frame) { IgnoreFrame = frame; }
    // The fraction of Position along the axis (outside 0..1 past the ends).
    float get_Fraction();
    // SetPosition of Start + (End - Start) x f, with its Moved event.
    void set_Fraction(float fraction);
    // Position, its elastic ShownPosition, then Moved.
    void SetPosition(float x, float y);
    // The position whose output point is (x, y) becomes Position and
    // ShownPosition; no event.
    void SetOutputPoint(float x, float y);
    // The fraction of an output point between OutputStart and OutputEnd on
    // the scroll axis.
    float GetOutputFraction(float x, float y);
    // The last sample is 0 and no bounce runs.
    bool IsAtRest();
    // Settles on the point over the duration (at once for 0 or less, with no
    // further event); an index outside the points is ignored.
    void SnapTo(std::int32_t index, bool flag, float duration);
    // Tweens the fraction to the value; ScrollFinished at the end. A
    // ScrollTo still running is stopped first.
    void ScrollTo(float fraction, float duration, float delay);
    void StopScrollTo();
    void ClearSamples() { Samples->Clear(); }

    void add_Moved(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Moved(quarn::Ref<quarn::DelegateBase> handler);
    void add_SnapReached(quarn::Ref<quarn::DelegateBase> handler);
    void remove_SnapReached(quarn::Ref<quarn::DelegateBase> handler);
    void add_MotionStarted(quarn::Ref<quarn::DelegateBase> handler);
    void remove_MotionStarted(quarn::Ref<quarn::DelegateBase> handler);
    void add_SettleEnded(quarn::Ref<quarn::DelegateBase> handler);
    void remove_SettleEnded(quarn::Ref<quarn::DelegateBase> handler);
    void add_ScrollFinished(quarn::Ref<quarn::DelegateBase> handler);
    void remove_ScrollFinished(quarn::Ref<quarn::DelegateBase> handler);

    QUARN_CLASS("Game", SnapScroller, Widget);

private:
    float AxisOf(Vector2 v) { return Vertical ? v.y : v.x; }
    float FractionOf(Vector2 point);
    Vector2 PointAt(float fraction) { return Start + (End - Start) * fraction; }
    // Past the start or the end on the axis by more than the margin.
    bool IsPastStart(float axis, float margin);
    bool IsPastEnd(float axis, float margin);
    Vector2 ElasticPosition(Vector2 raw);
    // The output point of a shown position.
    Vector2 OutputPointOf(Vector2 shown);
    // The last position change of the drag: 0 without samples; a last one
    // below 0.001 after another gives the one before.
    float LastSample();
    bool IsIgnoredFrame();
    std::int32_t NearestSnapPoint(float axis);

    void BeginDrag(const quarn::Ref<SceneTouch>& touch);
    void FollowFinger(const quarn::Ref<SceneTouch>& touch);
    void ReleaseDrag();
    void SnapToNearest();
    void Fling(float speed);
    // The snap point a fling from Position to the axis value p settles on;
    // `speed` becomes the one that reaches a neighbour it moves on to.
    std::int32_t FlingTarget(float p, float& speed);
    // The target of a motion that passed an end: the first or last point.
    void TargetPassedEnd(bool atStart);

    void StartBounce(Vector2 from, Vector2 to, float duration, std::int32_t mode);
    void AdvanceBounce(float delta);
    void BounceOffWall();
    void ApproachTarget();

    quarn::Ref<Tween> TweenFraction(float fraction, float duration, std::int32_t easeType, float delay,
                                    quarn::Ref<TweenCallback> onComplete);
    static void StopTween(quarn::Ref<Tween>& tween);
    // The completions: a fling or SnapTo, the final snap, ScrollTo.
    void OnSettleComplete(quarn::Ref<TweenBase> tween);
    void OnFinalSnapComplete(quarn::Ref<TweenBase> tween);
    void OnScrollComplete(quarn::Ref<TweenBase> tween);
    void RaiseMotionStarted();
};

}  // namespace Game

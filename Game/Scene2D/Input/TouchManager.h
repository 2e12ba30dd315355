#pragma once
// Touch input of the 2-D scene graph: the touch record, the slots that follow
// touches, the interfaces of touch targets and the touch manager.
//
// - SceneTouch: one touch of one frame in global scene coordinates (a new
//   record per touch per frame).
// - TouchSlot: one of twelve slots that follow a touch from frame to frame
//   by finger id and remember the target that captured it.
// - SingleTouchTarget: may capture a new touch of slot 0 (TouchBegan returns
//   whether it does) and then alone receives its moves, end or cancellation.
// - SlotTouchTarget: the same for touches of any slot, with the slot index.
// - MultiTouchTarget: receives every frame's whole array of touches.
// - TouchManager: keeps the registrations. Capture targets (single and slot
//   targets) are kept in one list, sorted by touch priority before the next
//   delivery (a node's priority is its draw depth unless the node says
//   otherwise; equal priorities in no fixed order); a target already
//   registered changes nothing. Scene nodes register through their touch
//   hooks (SceneNode::AttachSingleTouch, AttachMultiTouch) while on a stage.
//
// Update, once per frame in the framework's update after the screen manager:
// the engine's touches (and, while emulateTouchWithMouse is set, the mouse
// as finger 0 ahead of them, the engine's ids then counting from 1) become
// SceneTouch records in global coordinates, and
// - active slots keep following their finger; a finger gone frees its slot;
// - each free slot, in index order, takes the first record no slot holds;
//   a new touch is offered to the capture targets in priority order until
//   one takes it: single-touch targets only in slot 0, slot targets in any
//   slot. The taker alone gets the touch's later phases, whatever is
//   registered later; a touch nobody took is never offered again, and a
//   slot freed by an end or cancellation is not reused in that frame. A
//   thirteenth touch reaches the multi-touch targets only;
// - every multi-touch target receives the whole array. A mouse click down
//   and up within one frame is delivered as began, then ended at once to
//   its taker, and the multi-touch targets get the array a second time with
//   the ended record in place of the began one.
// Registrations changed by the callbacks take effect next frame (the walks
// go over copies taken at the start of the update); exceptions of callbacks
// propagate to the caller, and the next update starts afresh.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

class SceneTouch;

class TouchSlot final : public quarn::Object
{
public:
    std::int32_t index = 0;
    quarn::Ref<SceneTouch> touch;
    bool isActive = false;
    quarn::Ref<quarn::Object> target;  // the target that captured the touch, or null
    bool isSingleTouchTarget = true;

    explicit TouchSlot(std::int32_t index) : index(index) {}

    // Follows nothing any more.
    void Clear();

    QUARN_CLASS("Game", TouchSlot, quarn::Object)
    {
        QUARN_FIELD(index);
        QUARN_FIELD(touch);
        QUARN_FIELD(isActive);
        QUARN_FIELD(target);
        QUARN_FIELD(isSingleTouchTarget);
        QUARN_METHOD(Clear);
    }
};

class SceneTouch final : public quarn::Object
{
public:
    std::int32_t fingerId = 0;
    OmbraEngine::Vector2 position;       // global coordinates
    OmbraEngine::Vector2 deltaPosition;  // movement since the last frame, scene units
    float deltaTime = 0.0f;
    std::int32_t tapCount = 0;
    std::int32_t phase = 0;      // an OmbraEngine::TouchPhase, as the engine numbers them
    quarn::Ref<TouchSlot> slot;  // the slot that holds the touch this frame
    float pressure = 1.0f;
    float maxPressure = 1.0f;

    SceneTouch() = default;

    OmbraEngine::TouchPhase GetPhase() const { return static_cast<OmbraEngine::TouchPhase>(phase); }
    void SetPhase(OmbraEngine::TouchPhase value) { phase = static_cast<std::int32_t>(value); }

    QUARN_CLASS("Game", SceneTouch, quarn::Object)
    {
        QUARN_FIELD(fingerId);
        QUARN_FIELD(position);
        QUARN_FIELD(deltaPosition);
        QUARN_FIELD(deltaTime);
        QUARN_FIELD(tapCount);
        QUARN_FIELD(phase);
        QUARN_FIELD(slot);
        QUARN_FIELD(pressure);
        QUARN_FIELD(maxPressure);
    }
};

class SingleTouchTarget
{
public:
    virtual bool TouchBegan(quarn::Ref<SceneTouch> touch) = 0;
    virtual void TouchMoved(quarn::Ref<SceneTouch> touch) = 0;
    virtual void TouchEnded(quarn::Ref<SceneTouch> touch) = 0;
    virtual void TouchCanceled(quarn::Ref<SceneTouch> touch) = 0;

    QUARN_INTERFACE("Game", SingleTouchTarget)
    {
        QUARN_METHOD(TouchBegan);
        QUARN_METHOD(TouchMoved);
        QUARN_METHOD(TouchEnded);
        QUARN_METHOD(TouchCanceled);
    }

protected:
    ~SingleTouchTarget() = default;
};

class SlotTouchTarget
{
public:
    virtual bool SlotTouchBegan(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) = 0;
    virtual void SlotTouchMoved(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) = 0;
    virtual void SlotTouchEnded(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) = 0;
    virtual void SlotTouchCanceled(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) = 0;

    QUARN_INTERFACE("Game", SlotTouchTarget)
    {
        QUARN_METHOD(SlotTouchBegan);
        QUARN_METHOD(SlotTouchMoved);
        QUARN_METHOD(SlotTouchEnded);
        QUARN_METHOD(SlotTouchCanceled);
    }

protected:
    ~SlotTouchTarget() = default;
};

class MultiTouchTarget
{
public:
    virtual void ReceiveTouches(quarn::Ref<quarn::Array<quarn::Ref<SceneTouch>>> touches) = 0;

    QUARN_INTERFACE("Game", MultiTouchTarget) { QUARN_METHOD(ReceiveTouches); }

protected:
    ~MultiTouchTarget() = default;
};

class TouchManager final : public quarn::Object
{
public:
    using Targets = quarn::List<quarn::Ref<quarn::Object>>;
    using Touches = quarn::Array<quarn::Ref<SceneTouch>>;
    static constexpr std::int32_t kSlotCount = 12;

    quarn::Ref<Targets> multiTouchTargets;
    quarn::Ref<Targets> captureTargets;  // sorted by touch priority before delivery
    quarn::Ref<Targets> multiTouchSnapshot;
    quarn::Ref<Targets> captureSnapshot;
    bool needsSort = false;
    OmbraEngine::Vector2 lastMousePosition;  // global, at the mouse's last change
    quarn::Ref<quarn::Array<quarn::Ref<TouchSlot>>> slots;

    // With false an update does nothing.
    static inline bool isEnabled = true;
    // The mouse as a touch. Set at the class's start-up; every manager's
    // constructor clears it, so it is on only where code sets it afterwards.
    static inline bool emulateTouchWithMouse = true;

    // The engine's multi-touch is switched on.
    TouchManager();

    // The frame's delivery (see the top of this file).
    void Update();
    void MarkNeedsSort() { needsSort = true; }
    // Engine pixels to global coordinates: centred, relative to the screen
    // manager's origin anchor; otherwise a plain scale (for deltas).
    static OmbraEngine::Vector2 ScreenToGlobal(bool centred, float x, float y);
    static bool IsPressureSupported();
    // Two lines in the engine's log: each list's count and its targets.
    void LogTargets();

    // Appended to the capture targets, which then need sorting.
    void AddSingleTouchTarget(quarn::Ref<quarn::Object> target);
    // The first occurrence removed.
    void RemoveSingleTouchTarget(quarn::Ref<quarn::Object> target);
    void AddSlotTouchTarget(quarn::Ref<quarn::Object> target) { AddSingleTouchTarget(target); }
    void RemoveSlotTouchTarget(quarn::Ref<quarn::Object> target) { RemoveSingleTouchTarget(target); }
    void AddMultiTouchTarget(quarn::Ref<quarn::Object> target);
    void RemoveMultiTouchTarget(quarn::Ref<quarn::Object> target);

    QUARN_CLASS("Game", TouchManager, quarn::Object)
    {
        QUARN_FIELD(multiTouchTargets);
        QUARN_FIELD(captureTargets);
        QUARN_FIELD(multiTouchSnapshot);
        QUARN_FIELD(captureSnapshot);
        QUARN_FIELD(needsSort);
        QUARN_FIELD(lastMousePosition);
        QUARN_FIELD(slots);
        QUARN_FIELD(mouseTouch, quarn::FieldFlags::Private);
        QUARN_FIELD(extraEnded, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(isEnabled);
        QUARN_STATIC_FIELD(emulateTouchWithMouse);
        QUARN_METHOD(Update);
        QUARN_METHOD(MarkNeedsSort);
        QUARN_METHOD(ScreenToGlobal);
        QUARN_METHOD(IsPressureSupported);
        QUARN_METHOD(LogTargets);
        QUARN_METHOD(AddSingleTouchTarget);
        QUARN_METHOD(RemoveSingleTouchTarget);
        QUARN_METHOD(AddSlotTouchTarget);
        QUARN_METHOD(RemoveSlotTouchTarget);
        QUARN_METHOD(AddMultiTouchTarget);
        QUARN_METHOD(RemoveMultiTouchTarget);
    }

private:
    // This frame's mouse record, and the ended copy of a click that went
    // down and up within the frame; both null outside an update.
    quarn::Ref<SceneTouch> mouseTouch;
    quarn::Ref<SceneTouch> extraEnded;

    void SortTargets();
    void ReadMouse();
    quarn::Ref<Touches> ReadTouches();
    void FollowTouches(const quarn::Ref<Touches>& touches);
    void Dispatch(const quarn::Ref<TouchSlot>& slot);
    void OfferBegan(const quarn::Ref<TouchSlot>& slot);
    void Deliver(const quarn::Ref<Touches>& touches);
};

}  // namespace Game

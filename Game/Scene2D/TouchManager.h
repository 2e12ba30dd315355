#pragma once
// Touch input of the 2-D scene graph: the touch record, the interfaces of
// touch targets and the touch manager's registrations.
//
// - SceneTouch: one touch of one frame in global scene coordinates.
// - SingleTouchTarget: a target that may capture a new touch (TouchBegan
//   returns whether it does) and then alone receives its moves, end or
//   cancellation.
// - MultiTouchTarget: receives every frame's whole array of touches.
// - TouchSlot: one of twelve slots that follow a touch from frame to frame
//   by finger id and remember the target that captured it.
// - TouchManager: keeps the registered targets. Capture targets are kept in
//   a list that is sorted by touch priority before the next delivery, hence
//   needsSort; a target already registered changes nothing. Scene nodes
//   register through their touch hooks (SceneNode::AttachSingleTouch,
//   AttachMultiTouch) while they are on a stage.
//
// Update, once per frame in the framework's update, turns the engine's
// touches into SceneTouch records in global coordinates and delivers them:
// - the began phase of a new touch in slot 0 is offered to the capture
//   targets in descending touch priority (a node's priority is its draw
//   depth unless the node says otherwise) until one returns true; that
//   target alone then receives the touch's moved, ended and canceled
//   phases, whatever is registered later. Single-touch targets never see
//   touches of slots 1 to 11; a touch nobody captured is never offered
//   again;
// - every multi-touch target receives the whole array of the frame's
//   touches.
// Registrations changed by the callbacks take effect next frame (the walks
// go over copies taken at the start of the update); exceptions of callbacks
// propagate to the caller.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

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
    std::int32_t phase = 0;      // 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled
    quarn::Ref<TouchSlot> slot;  // the slot that holds the touch this frame
    float pressure = 1.0f;
    float maxPressure = 1.0f;

    SceneTouch() = default;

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
    quarn::Ref<quarn::Array<quarn::Ref<TouchSlot>>> slots;

    // With false an update does nothing.
    static inline bool isEnabled = true;

    TouchManager();

    // The frame's delivery (see the top of this file).
    void Update();
    void MarkNeedsSort() { needsSort = true; }
    // Engine pixels to global coordinates: centred, relative to the screen
    // manager's origin anchor; otherwise a plain scale (for deltas).
    static OmbraEngine::Vector2 ScreenToGlobal(bool centred, float x, float y);

    // Appended to the capture targets, which then need sorting.
    void AddSingleTouchTarget(quarn::Ref<quarn::Object> target);
    // The first occurrence removed.
    void RemoveSingleTouchTarget(quarn::Ref<quarn::Object> target);
    void AddMultiTouchTarget(quarn::Ref<quarn::Object> target);
    void RemoveMultiTouchTarget(quarn::Ref<quarn::Object> target);

    QUARN_CLASS("Game", TouchManager, quarn::Object)
    {
        QUARN_FIELD(multiTouchTargets);
        QUARN_FIELD(captureTargets);
        QUARN_FIELD(multiTouchSnapshot);
        QUARN_FIELD(captureSnapshot);
        QUARN_FIELD(needsSort);
        QUARN_FIELD(slots);
        QUARN_STATIC_FIELD(isEnabled);
        QUARN_METHOD(Update);
        QUARN_METHOD(MarkNeedsSort);
        QUARN_METHOD(ScreenToGlobal);
        QUARN_METHOD(AddSingleTouchTarget);
        QUARN_METHOD(RemoveSingleTouchTarget);
        QUARN_METHOD(AddMultiTouchTarget);
        QUARN_METHOD(RemoveMultiTouchTarget);
    }

private:
    void SortTargets();
    quarn::Ref<Touches> ReadTouches();
    void FollowTouches(const quarn::Ref<Touches>& touches);
    void Dispatch(const quarn::Ref<TouchSlot>& slot);
    void OfferBegan(const quarn::Ref<TouchSlot>& slot);
};

}  // namespace Game

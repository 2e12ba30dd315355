#pragma once
// Touch input of the 2-D scene graph: the touch record, the interfaces of
// touch targets and the touch manager's registrations.
//
// - SceneTouch: one touch of one frame in global scene coordinates.
// - SingleTouchTarget: a target that may capture a new touch (TouchBegan
//   returns whether it does) and then alone receives its moves, end or
//   cancellation.
// - MultiTouchTarget: receives every frame's whole array of touches.
// - TouchManager: keeps the registered targets. Capture targets are kept in
//   a list that is sorted by touch priority before the next delivery, hence
//   needsSort; a target already registered changes nothing. Scene nodes
//   register through their touch hooks (SceneNode::AttachSingleTouch,
//   AttachMultiTouch) while they are on a stage.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class SceneTouch final : public quarn::Object
{
public:
    std::int32_t fingerId = 0;
    OmbraEngine::Vector2 position;       // global coordinates
    OmbraEngine::Vector2 deltaPosition;  // movement since the last frame, scene units
    float deltaTime = 0.0f;
    std::int32_t tapCount = 0;
    std::int32_t phase = 0;  // 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled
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

    quarn::Ref<Targets> multiTouchTargets;
    quarn::Ref<Targets> captureTargets;  // sorted by touch priority before delivery
    bool needsSort = false;

    TouchManager();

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
        QUARN_FIELD(needsSort);
        QUARN_METHOD(AddSingleTouchTarget);
        QUARN_METHOD(RemoveSingleTouchTarget);
        QUARN_METHOD(AddMultiTouchTarget);
        QUARN_METHOD(RemoveMultiTouchTarget);
    }
};

}  // namespace Game

#pragma once
// StageHook: a node-owned connection of one callback (or of the node itself)
// to a framework signal, active exactly while the node is on a stage. The
// node activates its hooks when it joins a stage and deactivates them when
// it leaves (SceneNode::AddHook, RemoveHook and the Set/Clear pairs).
//
// The seven kinds:
//   UpdateHook, LateUpdateHook, FixedUpdateHook  the framework's update,
//                                                late-update, fixed-update signal
//   ResizeHook                                   the screen manager's resize signal
//                                                (true: from an orientation change)
//   OrientationHook                              its orientation-change signal
//   SingleTouchHook                              the node as the touch manager's
//                                                captured-touch target
//   MultiTouchHook                               the node as a multi-touch receiver
// Signals are added to and removed from with compare-and-swap loops. Hooks of
// the first five kinds need the running framework (SceneFramework::instance,
// its screen manager), the touch hooks its touch manager: activating one
// without it raises NullReferenceException. Main thread only.

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StageHook : public quarn::Object
{
public:
    StageHook() = default;
    virtual void Activate() {}
    virtual void Deactivate() {}

    QUARN_CLASS("Game", StageHook, quarn::Object)
    {
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

class UpdateHook final : public StageHook
{
public:
    explicit UpdateHook(quarn::Ref<SceneNode::Callback> callback) : callback(callback) {}
    void Activate() override;
    void Deactivate() override;

    quarn::Ref<SceneNode::Callback> callback;

    QUARN_CLASS("Game", UpdateHook, StageHook)
    {
        QUARN_FIELD(callback);
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

class LateUpdateHook final : public StageHook
{
public:
    explicit LateUpdateHook(quarn::Ref<SceneNode::Callback> callback) : callback(callback) {}
    void Activate() override;
    void Deactivate() override;

    quarn::Ref<SceneNode::Callback> callback;

    QUARN_CLASS("Game", LateUpdateHook, StageHook)
    {
        QUARN_FIELD(callback);
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

class FixedUpdateHook final : public StageHook
{
public:
    explicit FixedUpdateHook(quarn::Ref<SceneNode::Callback> callback) : callback(callback) {}
    void Activate() override;
    void Deactivate() override;

    quarn::Ref<SceneNode::Callback> callback;

    QUARN_CLASS("Game", FixedUpdateHook, StageHook)
    {
        QUARN_FIELD(callback);
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

class ResizeHook final : public StageHook
{
public:
    explicit ResizeHook(quarn::Ref<SceneNode::ResizeCallback> callback) : callback(callback) {}
    void Activate() override;
    void Deactivate() override;

    quarn::Ref<SceneNode::ResizeCallback> callback;

    QUARN_CLASS("Game", ResizeHook, StageHook)
    {
        QUARN_FIELD(callback);
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

class OrientationHook final : public StageHook
{
public:
    explicit OrientationHook(quarn::Ref<SceneNode::Callback> callback) : callback(callback) {}
    void Activate() override;
    void Deactivate() override;

    quarn::Ref<SceneNode::Callback> callback;

    QUARN_CLASS("Game", OrientationHook, StageHook)
    {
        QUARN_FIELD(callback);
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

class SingleTouchHook final : public StageHook
{
public:
    // A node that is not a SingleTouchTarget raises FrameworkException.
    explicit SingleTouchHook(quarn::Ref<SceneNode> node);
    void Activate() override;
    void Deactivate() override;

    quarn::Ref<SceneNode> node;

    QUARN_CLASS("Game", SingleTouchHook, StageHook)
    {
        QUARN_FIELD(node);
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

class MultiTouchHook final : public StageHook
{
public:
    // A node that is not a MultiTouchTarget raises FrameworkException.
    explicit MultiTouchHook(quarn::Ref<SceneNode> node);
    void Activate() override;
    void Deactivate() override;

    quarn::Ref<SceneNode> node;

    QUARN_CLASS("Game", MultiTouchHook, StageHook)
    {
        QUARN_FIELD(node);
        QUARN_METHOD(Activate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Deactivate, quarn::MethodFlags::Virtual);
    }
};

}  // namespace Game

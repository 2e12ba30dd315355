/*
 * Connects and disconnects what each hook holds: a callback on a framework or screen manager
 * signal, or a node in the touch manager. Every Activate has a Deactivate that names the same
 * target and passes the same stored object. The target is looked up through SceneFramework at each
 * call and not kept in the hook, so it must still be there when the hook is deactivated.
 */
#include "Game/Scene2D/Nodes/StageHook.h"

#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"

namespace Game
{

void UpdateHook::Activate()
{
    SceneFramework::instance->add_updateSignal(callback);
}

// Removal goes by the stored callback, so the field must not be replaced while the hook is active,
// or the earlier callback would stay connected.
void UpdateHook::Deactivate()
{
    SceneFramework::instance->remove_updateSignal(callback);
}

void LateUpdateHook::Activate()
{
    SceneFramework::instance->add_lateUpdateSignal(callback);
}

void LateUpdateHook::Deactivate()
{
    SceneFramework::instance->remove_lateUpdateSignal(callback);
}

void FixedUpdateHook::Activate()
{
    SceneFramework::instance->add_fixedUpdateSignal(callback);
}

void FixedUpdateHook::Deactivate()
{
    SceneFramework::instance->remove_fixedUpdateSignal(callback);
}

void ResizeHook::Activate()
{
    SceneFramework::ScreenManager->add_resized(callback);
}

void ResizeHook::Deactivate()
{
    SceneFramework::ScreenManager->remove_resized(callback);
}

void OrientationHook::Activate()
{
    SceneFramework::ScreenManager->add_orientationChanged(callback);
}

void OrientationHook::Deactivate()
{
    SceneFramework::ScreenManager->remove_orientationChanged(callback);
}

SingleTouchHook::SingleTouchHook(quarn::Ref<SceneNode> node) : node(node)
{
    // Tested at construction, so a wrong node fails here and not later when it joins a stage.
    if (!quarn::Is<SingleTouchTarget>(node))
        quarn::Throw<FrameworkException>("Cannot attach single touch: the node is not a SingleTouchTarget");
}

void SingleTouchHook::Activate()
{
    SceneFramework::Touches->AddSingleTouchTarget(node);
}

void SingleTouchHook::Deactivate()
{
    SceneFramework::Touches->RemoveSingleTouchTarget(node);
}

MultiTouchHook::MultiTouchHook(quarn::Ref<SceneNode> node) : node(node)
{
    if (!quarn::Is<MultiTouchTarget>(node))
        quarn::Throw<FrameworkException>("Cannot attach multi-touch: the node is not a MultiTouchTarget");
}

void MultiTouchHook::Activate()
{
    SceneFramework::Touches->AddMultiTouchTarget(node);
}

void MultiTouchHook::Deactivate()
{
    SceneFramework::Touches->RemoveMultiTouchTarget(node);
}

}  // namespace Game

// Each hook class needs its own definition here to match its QUARN_CLASS in the header.
QUARN_DEFINE(Game::StageHook);
QUARN_DEFINE(Game::UpdateHook);
QUARN_DEFINE(Game::LateUpdateHook);
QUARN_DEFINE(Game::FixedUpdateHook);
QUARN_DEFINE(Game::ResizeHook);
QUARN_DEFINE(Game::OrientationHook);
QUARN_DEFINE(Game::SingleTouchHook);
QUARN_DEFINE(Game::MultiTouchHook);

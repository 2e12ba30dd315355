#include "Game/Scene2D/TouchManager.h"

namespace Game
{

using quarn::Ref;

TouchManager::TouchManager() : multiTouchTargets(quarn::New<Targets>()), captureTargets(quarn::New<Targets>()) {}

void TouchManager::AddSingleTouchTarget(Ref<quarn::Object> target)
{
    if (captureTargets->Contains(target))
        return;
    captureTargets->Add(target);
    needsSort = true;
}

void TouchManager::RemoveSingleTouchTarget(Ref<quarn::Object> target)
{
    captureTargets->Remove(target);
}

void TouchManager::AddMultiTouchTarget(Ref<quarn::Object> target)
{
    if (!multiTouchTargets->Contains(target))
        multiTouchTargets->Add(target);
}

void TouchManager::RemoveMultiTouchTarget(Ref<quarn::Object> target)
{
    multiTouchTargets->Remove(target);
}

}  // namespace Game

/*
 * Turns wake-ups, enabled changes and deactivation into paired AddToManager and RemoveFromManager
 * calls. m_AddedToManager records which was called last, so repeated triggers do nothing.
 * Deactivate does not touch m_Enabled, so a later wake-up on an active game object joins again if
 * the flag is still set.
 */
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

OMBRA_BIND_ABSTRACT_OBJECT_CLASS(Behaviour, &Behaviour::InitializeClass, nullptr, &Behaviour::CleanupClass);

namespace
{
bool IsGameObjectActive(const Behaviour& behaviour)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
}  // namespace

void Behaviour::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    UpdateManagerState(IsGameObjectActive(*this));
}

void Behaviour::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (!m_AddedToManager)
        return;
    // Cleared before the call, so a nested UpdateManagerState or Deactivate does not remove a
    // second time.
    m_AddedToManager = false;
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    ASSERT_MAIN_THREAD();
    if (GetEnabled() == enabled)
        return;
    // The release store pairs with the acquire load in GetEnabledFromAnyThread.
    std::atomic_ref<uint8_t>(m_Enabled).store(enabled ? 1 : 0, std::memory_order_release);
    UpdateManagerState(IsGameObjectActive(*this));
}

void Behaviour::UpdateManagerState(bool active)
{
    const bool enabled = GetEnabled();
    if (active && enabled && !m_AddedToManager)
    {
        m_AddedToManager = true;
        AddToManager();
        return;
    }
    if (m_AddedToManager && (!active || !enabled))
    {
        m_AddedToManager = false;
        RemoveFromManager();
    }
}

void Behaviour::InitializeClass()
{
    BehaviourManagers::Create();
}

void Behaviour::CleanupClass()
{
    BehaviourManagers::Destroy();
}

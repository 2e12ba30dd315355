/*
 * Keeps a component listed by the game object it points to, and passes name, activity and message
 * calls on to that game object. A detached component gets a fallback or nothing happens, except in
 * GetGameObject, which needs an owner.
 */
#include "Runtime/ObjectModel/GameObjects/Component.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"

namespace Ombra
{
OMBRA_BIND_OBJECT_CLASS(Component, nullptr, nullptr, nullptr);

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    RelistInOwner(true);
}

bool Component::RelistInOwner(bool finish)
{
    GameObject* gameObject = m_GameObject;
    // An index of -1 means the owner does not list this component. Once it is listed, a further
    // call returns here, so a batch repair followed by CheckConsistency reports and adds it only
    // once.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) != -1)
        return false;
    ErrorStringObjectFormat(gameObject->GetInstanceID(),
                            "CheckConsistency: GameObject does not reference component %s. Fixing.",
                            GetType()->className);
    // The load queue passes false because its own pass wakes the component later; finishing here
    // would wake it before its turn.
    if (finish)
        gameObject->AddComponentInternal(this);
    else
        gameObject->AttachComponentWithoutNotification(this);
    return true;
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetType()->className;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool)
{
    ASSERT_MAIN_THREAD();
    // The argument is ignored, so a class with an enabled state has to override this method.
    WarningStringFormat(
        "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
        GetType()->className);
}

GameObject& Component::GetGameObject() const
{
    AssertMsg(m_GameObject != nullptr,
              "GetGameObject on a detached component; use GetGameObjectPtr and test for null.");
    return *m_GameObject;
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
}

void Component::SendMessageToGameObject(const ObjectMessage& message, MessageData* data)
{
    ASSERT_MAIN_THREAD();
    if (m_GameObject != nullptr)
        m_GameObject->SendObjectMessage(message, data);
}

void Component::MarkGameObjectReachable(GenericSlowGarbageCollector& collector, MarkInstanceIDFunction mark) const
{
    // The callback runs even while detached, so it has to accept id 0.
    mark(collector, m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0);
}
}  // namespace Ombra

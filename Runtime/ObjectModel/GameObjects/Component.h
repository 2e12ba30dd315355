#pragma once
// Ombra::Component: the base of everything a game object is made of. A
// component belongs to at most one game object and keeps a direct pointer to
// it; the game object's component list (GameObject.h) is the authority, the
// pointer its back reference.
//
// Contract:
// - Components are made through their class factory and attached with the
//   game object's list operations (GameObject::AddComponentInternal and its
//   kin), which set the back reference; nothing else writes it.
// - Components do not call each other for notifications: they send messages
//   to their game object (SendMessageToGameObject), which reach only the
//   classes that handle them.
// - Main thread only.

#include <cstdint>

#include "Runtime/ObjectModel/Objects/Object.h"

class GameObject;
class GenericSlowGarbageCollector;
struct MessageData;
struct ObjectMessage;

// Why a component's Deactivate runs.
enum DeactivateOperation : int
{
    kDeactivateNormal = 0,               // its game object was set inactive or re-evaluated
    kDeactivateComponentDestroyed = 1,   // this component alone is being destroyed
    kDeactivateGameObjectDestroyed = 2,  // its game object is being destroyed
};

// How the unused-asset collector marks an instance id as reachable.
using MarkInstanceIDFunction = void (*)(GenericSlowGarbageCollector& collector, int32_t instanceID);

namespace Ombra
{
class Component : public EditorExtension
{
public:
    OMBRA_OBJECT_CLASS(Component, EditorExtension)

    Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // --- Object slots ----------------------------------------------------------
    void AwakeFromLoad(int) override {}
    // A component whose game object does not list it is appended to that list.
    void CheckConsistency() override;
    // That repair alone (reported): with `finish` the addition completes as an
    // added component's does (messages, awake); without, the pair is only
    // listed again, for a loaded batch whose own awake pass follows. True
    // when the component was listed again.
    bool RelistInOwner(bool finish);
    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    // Names the game object; nothing while detached.
    void SetName(const char* name) override;

    // --- component slots -------------------------------------------------------
    // Bits (1 << message id) of the messages with a per-class mask bit that
    // this component wants its game object to know it handles.
    virtual uint32_t GetSupportedMessages() { return 0; }
    // The game object's aggregated mask changed.
    virtual void SupportedMessagesDidChange(uint32_t /*mask*/) {}
    // Just before the component is destroyed, alone or with its game object.
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation) {}
    // Whether the class has an enabled state (behaviours and renderers do).
    virtual bool HasEnabledState() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Classes without an enabled state warn and change nothing.
    virtual void SetEnabled(bool enabled);

    // --- the owning game object ----------------------------------------------------
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    // The owning game object; the component must be attached.
    GameObject& GetGameObject() const;
    // True when attached to a game object that is active in the hierarchy.
    bool IsActive() const;

    // GameObject::SendObjectMessage on the owning game object; nothing while detached.
    void SendMessageToGameObject(const ObjectMessage& message, MessageData* data = nullptr);
    // Marks the owning game object's instance id (0 while detached).
    void MarkGameObjectReachable(GenericSlowGarbageCollector& collector, MarkInstanceIDFunction mark) const;

    // Stored form: "m_GameObject" ("PPtr<GameObject>", meta flags 0x41), left
    // out when copying objects so that a clone keeps the game object it was
    // made for. Defined in GameObject.h, which a unit instantiating it includes.
    OMBRA_DECLARE_TRANSFER_SLOTS(Component)

private:
    friend class ::GameObject;

    GameObject* m_GameObject = nullptr;
};
}  // namespace Ombra

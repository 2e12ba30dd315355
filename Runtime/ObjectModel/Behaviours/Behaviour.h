#pragma once
// Behaviour: the component that can be enabled and disabled and that takes
// part in the per-frame calls of the behaviour managers (BehaviourManager.h).
//
// Contract:
// - A behaviour is "added to its managers" exactly while it is enabled and its
//   game object is active in the hierarchy. Entering and leaving are the
//   concrete class's AddToManager / RemoveFromManager, which join or leave the
//   managers' lists through the class's own BehaviourListNodes.
// - The added flag never changes without the matching manager call:
//   UpdateManagerState reconciles it after AwakeFromLoad and SetEnabled;
//   Deactivate always leaves.
// - Update, FixedUpdate and LateUpdate are called by the managers only while
//   the behaviour is added; they do nothing unless a subclass overrides them.
// - The three managers live between the Behaviour class's initialisation and
//   clean-up (TypeRegistry::InitializeAllClasses / CleanupAllClasses).
// - Main thread only; no locks. The one exception is the enabled flag, which
//   other threads may read through GetEnabledFromAnyThread (the audio mixer
//   asks it of script filters): it is written atomically.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Serialize/TransferFlags.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"

class Behaviour : public Ombra::Component
{
public:
    OMBRA_OBJECT_CLASS(Behaviour, Ombra::Component)

    Behaviour(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}

    // --- Object slots ------------------------------------------------------------
    // The component part, then UpdateManagerState with the game object's
    // activity (false while detached).
    void AwakeFromLoad(int awakeMode) override;

    // --- component slots -----------------------------------------------------------
    // Leaves the managers when added, whatever the reason.
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // A changed value is stored and the manager state reconciled; an unchanged
    // value does nothing.
    void SetEnabled(bool enabled) override;
    // The enabled flag read atomically, for threads other than the main one.
    bool GetEnabledFromAnyThread() const
    {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(m_Enabled)).load(std::memory_order_acquire) != 0;
    }

    // --- per-frame calls (the managers' members) ---------------------------------------
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // --- manager membership ------------------------------------------------------------
    // Joins / leaves the concrete class's manager lists. Called only by
    // UpdateManagerState and Deactivate, with the added flag already set or
    // cleared.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // active true: enabled and not added → added, AddToManager; not enabled
    // and added → not added, RemoveFromManager. active false: added → not
    // added, RemoveFromManager. Nothing otherwise.
    void UpdateManagerState(bool active);
    bool IsAddedToManager() const { return m_AddedToManager; }

    // The stored flag (the transfer image); use SetEnabled to change it at run time.
    uint8_t GetEnabledByte() const { return m_Enabled; }

    // Create (and delete) the three behaviour managers.
    static void InitializeClass();
    static void CleanupClass();

    // Stored form: the component part, then "m_Enabled" ("UInt8", meta flags
    // 0x101), then alignment to 4 bytes. Reading stores the flag only; the
    // wake-up that follows a load reconciles the manager state.
    OMBRA_DECLARE_TRANSFER_SLOTS(Behaviour)

protected:
    uint8_t m_Enabled = 1;

private:
    bool m_AddedToManager = false;
};

// Meta flag of a stored field that editors show as a check box.
inline constexpr TransferMetaFlags kEditorDisplaysCheckBoxMask = 0x100;

// Needs Ombra::Component::Transfer, defined in GameObject.h, at instantiation.
template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kEditorDisplaysCheckBoxMask);
    transfer.Align();
}

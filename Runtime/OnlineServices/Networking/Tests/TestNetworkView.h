#pragma once
// TestNetworkView: a network view component for tests and the two-player
// run. The engine has no view component of its own; this one stores a view
// id, the observed component, a group and a synchronisation mode, and while
// it is awake keeps its NetworkViewState registered with the network manager.
//
// Register the class (RegisterTestNetworkViewClass) through an
// AdditionalClassesScope before the type registry's start-up row.

#include <cstdint>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/OnlineServices/Networking/NetworkView.h"

class TestNetworkView final : public Ombra::Component
{
public:
    OMBRA_TEST_CLASS(Ombra::Component)
    static constexpr int32_t kClassID = 92301;

    TestNetworkView(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}
    ~TestNetworkView() override;
    OMBRA_DECLARE_TRANSFER_SLOTS(TestNetworkView)

    // Takes the stored values into the view's state and registers it.
    void AwakeFromLoad(int awakeMode) override;
    void CleanupBeforeDestroy() override;

    NetworkViewState& GetState() { return m_State; }

    // Stored.
    int32_t m_LevelPrefix = 0;
    int32_t m_ViewID = 0;
    int32_t m_ViewType = 0;
    PPtr<Ombra::Component> m_Observed;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kNetworkStateSyncReliableDeltaCompressed;

private:
    void Unregister();

    NetworkViewState m_State;
    bool m_Registered = false;
};

void RegisterTestNetworkViewClass();

template <class TransferFunction>
void TestNetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_LevelPrefix);
    TRANSFER(m_ViewID);
    TRANSFER(m_ViewType);
    TRANSFER(m_Observed);
    TRANSFER(m_Group);
    TRANSFER(m_StateSynchronization);
}

/*
 * Keeps one view's state in the network manager from awake until clean-up or destruction.
 * AwakeFromLoad fills m_State from the stored fields, then registers it once if a manager exists;
 * a later awake refreshes the state but does not register again. CleanupBeforeDestroy and the
 * destructor both end in Unregister.
 */
#include "Runtime/OnlineServices/Networking/Tests/TestNetworkView.h"

#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_INSTANTIATE_TRANSFER(TestNetworkView);

TestNetworkView::~TestNetworkView()
{
    Unregister();
}

void TestNetworkView::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // A copy keeps the id it was given; a loaded view takes its stored one.
    if (m_State.viewID.IsZero())
    {
        m_State.viewID.levelPrefix = m_LevelPrefix;
        m_State.viewID.id = uint32_t(m_ViewID);
        m_State.viewID.type = m_ViewType;
    }
    m_State.observed = PPtr<Object>(m_Observed.GetInstanceID());
    m_State.group = m_Group;
    m_State.stateSynchronization = m_StateSynchronization;
    m_State.component = this;
    m_State.instanceID = GetInstanceID();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && !m_Registered)
    {
        manager->RegisterView(m_State);
        m_Registered = true;
    }
}

void TestNetworkView::CleanupBeforeDestroy()
{
    Unregister();
    Super::CleanupBeforeDestroy();
}

void TestNetworkView::Unregister()
{
    if (!m_Registered)
        return;
    // Cleared before the manager is looked up, so the destructor's call after CleanupBeforeDestroy
    // returns early, and a manager that is already gone still leaves the view marked unregistered.
    m_Registered = false;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->UnregisterView(m_State);
}

void RegisterTestNetworkViewClass()
{
    object_test_support::RegisterTestClass<TestNetworkView>("TestNetworkView", TestNetworkView::kClassID,
                                                            BuiltinType::Component);
}

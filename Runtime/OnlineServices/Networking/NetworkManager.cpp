#include "Runtime/OnlineServices/Networking/NetworkManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Input/InputManager.h"

OMBRA_BIND_OBJECT_CLASS(NetworkManager, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(NetworkManager);

bool StoredGUIDLess(const StoredGUID& a, const StoredGUID& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.data[i] != b.data[i])
            return a.data[i] < b.data[i];
    return false;
}

namespace
{
bool EntryLess(const NetworkManager::PrefabEntry& a, const NetworkManager::PrefabEntry& b)
{
    return StoredGUIDLess(a.first, b.first);
}
}  // namespace

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_Peer = NetKit::CreatePeer();
}

NetworkManager::~NetworkManager()
{
    if (m_Peer != nullptr)
        NetKit::DestroyPeer(m_Peer);
}

void NetworkManager::CleanupBeforeDestroy()
{
    if (m_Peer != nullptr)
    {
        NetKit::DestroyPeer(m_Peer);
        m_Peer = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void NetworkManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    RebuildPrefabToAsset();
}

void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = kDefaultSendrate;
    m_AssetToPrefab.entries.clear();
}

// --- the prefab map ----------------------------------------------------------------------------

void NetworkManager::NormalizePrefabMap()
{
    std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    std::stable_sort(entries.begin(), entries.end(), &EntryLess);
    // Of equal keys the first read stays: stable sort kept their order.
    auto same = [](const PrefabEntry& a, const PrefabEntry& b) { return a.first == b.first; };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
}

void NetworkManager::RebuildPrefabToAsset()
{
    m_PrefabToAsset.clear();
    for (const PrefabEntry& entry : m_AssetToPrefab.entries)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

const PPtr<GameObject>* NetworkManager::FindPrefab(const StoredGUID& guid) const
{
    const std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    PrefabEntry key;
    key.first = guid;
    auto found = std::lower_bound(entries.begin(), entries.end(), key, &EntryLess);
    return found != entries.end() && found->first == guid ? &found->second : nullptr;
}

void NetworkManager::AddPrefab(const StoredGUID& guid, PPtr<GameObject> prefab)
{
    std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    PrefabEntry entry;
    entry.first = guid;
    entry.second = prefab;
    auto position = std::lower_bound(entries.begin(), entries.end(), entry, &EntryLess);
    if (position != entries.end() && position->first == guid)
        return;
    entries.insert(position, entry);
    RebuildPrefabToAsset();
}

// --- per frame and quit ------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    ASSERT_MAIN_THREAD();
    if (m_Peer == nullptr)
        return;
    m_Packet = m_ReceiveEnabled ? m_Peer->Receive() : nullptr;
    while (m_Packet != nullptr)
    {
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = m_ReceiveEnabled ? m_Peer->Receive() : nullptr;
    }
    if (m_Peer->IsActive())
        NetKit::Sleep(0);
}

void NetworkManager::NetworkShutdown()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !(input->GetShouldQuit() || input->GetShouldStopPlayer()))
        return;
    if (m_Peer != nullptr)
        m_Peer->Shutdown(100);
}

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetGameManagerPtr(ManagerIndex::NetworkManager));
}

#pragma once
// NetworkManager: the engine's legacy high-level networking, entry 13 of the
// manager table, over one peer of the networking kit (Platform/NetKit).
//
// In this program no script starts a server or connects: the manager is
// loaded from "globalgamemanagers" with its stored settings and its update
// runs idle every frame (one receive on a peer that was never started, which
// gives nothing; no send, no sleep). Everything else runs once a peer has
// been started.
//
// Contract:
// - Stored form: "m_DebugLevel" (int), "m_Sendrate" (float) and
//   "m_AssetToPrefab", a "map" (type-tree flag 1) of "pair" ("first" a
//   "GUID", "second" a PPtr<GameObject>), entries in key order (the four
//   words compared in turn as unsigned values). A read keeps the first of
//   two entries with the same key. After loading, the reverse map (prefab
//   instance id to GUID) is rebuilt.
// - The peer is made at construction by the kit's factory (its default back
//   end: the null one in the player) and destroyed in CleanupBeforeDestroy,
//   or by the destructor when that never ran.
// - NetworkUpdate is the player loop's network step; NetworkShutdown is the
//   quit reset, which acts only once the input manager asks to quit or stop.
// - Log lines follow m_DebugLevel: errors always (mode 1), informational
//   lines from level 1 and full lines from level 2 (mode 4).
// - Main thread only; the kit's own thread is reached only through the peer.

#include <cstdint>
#include <map>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/StoredGUID.h"

// The order of m_AssetToPrefab: the four words in turn, as unsigned values.
bool StoredGUIDLess(const StoredGUID& a, const StoredGUID& b);

class NetworkManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(NetworkManager, GlobalGameManager)

    using PrefabEntry = StoredPair<StoredGUID, PPtr<GameObject>>;

    static constexpr float kDefaultSendrate = 15.0f;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(NetworkManager)

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    // The manager's references keep nothing alive for the asset collector.
    bool IsIgnoredByDependencyTracking() const override { return true; }
    void NetworkShutdown() override;
    void NetworkUpdate() override;

    NetKit::Peer* GetPeer() const { return m_Peer; }
    int GetDebugLevel() const { return m_DebugLevel; }
    float GetSendrate() const { return m_Sendrate; }
    const std::vector<PrefabEntry>& GetAssetToPrefab() const { return m_AssetToPrefab.entries; }
    const std::map<int32_t, StoredGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }
    // The prefab stored under `guid`, or null.
    const PPtr<GameObject>* FindPrefab(const StoredGUID& guid) const;
    // For the tools that write the global managers file and for tests: adds
    // an entry (keeps an existing one), in key order.
    void AddPrefab(const StoredGUID& guid, PPtr<GameObject> prefab);

    // Stored settings.
    int m_DebugLevel = 0;
    float m_Sendrate = kDefaultSendrate;

private:
    // In key order; the first of two equal keys stays.
    void NormalizePrefabMap();
    void RebuildPrefabToAsset();

    uint8_t m_ReceiveEnabled = 1;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::Packet* m_Packet = nullptr;
    NetKit::BitStream m_ScratchStream;
    StoredMap<PrefabEntry> m_AssetToPrefab;
    std::map<int32_t, StoredGUID> m_PrefabToAsset;
};

// Entry 13 of the manager table, or null.
NetworkManager* GetNetworkManagerPtr();

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kHideInEditorMask);
    if (transfer.IsReading())
        NormalizePrefabMap();
}

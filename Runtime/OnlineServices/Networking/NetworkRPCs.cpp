#include "Runtime/OnlineServices/Networking/NetworkRPCs.h"

#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/Persistence/Cloning/Instantiate.h"

namespace
{
// The component index that names the prefab's game object itself.
constexpr uint8_t kWholePrefab = 255;
// The relay mode of instantiation: everyone else, and buffered.
constexpr int32_t kInstantiateMode = 6;
// The fewest bits a view id takes on the wire.
constexpr size_t kViewIdMinimumBits = 16;

// The call's bits as a stream of exactly that many bits.
NetKit::BitStream CallStream(const NetKit::RpcParameters& call)
{
    NetKit::BitStream whole(call.input, (size_t(call.numberOfBitsOfData) + 7) / 8, false);
    NetKit::BitStream stream;
    stream.WriteStreamBits(whole, call.numberOfBitsOfData);
    return stream;
}
}  // namespace

// The handlers reach the manager's state as its own code does.
struct NetworkManagerRPCs
{
    static NetworkManager& Manager(NetKit::RpcParameters* call)
    {
        return *static_cast<NetworkManager*>(call->userData);
    }

    // To every player but `skip` that takes the group and is not marked
    // disconnected; relayed players through the proxy.
    static void SendToAllExcept(NetworkManager& manager, const char* name, const NetKit::BitStream& stream,
                                NetKit::SystemAddress skip, const NetKit::Time* timestamp, int32_t group)
    {
        for (const NetworkPlayer& player : manager.m_Players)
        {
            if (player.address == skip || player.disconnected || !manager.MaySend(group, player.address))
                continue;
            if (player.relayed)
            {
                if (!manager.m_Peer->RpcRelayed(name, &stream, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                                manager.m_ProxyAddress, player.address, timestamp))
                    manager.ErrorLine("Couldn't send RPC function '%s' through proxy\n", name);
            }
            else if (!manager.m_Peer->Rpc(name, &stream, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                          player.address, false, timestamp))
                manager.ErrorLine("Couldn't send RPC function '%s'\n", name);
        }
    }

    static void Relay(NetworkManager& manager, const char* name, int32_t mode, const NetworkViewID& viewID,
                      int32_t group, const NetKit::Time* timestamp, NetKit::SystemAddress sender,
                      const NetKit::BitStream& stream)
    {
        manager.FullLine("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
        const bool isServer = manager.m_PeerType == kNetworkServer;
        if (((mode & 3) == 1 || (mode & 3) == 2) && isServer)
            SendToAllExcept(manager, name, stream, sender, timestamp, group);
        if ((mode & 4) != 0 && isServer)
        {
            BufferedRPC& buffered = manager.m_RPCBuffer.emplace_back();
            buffered.name = name;
            buffered.viewID = viewID;
            buffered.playerID = manager.GetPlayerIDForAddress(sender);
            buffered.group = group;
            buffered.stream = stream;
            manager.InfoLine("Added RPC '%s' to buffer.", name);
        }
    }

    static void RefuseCall(NetworkManager& manager, const char* name, NetKit::SystemAddress sender, const char* reason)
    {
        manager.ErrorLine("Refused network message %d from %s: %s in call '%s'", int(NetKit::kIdRemoteProcedureCall),
                          sender.ToString().c_str(), reason, name);
    }

    static void Instantiate(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        NetKit::BitStream stream = CallStream(*call);
        int32_t group = 0;
        if (!stream.Read(group))
            return RefuseCall(manager, kRPCNetworkInstantiate, call->sender, "no group");
        const NetworkPlayer* player = manager.FindPlayer(call->sender);
        if (player == nullptr || group < 0 || group > 31 || (uint32_t(player->receiveGroups) >> group & 1u) == 0)
        {
            manager.InfoLine("Network.Instantiate was ignored since the group of the network view is disabled.");
            return;
        }
        stream.ResetReadPointer();
        NetworkViewID firstViewID;
        if (!InstantiateFromStream(manager, stream, call->sender, firstViewID))
            return;
        stream.ResetReadPointer();
        const NetKit::Time* timestamp = call->hasTimestamp ? &call->remoteTimestamp : nullptr;
        Relay(manager, kRPCNetworkInstantiate, kInstantiateMode, firstViewID, group, timestamp, call->sender, stream);
    }

    // False when the call does not decode (refused, not relayed); a call
    // that decodes but names no usable prefab is reported and still relayed.
    static bool InstantiateFromStream(NetworkManager& manager, NetKit::BitStream& stream, NetKit::SystemAddress sender,
                                      NetworkViewID& firstViewID)
    {
        StatePacker packer(stream, nullptr, nullptr, 0, true);
        int32_t group = 0;
        packer.SerializeInt(group);
        StoredGUID guid;
        for (uint32_t& word : guid.data)
        {
            int32_t value = 0;
            packer.SerializeInt(value);
            word = uint32_t(value);
        }
        uint8_t componentIndex = 0;
        packer.SerializeByte(componentIndex);
        Vector3f position(0.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        packer.SerializeVector3(position, 0.0f);
        packer.SerializeQuaternion(rotation, 0.0f);
        int32_t count = 0;
        packer.SerializeInt(count);
        if (!packer.IsOk() || count < 0 || size_t(count) > stream.GetNumberOfUnreadBits() / kViewIdMinimumBits)
        {
            RefuseCall(manager, kRPCNetworkInstantiate, sender, "a truncated call or a view-id count past its bits");
            return false;
        }
        std::vector<NetworkViewID> viewIDs(static_cast<size_t>(count));
        for (NetworkViewID& viewID : viewIDs)
            packer.SerializeViewId(viewID);
        if (!packer.IsOk())
        {
            RefuseCall(manager, kRPCNetworkInstantiate, sender, "a view id that does not decode");
            return false;
        }
        if (!viewIDs.empty())
            firstViewID = viewIDs[0];

        const PPtr<GameObject>* prefab = manager.FindPrefab(guid);
        if (prefab == nullptr)
        {
            manager.ErrorLine("Network.Instantiate on the receiving client failed because the asset couldn't be "
                              "found in the project");
            return true;
        }
        GameObject* source = prefab->Resolve();
        if (source == nullptr)
        {
            manager.ErrorLine("Network.Instantiate sent component but found asset is not a prefab.");
            return true;
        }
        Object* copied = source;
        if (componentIndex != kWholePrefab)
        {
            if (componentIndex >= source->GetComponentCount())
            {
                manager.ErrorLine("Network.Instantiate component index is out of bounds.");
                return true;
            }
            copied = &source->GetComponentAtIndex(componentIndex);
        }
        InstantiateSingle(copied, position, rotation);
        // Each network view of the copy takes the next id; without a view
        // component there is none, so any id sent is one too many.
        if (!viewIDs.empty())
            manager.ErrorLine("Network.Instantiate received non-matching number of view id's as contained in prefab");
        return true;
    }

    static void ReceiveViewIDBatch(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        NetKit::BitStream stream = CallStream(*call);
        uint32_t batch = 0;
        if (!stream.Read(batch) || call->sender != manager.m_ServerAddress ||
            !manager.m_ViewIDAllocator.AddBatch(batch))
        {
            manager.ErrorLine("Failed receiving RPC batch index");
            return;
        }
        manager.m_ViewIDAllocator.SetOutstandingRequests(manager.m_ViewIDAllocator.GetOutstandingRequests() - 1);
    }

    static void RequestViewIDBatch(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        const int32_t player = manager.GetPlayerIDForAddress(call->sender);
        if (player == -1)
        {
            manager.ErrorLine("Failed to send RPC batch to because he is not in the player list!");
            return;
        }
        const uint32_t batch = manager.m_ViewIDAllocator.AllocateBatch(player);
        NetKit::BitStream answer;
        answer.Write(batch);
        if (manager.m_Peer->Rpc(kRPCReceiveViewIDBatch, &answer, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                call->sender, false, nullptr))
            manager.FullLine("Sent batch %u of size %d to %d\n", batch, manager.m_ViewIDAllocator.GetBatchSize(),
                             player);
        else
            manager.ErrorLine("Failed to send RPC batch to client!");
    }

    static void Destroy(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        NetKit::BitStream stream = CallStream(*call);
        NetworkViewID viewID;
        if (!ReadViewId(stream, viewID))
            return RefuseCall(manager, kRPCNetworkDestroy, call->sender, "a view id that does not decode");
        manager.FullLine("Network destroying view ID '%s'", viewID.ToString().c_str());
        // No view component exists here, so no view is ever found.
        manager.ErrorLine("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                          viewID.ToString().c_str());
        const int32_t group = 0;
        if (manager.m_PeerType == kNetworkServer)
        {
            stream.ResetReadPointer();
            SendToAllExcept(manager, kRPCNetworkDestroy, stream, call->sender, nullptr, group);
        }
    }
};

void RegisterNetworkRPCs(NetKit::Peer& peer, NetworkManager& manager)
{
    peer.RegisterRpc(kRPCNetworkInstantiate, &NetworkManagerRPCs::Instantiate, &manager);
    peer.RegisterRpc(kRPCReceiveViewIDBatch, &NetworkManagerRPCs::ReceiveViewIDBatch, &manager);
    peer.RegisterRpc(kRPCRequestViewIDBatch, &NetworkManagerRPCs::RequestViewIDBatch, &manager);
    peer.RegisterRpc(kRPCNetworkDestroy, &NetworkManagerRPCs::Destroy, &manager);
}

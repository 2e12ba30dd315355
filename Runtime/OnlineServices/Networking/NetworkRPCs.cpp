// Remote procedure calls around the manager: relaying and buffering on a
// server, the buffer's removal (message 130), and the manager's four engine
// calls (instantiate, destroy and the two view-id batch calls).
//
// Sections: relay and buffer · removal · the engine calls.

#include "Runtime/OnlineServices/Networking/NetworkRPCs.h"

#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCInvoke.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/Persistence/Cloning/Instantiate.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"

namespace
{
// The component index that names the prefab's game object itself.
constexpr uint8_t kWholePrefab = 255;
// The relay mode of instantiation: everyone else, and buffered.
constexpr int32_t kInstantiateMode = 6;
// The fewest bits a view id takes on the wire.
constexpr size_t kViewIdMinimumBits = 16;
// The most view ids one instantiation may carry.
constexpr int32_t kMaxInstantiateViewIDs = 1024;

// The call's bits as a stream of exactly that many bits.
NetKit::BitStream CallStream(const NetKit::RpcParameters& call)
{
    // The byte count is rounded up, 13 bits making 2 bytes, but only the 13 bits are copied. Later
    // checks against the unread bits then do not count the padding.
    NetKit::BitStream whole(call.input, (size_t(call.numberOfBitsOfData) + 7) / 8, false);
    NetKit::BitStream stream;
    stream.WriteStreamBits(whole, call.numberOfBitsOfData);
    return stream;
}

// The size of one buffered call against the byte limit. Adding and removing both use it, so
// m_RPCBufferBytes stays equal to the sum over the buffer as long as a buffered name and stream
// are not changed in place.
size_t BufferedBytes(const core::string& name, const NetKit::BitStream& stream)
{
    return name.size() + stream.GetNumberOfBytesUsed();
}

bool InGroupMask(int32_t group, uint32_t mask)
{
    // The range test comes first because shifting a 32-bit value by a negative amount or by 32 and
    // more is undefined. Group 3 with mask 0x8 gives 8 >> 3 = 1, a match.
    return group >= 0 && group < 32 && (mask >> group & 1u) != 0;
}

// Depth first: each game object's components in order, then its children.
template <class Visit>
void WalkHierarchy(GameObject& gameObject, const Visit& visit)
{
    // A false from `visit` ends this object and skips its children, but the parent's loop goes on
    // with the next sibling. A visitor that wants to stop for good has to keep returning false.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (!visit(gameObject, gameObject.GetComponentAtIndex(i)))
            return;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            WalkHierarchy(*child, visit);
}

// Instantiation may copy a game object or a single component; both lead to the game object that
// holds the copy. Null and other objects give null.
GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object);
    if (object->Is<Ombra::Component>())
        return static_cast<Ombra::Component*>(object)->GetGameObjectPtr();
    return nullptr;
}
}  // namespace

// --- relay and buffer --------------------------------------------------------------------------

void NetworkManager::SendRPCToAllExcept(const char* name, const NetKit::BitStream& stream, NetKit::Priority priority,
                                        NetKit::SystemAddress skip, const NetKit::Time* timestamp, int32_t group)
{
    // A send never changes the players, but a copy keeps the walk safe.
    const std::vector<NetworkPlayer> players = m_Players;
    for (const NetworkPlayer& player : players)
    {
        // Leaves out the system the call came from, players marked as disconnected, and those
        // MaySend rules out for this group.
        if (player.address == skip || player.disconnected || !MaySend(group, player.address))
            continue;
        // A relayed player is reached through the proxy: the packet goes to m_ProxyAddress and
        // names the player's address as its target. A failed send is logged and the loop goes on
        // to the other players.
        if (player.relayed)
        {
            if (!m_Peer->RpcRelayed(name, &stream, priority, NetKit::kReliableOrdered, 0, m_ProxyAddress,
                                    player.address, timestamp))
                ErrorLine("Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->Rpc(name, &stream, priority, NetKit::kReliableOrdered, 0, player.address, false, timestamp))
            ErrorLine("Couldn't send RPC function '%s'\n", name);
    }
}

// `mode` is a set of bits: 1 or 2 in the low two bits passes the call on to the others, and 4
// keeps it for players who join later. Mode 6 gives 6 & 3 = 2 and 6 & 4 = 4, so it does both. On a
// system that is not the server only the log line is written.
void NetworkManager::RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                              const NetKit::Time* timestamp, NetKit::SystemAddress sender,
                              const NetKit::BitStream& stream)
{
    FullLine("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    const bool isServer = m_PeerType == kNetworkServer;
    if (((mode & 3) == 1 || (mode & 3) == 2) && isServer)
        SendRPCToAllExcept(name, stream, NetKit::kHighPriority, sender, timestamp, group);
    // Stored under the sender's player id, not the server's, so that the sender can have its calls
    // removed later. The time stamp is not kept.
    if ((mode & 4) != 0 && isServer)
        AddRPCToBuffer(name, GetPlayerIDForAddress(sender), viewID, group, stream);
}

bool NetworkManager::AddRPCToBuffer(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                                    const NetKit::BitStream& stream)
{
    const core::string callName = name;
    const size_t bytes = BufferedBytes(callName, stream);
    // Refuses at the full number of calls, while a total of exactly kMaxBufferedRPCBytes still
    // fits. When RelayRPC gets here the call has already gone out to the connected players, so a
    // refusal affects only those who join later.
    if (m_RPCBuffer.size() >= kMaxBufferedRPCs || m_RPCBufferBytes + bytes > kMaxBufferedRPCBytes)
    {
        ErrorLine("The RPC buffer is full (%u calls, %u bytes): '%s' is not kept for players who join later.",
                  unsigned(m_RPCBuffer.size()), unsigned(m_RPCBufferBytes), name);
        return false;
    }
    BufferedRPC& buffered = m_RPCBuffer.emplace_back();
    buffered.name = callName;
    buffered.viewID = viewID;
    buffered.playerID = playerID;
    buffered.group = group;
    buffered.stream = stream;
    m_RPCBufferBytes += bytes;
    InfoLine("Added RPC '%s' to buffer.", name);
    return true;
}

// --- removal -------------------------------------------------------------------------------------

void NetworkManager::RemoveBufferedRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    // A client does not touch a buffer of its own; it asks the server. The fields go out as
    // message number, player, view id and group mask, the order in which HandleRemoveRPCs reads
    // them, so both must change together.
    if (m_PeerType == kNetworkClient)
    {
        NetKit::BitStream request;
        request.Write(uint8_t(kNetRemoveRPCs));
        request.Write(playerID);
        WriteViewId(request, viewID);
        request.Write(groupMask);
        if (m_Peer->Send(&request, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, m_ServerAddress, false))
            InfoLine("Sent remove RPCs player command to server");
        else
            ErrorLine("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto call = m_RPCBuffer.begin(); call != m_RPCBuffer.end();)
    {
        // A zero view id and a player id of -1 match every call. The group mask has no such value:
        // all 32 bits must be set to take in groups 0 to 31, and a call with a group outside that
        // range is not removed.
        const bool sameView = viewID.IsZero() || viewID == call->viewID;
        const bool samePlayer = playerID == -1 || playerID == call->playerID;
        if (!(InGroupMask(call->group, groupMask) && sameView && samePlayer))
        {
            ++call;
            continue;
        }
        InfoLine("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", call->name.c_str(),
                 call->viewID.ToString().c_str(), call->playerID, call->group);
        // Subtracted before the erase, which destroys the name and the stream the size is computed
        // from.
        m_RPCBufferBytes -= BufferedBytes(call->name, call->stream);
        // erase returns the following call, so the iterator must not be advanced as well.
        call = m_RPCBuffer.erase(call);
        ++removed;
    }
    InfoLine("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCs(NetKit::Packet& packet)
{
    if (m_PeerType != kNetworkServer)
        return Refuse(kNetRemoveRPCs, packet.systemAddress, "a removal request to a system that is no server");
    NetKit::BitStream stream(packet.data, packet.length, false);
    // Skips the message number, which the client wrote as one byte.
    stream.IgnoreBytes(1);
    int32_t playerID = 0;
    uint32_t groupMask = 0;
    NetworkViewID viewID;
    if (!stream.Read(playerID) || !ReadViewId(stream, viewID) || !stream.Read(groupMask))
        return Refuse(kNetRemoveRPCs, packet.systemAddress, "a truncated removal request");
    // A client removes only the calls it sent itself.
    const int32_t sender = GetPlayerIDForAddress(packet.systemAddress);
    // This has to be settled before the removal: -1 passed to RemoveBufferedRPCs as a player id
    // would match the calls of all players.
    if (sender == -1)
        return Refuse(kNetRemoveRPCs, packet.systemAddress, "a removal request from a system that is no player");
    // A request for -1 is allowed and means the sender's own calls, because the sender's id is
    // what goes on below. Player 3 may ask for -1 or 3, but asking for 5 is refused.
    if (playerID != -1 && playerID != sender)
        return Refuse(kNetRemoveRPCs, packet.systemAddress, "a removal of another player's calls");
    RemoveBufferedRPCs(sender, viewID, groupMask);
}

// --- the engine calls ----------------------------------------------------------------------------

// The handlers reach the manager's state as its own code does.
struct NetworkManagerRPCs
{
    static NetworkManager& Manager(NetKit::RpcParameters* call)
    {
        // The pointer is the manager that RegisterNetworkRPCs gave along with the handler.
        return *static_cast<NetworkManager*>(call->userData);
    }

    static void RefuseCall(NetworkManager& manager, const char* name, NetKit::SystemAddress sender, const char* reason)
    {
        // Only logs; each handler drops the call itself by returning.
        manager.ErrorLine("Refused network message %d from %s: %s in call '%s'", int(NetKit::kIdRemoteProcedureCall),
                          sender.ToString().c_str(), reason, name);
    }

    // Makes the object here first and then passes the same bits on through RelayRPC, which on the
    // server sends them to the others and buffers them. The stream is therefore read from its
    // start more than once.
    static void Instantiate(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        NetKit::BitStream stream = CallStream(*call);
        int32_t group = 0;
        // The group is read ahead of the rest so that a call for a disabled group is dropped
        // before anything is created or relayed.
        if (!stream.Read(group))
            return RefuseCall(manager, kRPCNetworkInstantiate, call->sender, "no group");
        const NetworkPlayer* player = manager.FindPlayer(call->sender);
        // A sender missing from the player list is ignored in the same way as a disabled group.
        if (player == nullptr || !InGroupMask(group, uint32_t(player->receiveGroups)))
        {
            manager.InfoLine("Network.Instantiate was ignored since the group of the network view is disabled.");
            return;
        }
        // InstantiateFromStream reads the group again as its first field, so it needs the stream
        // from the start.
        stream.ResetReadPointer();
        NetworkViewID firstViewID;
        const double timestamp = call->hasTimestamp ? double(call->remoteTimestamp) : -1000.0;
        bool decoded = false;
        InstantiateFromStream(manager, stream, call->sender, timestamp, firstViewID, decoded);
        if (!decoded)
            return;
        // Decoding moved the read pointer; it goes back to the start before the stream is relayed
        // and buffered.
        stream.ResetReadPointer();
        const NetKit::Time* stamp = call->hasTimestamp ? &call->remoteTimestamp : nullptr;
        manager.RelayRPC(kRPCNetworkInstantiate, kInstantiateMode, firstViewID, group, stamp, call->sender, stream);
    }

    // `decoded` false when the call does not decode (refused, not relayed);
    // a call that decodes but names no usable prefab is reported and still
    // relayed. The new object, or null.
    static Object* InstantiateFromStream(NetworkManager& manager, NetKit::BitStream& stream,
                                         NetKit::SystemAddress sender, double timestampMs, NetworkViewID& firstViewID,
                                         bool& decoded)
    {
        decoded = false;
        StatePacker packer(stream, nullptr, nullptr, 0, true);
        int32_t group = 0;
        packer.SerializeInt(group);
        StoredGUID guid;
        // The words travel as signed 32-bit integers and the cast restores their bits: -1 becomes
        // 0xFFFFFFFF. The sender must write them in the same order.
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
        // Checked before the vector is sized, so the count cannot ask for more ids than the
        // remaining bits could hold. With 40 bits left, 40 / 16 = 2, and a count of 3 is refused.
        if (!packer.IsOk() || count < 0 || count > kMaxInstantiateViewIDs ||
            size_t(count) > stream.GetNumberOfUnreadBits() / kViewIdMinimumBits)
        {
            RefuseCall(manager, kRPCNetworkInstantiate, sender, "a truncated call or a view-id count past its bits");
            return nullptr;
        }
        std::vector<NetworkViewID> viewIDs(static_cast<size_t>(count));
        for (NetworkViewID& viewID : viewIDs)
            packer.SerializeViewId(viewID);
        // The check above used the fewest bits an id can take; longer ids may still run out, which
        // shows only here.
        if (!packer.IsOk())
        {
            RefuseCall(manager, kRPCNetworkInstantiate, sender, "a view id that does not decode");
            return nullptr;
        }
        decoded = true;
        // The first id also stands for the whole call: it fills the message info and is the view
        // id the call is buffered under. With no ids it keeps its default value.
        if (!viewIDs.empty())
            firstViewID = viewIDs[0];

        const PPtr<GameObject>* prefab = manager.FindPrefab(guid);
        if (prefab == nullptr)
        {
            manager.ErrorLine("Network.Instantiate on the receiving client failed because the asset couldn't be "
                              "found in the project");
            return nullptr;
        }
        GameObject* source = prefab->Resolve();
        if (source == nullptr)
        {
            manager.ErrorLine("Network.Instantiate sent component but found asset is not a prefab.");
            return nullptr;
        }
        Object* copied = source;
        // 255 copies the game object; a smaller value is an index into its components, so 2 copies
        // the third one and is refused if there are only two.
        if (componentIndex != kWholePrefab)
        {
            if (componentIndex >= source->GetComponentCount())
            {
                manager.ErrorLine("Network.Instantiate component index is out of bounds.");
                return nullptr;
            }
            copied = &source->GetComponentAtIndex(componentIndex);
        }
        // The copy wakes as it is made: its view components have registered
        // with the manager by the time the walk looks for them.
        Object* clone = InstantiateSingle(copied, position, rotation);
        GameObject* root = GameObjectOf(clone);
        // Also covers a failed copy: GameObjectOf gives null for null, and null is returned.
        if (root == nullptr)
            return clone;
        // Ids are handed out in walk order, components first and then children, so the sender has
        // to list them in that order for both sides to agree on which view has which id.
        size_t next = 0;
        bool ranOut = false;
        WalkHierarchy(*root, [&](GameObject&, Ombra::Component& component) {
            NetworkViewState* view = manager.FindViewOfComponent(component);
            if (view == nullptr)
                return true;
            if (next == viewIDs.size())
            {
                ranOut = true;
                return false;
            }
            manager.SetViewID(*view, viewIDs[next++]);
            return true;
        });
        // Catches both mismatches. Three views with two ids set ranOut after two are assigned; one
        // view with two ids leaves next at 1. Either way the mismatch is only reported, and the
        // new object stays.
        if (ranOut || next != viewIDs.size())
            manager.ErrorLine("Network.Instantiate received non-matching number of view id's as contained in prefab");

        // The scripts are called in a second walk, after the ids have been handed out, so a script
        // can already use the ids of views further down the hierarchy.
        ArrivingRPCInfo info;
        info.timestampMs = timestampMs;
        info.senderPlayerID = manager.GetPlayerIDForAddress(sender);
        info.viewID = firstViewID;
        WalkHierarchy(*root, [&](GameObject& gameObject, Ombra::Component& component) {
            if (!component.Is<QuarnBehaviour>())
                return true;
            QuarnBehaviour& script = static_cast<QuarnBehaviour&>(component);
            if (script.GetInstance() == nullptr)
            {
                // A missing script is reported and skipped; returning true lets the walk reach the
                // remaining components.
                manager.ErrorLine("Network instantiated object, %s, has a missing script component attached",
                                  gameObject.GetName());
                return true;
            }
            const QuarnScriptCache* cache = script.GetScriptCache();
            ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(kSlotOnNetworkInstantiate) : nullptr;
            if (method != nullptr)
            {
                // There are no bits to read, so the method may declare no parameter or a
                // NetworkMessageInfo, which is filled from `info`. One that declares an int runs
                // out of bits and is reported as a mismatch.
                NetKit::BitStream empty;
                InvokeArrivingRPC(script, method, empty, info, manager.FindViewOfComponent(component));
            }
            return true;
        });
        return clone;
    }

    static void ReceiveViewIDBatch(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        NetKit::BitStream stream = CallStream(*call);
        uint32_t batch = 0;
        // The order of the tests matters: AddBatch changes the allocator, so it runs only once the
        // number has been read and the sender is known to be the server.
        if (!stream.Read(batch) || call->sender != manager.m_ServerAddress ||
            !manager.m_ViewIDAllocator.AddBatch(batch))
        {
            manager.ErrorLine("Failed receiving RPC batch index");
            return;
        }
        // One accepted batch settles one request. A refused one returns above and leaves the count
        // as it was.
        manager.m_ViewIDAllocator.SetOutstandingRequests(manager.m_ViewIDAllocator.GetOutstandingRequests() - 1);
    }

    static void RequestViewIDBatch(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        const int32_t player = manager.GetPlayerIDForAddress(call->sender);
        // Tested before AllocateBatch, so a sender who is no player does not use up a batch.
        if (player == -1)
        {
            manager.ErrorLine("Failed to send RPC batch to because he is not in the player list!");
            return;
        }
        const uint32_t batch = manager.m_ViewIDAllocator.AllocateBatch(player);
        NetKit::BitStream answer;
        // Written as a 32-bit unsigned value, the form ReceiveViewIDBatch reads.
        answer.Write(batch);
        if (manager.m_Peer->Rpc(kRPCReceiveViewIDBatch, &answer, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                call->sender, false, nullptr))
            manager.FullLine("Sent batch %u of size %d to %d\n", batch, manager.m_ViewIDAllocator.GetBatchSize(),
                             player);
        else
            manager.ErrorLine("Failed to send RPC batch to client!");
    }

    // The view's owner or the server may destroy it (unless the check is off).
    static bool MayDestroy(NetworkManager& manager, const NetworkViewID& viewID, NetKit::SystemAddress sender)
    {
        if (!manager.m_RestrictRemoteDestroy)
            return true;
        // On a client, a destroy relayed by the server arrives with the server as its sender, not
        // the owner. Without this case the owner test below would judge the server and not the
        // player who asked.
        if (manager.m_PeerType == kNetworkClient && sender == manager.m_ServerAddress)
            return true;
        const int32_t player = manager.GetPlayerIDForAddress(sender);
        // The test for -1 keeps an unknown sender from passing as owner, even where the owner
        // found is -1 as well.
        return player != -1 && player == manager.FindViewOwner(viewID);
    }

    static void Destroy(NetKit::RpcParameters* call)
    {
        NetworkManager& manager = Manager(call);
        NetKit::BitStream stream = CallStream(*call);
        NetworkViewID viewID;
        if (!ReadViewId(stream, viewID))
            return RefuseCall(manager, kRPCNetworkDestroy, call->sender, "a view id that does not decode");
        manager.FullLine("Network destroying view ID '%s'", viewID.ToString().c_str());
        // Comes before both the destruction and the relay, so a refused call has no effect here
        // and does not reach the other players.
        if (!MayDestroy(manager, viewID, call->sender))
            return RefuseCall(manager, kRPCNetworkDestroy, call->sender, "a destroy of a view the sender does not own");
        // Stays 0 when the view is not found here, and the relay below then goes out for group 0.
        int32_t group = 0;
        NetworkViewState* view = manager.FindView(viewID);
        GameObject* gameObject =
            view != nullptr && view->component != nullptr ? view->component->GetGameObjectPtr() : nullptr;
        if (view != nullptr)
        {
            // Read before the object is destroyed, since the relay below still needs the group and
            // the view goes with its object.
            group = view->group;
            if (gameObject != nullptr)
                DestroyObjectFromScripting(gameObject->GetInstanceID(), 0.0f);
        }
        else
            manager.ErrorLine(
                "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                viewID.ToString().c_str());
        // The server passes the call on even if it could not find the view itself, because other
        // players may still have it.
        if (manager.m_PeerType == kNetworkServer)
        {
            // ReadViewId moved the read pointer, so it is set back before the stream is sent on.
            stream.ResetReadPointer();
            manager.SendRPCToAllExcept(kRPCNetworkDestroy, stream, NetKit::kHighPriority, call->sender, nullptr, group);
        }
    }
};

// Registers all four handlers whatever the role of this system; the handlers test roles and
// senders themselves. The manager's address is stored as user data, so the manager must outlive
// these registrations.
void RegisterNetworkRPCs(NetKit::Peer& peer, NetworkManager& manager)
{
    peer.RegisterRpc(kRPCNetworkInstantiate, &NetworkManagerRPCs::Instantiate, &manager);
    peer.RegisterRpc(kRPCReceiveViewIDBatch, &NetworkManagerRPCs::ReceiveViewIDBatch, &manager);
    peer.RegisterRpc(kRPCRequestViewIDBatch, &NetworkManagerRPCs::RequestViewIDBatch, &manager);
    peer.RegisterRpc(kRPCNetworkDestroy, &NetworkManagerRPCs::Destroy, &manager);
}

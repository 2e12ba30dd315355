// The receiving side of state messages (127, 128) and of the buffered-call
// removal (130). Views are found by their id in the manager's view lists;
// this program has no network view component, so every state names an
// unknown view and is dropped with its report.

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"

// Reads m_ScratchStream in wire order: an optional time stamp followed by the real identifier,
// then the view id. Each read that fails ends in a refusal before the value is used.
void NetworkManager::ReceiveState(NetKit::SystemAddress sender)
{
    uint8_t identifier = 0;
    if (!m_ScratchStream.Read(identifier))
        return Refuse(kNetStateUpdate, sender, "an empty state message");
    if (identifier == NetKit::kIdTimestamp)
    {
        // The time stamp is read only to get past it. The second read replaces identifier, so a
        // later refusal names the message inside and not the time stamp.
        uint64_t timestamp = 0;
        if (!m_ScratchStream.Read(timestamp) || !m_ScratchStream.Read(identifier))
            return Refuse(kNetStateUpdate, sender, "a time stamp cut short");
    }
    NetworkViewID viewID;
    if (!ReadViewId(m_ScratchStream, viewID))
        return Refuse(identifier, sender, "a view id that does not decode");
    const core::string name = viewID.ToString();
    ReportMessage(Format("View ID %s not found during lookup. Strange behaviour may occur", name.c_str()), 0, "",
                  __LINE__, kModeError, 0);
    ErrorLine("Received state update for view id' %s' but the NetworkView doesn't exist", name.c_str());
}

void NetworkManager::HandleRemoveRPCs(NetKit::Packet& packet)
{
    NetKit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBytes(1);
    int32_t playerID = 0, groupMask = 0;
    NetworkViewID viewID;
    if (!stream.Read(playerID) || !ReadViewId(stream, viewID) || !stream.Read(groupMask))
        return Refuse(kNetRemoveRPCs, packet.systemAddress, "a truncated removal request");
    int removed = 0;
    for (auto call = m_RPCBuffer.begin(); call != m_RPCBuffer.end();)
    {
        // The range test comes first because shifting a 32-bit value by a negative count or by 32
        // and more is undefined; a call outside groups 0 to 31 therefore stays buffered. A mask of
        // 5 selects groups 0 and 2: 5 >> 2 & 1 is 1, while 5 >> 1 & 1 is 0.
        const bool inGroup = call->group >= 0 && call->group < 32 && (uint32_t(groupMask) >> call->group & 1u) != 0;
        // A zero view id matches calls of any view, and a player id of -1 calls of any player. All
        // three tests must hold for a call to go.
        const bool sameView = viewID.IsZero() || viewID == call->viewID;
        const bool samePlayer = playerID == -1 || playerID == call->playerID;
        if (!(inGroup && sameView && samePlayer))
        {
            ++call;
            continue;
        }
        InfoLine("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", call->name.c_str(),
                 call->viewID.ToString().c_str(), call->playerID, call->group);
        // Erasing invalidates the iterator, so the loop goes on from the one returned; the log
        // line above has to read the call before this.
        call = m_RPCBuffer.erase(call);
        ++removed;
    }
    InfoLine("%d RPC function were removed with RemoveRPC", removed);
}

// Network views in the manager: registration, view ids and their owners,
// player scope, and the state messages 127 (update) and 128 (initial state)
// packed and unpacked through the state packer.
//
// Sections: views · view ids · scope · sending state · receiving state ·
// the observed component.

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"
#include "Runtime/OnlineServices/Networking/NetworkScriptBitStream.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"

namespace
{
constexpr float kPositionTolerance = 1e-5f;
constexpr float kRotationTolerance = 1e-4f;
constexpr float kScaleTolerance = 1e-5f;

// A view that is not in the list leaves it unchanged, which lets UnregisterView try each list
// without knowing which one holds the view.
void EraseView(std::vector<NetworkViewState*>& views, const NetworkViewState* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

bool IsSynchronised(const NetworkViewState& view)
{
    return view.stateSynchronization != kNetworkStateSyncOff;
}
}  // namespace

// --- views -------------------------------------------------------------------------------------

void NetworkManager::RegisterView(NetworkViewState& view)
{
    // Registering twice has no effect, so a view stands once in m_AllViews and once in either the
    // synced or the unsynced list. That list is chosen from the mode the view has now; registering
    // it again after a change of mode does not move it.
    if (std::find(m_AllViews.begin(), m_AllViews.end(), &view) != m_AllViews.end())
        return;
    m_AllViews.push_back(&view);
    (IsSynchronised(view) ? m_SyncedViews : m_UnsyncedViews).push_back(&view);
    // Scope indexes handed out before this view was registered start in scope. With three indexes
    // known and an empty scope, the view gets three true entries.
    if (view.scope.size() < m_UsedScopeIndexes.size())
        view.scope.resize(m_UsedScopeIndexes.size(), true);
}

// The lists hold plain pointers, so a view must be unregistered before it is destroyed. Both mode
// lists are searched because the mode may have changed since registration.
void NetworkManager::UnregisterView(NetworkViewState& view)
{
    EraseView(m_AllViews, &view);
    EraseView(m_SyncedViews, &view);
    EraseView(m_UnsyncedViews, &view);
}

NetworkViewState* NetworkManager::FindView(const NetworkViewID& viewID) const
{
    // Synced views are searched first, so if two views carried the same id the synced one would be
    // returned.
    for (const std::vector<NetworkViewState*>* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (NetworkViewState* view : *list)
            if (view->viewID == viewID)
                return view;
    return nullptr;
}

NetworkViewState* NetworkManager::FindViewOfComponent(const Object& component) const
{
    for (NetworkViewState* view : m_AllViews)
        if (view->component == &component)
            return view;
    return nullptr;
}

// --- view ids ----------------------------------------------------------------------------------

int32_t NetworkManager::FindViewOwner(const NetworkViewID& viewID) const
{
    return m_ViewIDAllocator.FindOwner(viewID);
}

void NetworkManager::SetViewID(NetworkViewState& view, const NetworkViewID& viewID)
{
    FullLine("Assigning a view ID: old view ID '%s', new view ID '%s'\n", view.viewID.ToString().c_str(),
             viewID.ToString().c_str());
    // The owner's address follows from the new id. An id of this peer gets the peer's own address;
    // on the server, another owner is looked up among the players and becomes the unassigned
    // address if none matches; elsewhere the binary address is zeroed.
    const int32_t owner = FindViewOwner(viewID);
    if (owner == m_PlayerID)
        view.owner = m_Peer->GetInternalID();
    else if (m_PeerType == kNetworkServer)
    {
        const NetworkPlayer* player = nullptr;
        for (const NetworkPlayer& candidate : m_Players)
            if (candidate.playerID == owner)
                player = &candidate;
        view.owner = player != nullptr ? player->address : NetKit::kUnassignedSystemAddress;
    }
    else
        view.owner.binaryAddress = 0;
    if (view.scope.size() < m_UsedScopeIndexes.size())
        view.scope.resize(m_UsedScopeIndexes.size(), true);
    view.viewID = viewID;
}

// --- scope -------------------------------------------------------------------------------------

int32_t NetworkManager::AcquireScopeIndex()
{
    // The lowest free index is reused before the list grows: flags {true, false, true} give index
    // 1, and {true, true} append a third entry and give index 2.
    for (size_t i = 0; i < m_UsedScopeIndexes.size(); ++i)
    {
        if (m_UsedScopeIndexes[i])
            continue;
        m_UsedScopeIndexes[i] = true;
        for (NetworkViewState* view : m_AllViews)
        {
            // A reused index still carries the marks of the player who had it before. Left set,
            // the mark would make SendState send the new player updates without the initial state
            // they build on.
            SetInitialStateSent(*view, int32_t(i), false);
            SetScope(*view, int32_t(i), true);
        }
        return int32_t(i);
    }
    // A missing entry in initialStateSent already counts as not sent, so an index beyond the old
    // list only needs its scope set.
    m_UsedScopeIndexes.push_back(true);
    const int32_t index = int32_t(m_UsedScopeIndexes.size() - 1);
    for (NetworkViewState* view : m_AllViews)
        SetScope(*view, index, true);
    return index;
}

void NetworkManager::SetScope(NetworkViewState& view, int32_t index, bool inScope) const
{
    if (index < 0)
        return;
    const char* state = inScope ? "in" : "out of";
    if (size_t(index) < view.scope.size())
    {
        view.scope[size_t(index)] = inScope;
        InfoLine("Scope index %d is now %s scope for %s", index, state, view.viewID.ToString().c_str());
        return;
    }
    // Growing the list fills the skipped slots with false: with one entry and index 3, slots 1 and
    // 2 become out of scope and slot 3 takes the given value. IsInScope then finds real entries
    // there and no longer applies its own default.
    view.scope.resize(size_t(index) + 1, false);
    view.scope[size_t(index)] = inScope;
    InfoLine("New scope index %d is now %s scope for %s", index, state, view.viewID.ToString().c_str());
}

bool NetworkManager::IsInScope(NetworkViewState& view, int32_t index) const
{
    if (index < 0)
        return false;
    // An index the view has no entry for counts as in scope, and the answer is stored, so a query
    // can change the view. A negative index is never in scope, which keeps such a player out of
    // SendState.
    if (size_t(index) >= view.scope.size())
    {
        SetScope(view, index, true);
        return true;
    }
    return view.scope[size_t(index)];
}

void NetworkManager::SetInitialStateSent(NetworkViewState& view, int32_t index, bool sent) const
{
    if (index < 0)
        return;
    if (size_t(index) < view.initialStateSent.size())
    {
        view.initialStateSent[size_t(index)] = sent;
        InfoLine("Initial state being sent to index %d", index);
        return;
    }
    // Clearing an entry that does not exist needs no work, because a missing one already reads as
    // not sent; only setting it grows the list.
    if (!sent)
        return;
    view.initialStateSent.resize(size_t(index) + 1, false);
    view.initialStateSent[size_t(index)] = true;
}

// --- sending state -----------------------------------------------------------------------------

void NetworkManager::SendState(NetworkViewState& view, NetKit::SystemAddress address, bool broadcast)
{
    // Players are split into those who already had the initial state and those who still need it.
    // The state is packed at most once for each set, and the same bits go to every player in it.
    const bool isClient = m_PeerType == kNetworkClient;
    // A script's serializer may change the players: keep this pass's copy.
    const std::vector<NetworkPlayer> players = m_Players;
    // These pointers refer to the local copy above, so they stay valid even if a script called
    // during packing alters m_Players.
    std::vector<const NetworkPlayer*> updates, initials;
    for (const NetworkPlayer& player : players)
    {
        // The address has two meanings: in a broadcast it is the one player to leave out,
        // otherwise it is the only one to serve. A client passes over this test and the group
        // test, so for it the scope alone decides.
        const bool addressed = broadcast ? player.address != address : player.address == address;
        const bool eligible = (addressed && MaySend(view.group, player.address)) || isClient;
        if (!eligible || !IsInScope(view, player.scopeIndex))
            continue;
        // IsInScope has already turned away negative indexes, so the cast cannot wrap.
        const size_t index = size_t(player.scopeIndex);
        if (index < view.initialStateSent.size() && view.initialStateSent[index])
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            // Marked while sorting, so the next pass counts this player among the updates.
            SetInitialStateSent(view, player.scopeIndex, true);
        }
    }
    const bool delta = view.stateSynchronization == kNetworkStateSyncReliableDeltaCompressed;
    const char* broadcastText = broadcast ? "on" : "off";
    if (!updates.empty())
    {
        // For delta compression, next collects the state being packed while view.lastState serves
        // as the baseline to compare with. In the other modes both are null and no baseline is
        // kept.
        std::vector<uint8_t> next;
        if (PackState(view, m_ScratchStream, delta ? &next : nullptr, delta ? &view.lastState : nullptr,
                      kNetStateUpdate))
        {
            // A delta builds on the one before it, so none may be lost or overtaken, hence
            // reliable ordered. Without deltas each update stands alone, and a lost one is made up
            // for by the next.
            SendPackedState(view, updates, m_ScratchStream,
                            delta ? NetKit::kReliableOrdered : NetKit::kUnreliableSequenced, false);
            FullLine("Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                     view.viewID.ToString().c_str());
            // The baseline moves on only when an update was packed and handed to the sender. After
            // an unchanged pass it stays as it was, in step with what the receivers hold.
            if (delta)
                view.lastState = std::move(next);
        }
    }
    if (!initials.empty())
    {
        // No previous state is passed, so the message can be read by a player who has no baseline
        // yet. It goes out reliably because later deltas depend on it.
        std::vector<uint8_t> next;
        PackState(view, m_ScratchStream, delta ? &next : nullptr, nullptr, kNetInitialState);
        SendPackedState(view, initials, m_ScratchStream, NetKit::kReliableOrdered, true);
        FullLine("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcastText,
                 view.viewID.ToString().c_str());
        if (delta)
            view.lastState = std::move(next);
    }
}

void NetworkManager::SendPackedState(NetworkViewState& view, const std::vector<const NetworkPlayer*>& players,
                                     const NetKit::BitStream& stream, NetKit::Reliability reliability, bool initial)
{
    for (const NetworkPlayer* player : players)
    {
        // A relayed player is reached through the proxy: the packed message is wrapped behind an
        // identifier and the destination's address and port, then sent to the proxy's address
        // instead.
        if (player->relayed)
        {
            NetKit::BitStream relayed;
            relayed.Write(uint8_t(kNetProxyRelayToDestination));
            // The address travels with its bits inverted, so whoever unpacks the message has to
            // invert them again: a 32-bit 0x0100007F is written as 0xFEFFFF80.
            relayed.Write(~player->address.binaryAddress);
            relayed.Write(player->address.port);
            // Copied by bit count, because the packed state need not end on a byte boundary.
            relayed.WriteStreamBits(stream, stream.GetNumberOfBitsUsed());
            FullLine(initial ? "Sending initial state relay message through proxy, destination is %s"
                             : "Sending state update relay message through proxy, destination is %s",
                     player->address.ToString().c_str());
            if (!m_Peer->Send(&relayed, NetKit::kHighPriority, reliability, 0, m_ProxyAddress, false))
                ErrorLine(initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
        }
        else if (!m_Peer->Send(&stream, NetKit::kHighPriority, reliability, 0, player->address, false))
            ErrorLine(initial ? "Failed to send initial update" : "Failed to send state update");
    }
    (void)view;
}

bool NetworkManager::PackState(NetworkViewState& view, NetKit::BitStream& stream, std::vector<uint8_t>* newState,
                               const std::vector<uint8_t>* previous, uint8_t identifier)
{
    // Writes the header first, then the observed object's state. The result is false when the
    // object is gone, its type is not supported or the packer saw no change; the stream holds the
    // header even then, so the result and not the stream's length tells whether there is anything
    // to send.
    stream.Reset();
    if (m_PeerType == kNetworkClient && m_UseProxy)
        stream.Write(uint8_t(kNetProxyClientMessage));
    // ReceiveState reads these fields in this same order: time stamp marker, milliseconds, the
    // real identifier, view id. A change here must be made there too.
    stream.Write(uint8_t(NetKit::kIdTimestamp));
    stream.Write(uint64_t(NetKit::GetTime()));
    stream.Write(identifier);
    WriteViewId(stream, view.viewID);
    // An empty baseline is treated as none: the packer gets a null pointer and size 0.
    const uint8_t* previousData = previous != nullptr && !previous->empty() ? previous->data() : nullptr;
    const int32_t previousSize = previousData != nullptr ? int32_t(previous->size()) : 0;
    StatePacker packer(stream, newState, previousData, previousSize, false);
    Object* observed = view.observed.Resolve();
    if (observed == nullptr)
        return false;
    // While writing there is no incoming message, so the time stamp and sender are both -1, the
    // defaults of NetworkMessageInfoValue.
    if (!SerializeObserved(view, packer, -1.0, -1, observed))
    {
        ErrorLine("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                  observed->GetType()->className);
        return false;
    }
    return packer.IsChanged();
}

// --- receiving state ---------------------------------------------------------------------------

void NetworkManager::ReceiveState(NetKit::SystemAddress sender)
{
    // Takes the header apart and decides whether the sender may set this view. The checks run
    // before any state is unpacked, so a turned away message leaves the view and its observed
    // object untouched.
    uint8_t identifier = 0;
    double timestamp = -1.0;
    if (!m_ScratchStream.Read(identifier))
        return Refuse(kNetStateUpdate, sender, "an empty state message");
    if (identifier == NetKit::kIdTimestamp)
    {
        uint64_t milliseconds = 0;
        if (!m_ScratchStream.Read(milliseconds) || !m_ScratchStream.Read(identifier))
            return Refuse(kNetStateUpdate, sender, "a time stamp cut short");
        // Milliseconds on the wire become seconds for scripts: 1500 gives 1.5. A message without a
        // time stamp keeps -1.
        timestamp = double(milliseconds) / 1000.0;
    }
    NetworkViewID viewID;
    if (!ReadViewId(m_ScratchStream, viewID))
        return Refuse(identifier, sender, "a view id that does not decode");
    NetworkViewState* view = FindView(viewID);
    if (view == nullptr)
    {
        const core::string name = viewID.ToString();
        ReportMessage(Format("View ID %s not found during lookup. Strange behaviour may occur", name.c_str()), 0, "",
                      __LINE__, kModeError, 0);
        ErrorLine("Received state update for view id' %s' but the NetworkView doesn't exist", name.c_str());
        return;
    }
    const NetworkPlayer* player = FindPlayer(sender);
    // An unknown sender fails here as well, so player can be used without a null test further
    // down. The group must lie in 0 to 31 for the shift to be defined; receiveGroups 6 accepts
    // groups 1 and 2 but not 0.
    const bool groupAccepted = player != nullptr && view->group >= 0 && view->group < 32 &&
                               (uint32_t(player->receiveGroups) >> view->group & 1u) != 0;
    if (!groupAccepted)
    {
        InfoLine("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                 viewID.ToString().c_str(), view->group);
        return;
    }
    // A client takes state only from the server, or from the proxy when it uses one, and never for
    // a view it owns, whose local state would otherwise be overwritten. On other peers the sender
    // must own the view.
    if (m_PeerType == kNetworkClient)
    {
        if (view->IsOwnedHere())
            return ErrorLine("State update for an object this players owns has been received. Packet was ignored.");
        const NetKit::SystemAddress server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != server)
            return ErrorLine("State update was received from someone else than the server. Packet was ignored. "
                             "Sender was %s",
                             sender.ToString().c_str());
    }
    else if (FindViewOwner(viewID) != player->playerID)
    {
        // Only the view's owner may move it: another player's state would
        // overwrite it here and be sent on to everyone.
        return Refuse(identifier, sender, "a state for a view the sender does not own");
    }
    // The stream now stands at the first bit after the view id, which is where the packer has to
    // begin.
    UnpackState(*view, m_ScratchStream, timestamp, identifier, sender);
}

void NetworkManager::UnpackState(NetworkViewState& view, NetKit::BitStream& stream, double timestamp,
                                 uint8_t identifier, NetKit::SystemAddress sender)
{
    const bool delta = view.stateSynchronization == kNetworkStateSyncReliableDeltaCompressed;
    // The initial state was packed without a baseline, so the old one is dropped and the state is
    // read in the same way. A delta that arrives before any initial state has nothing to build on
    // and is ignored.
    if (identifier == kNetInitialState)
    {
        view.initialStateReceived = 1;
        view.lastState.clear();
    }
    else if (delta && !view.initialStateReceived)
    {
        ErrorLine("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                  view.viewID.ToString().c_str());
        return;
    }
    std::vector<uint8_t> next;
    // This has to mirror PackState: both sides give the packer a baseline only for delta
    // compression and only when it is not empty, otherwise the bits would be read differently from
    // how they were written.
    const uint8_t* previousData = delta && !view.lastState.empty() ? view.lastState.data() : nullptr;
    const int32_t previousSize = previousData != nullptr ? int32_t(view.lastState.size()) : 0;
    StatePacker packer(stream, delta ? &next : nullptr, previousData, previousSize, true);
    Object* observed = view.observed.Resolve();
    if (observed == nullptr)
    {
        ReportMessage("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists",
                      0, "", __LINE__, kModeLog, view.instanceID);
        return;
    }
    if (!SerializeObserved(view, packer, timestamp, GetPlayerIDForAddress(sender), observed))
    {
        ReportMessage("Network View synchronization error. Received packet but the observed class is not supported as "
                      "a synchronization type",
                      0, "", __LINE__, kModeError, view.instanceID);
        return;
    }
    // Reading past the end shows up only after the observed object was served. Returning here
    // keeps the incomplete state out of lastState, so the old baseline survives.
    if (!packer.IsOk())
        return Refuse(identifier, sender, "a state cut short");
    FullLine("Received state update for view ID %s\n", view.viewID.ToString().c_str());
    if (delta)
        view.lastState = std::move(next);
}

// --- the observed component --------------------------------------------------------------------

bool NetworkManager::SerializeObserved(NetworkViewState& view, StatePacker& packer, double timestamp, int32_t sender,
                                       Object* observed)
{
    // One path serves both directions: when writing, the packer takes the values from the locals,
    // and when reading it replaces them. The order position, rotation, scale is the wire format,
    // so both ends must keep it.
    if (observed->Is<Transform>())
    {
        Transform* transform = static_cast<Transform*>(observed);
        Vector3f position = transform->GetLocalPosition();
        Quaternionf rotation = transform->GetLocalRotation();
        Vector3f scale = transform->GetLocalScale();
        packer.SerializeVector3(position, kPositionTolerance);
        packer.SerializeQuaternion(rotation, kRotationTolerance);
        packer.SerializeVector3(scale, kScaleTolerance);
        // A state that did not decode changes nothing.
        if (packer.IsReading() && packer.IsOk())
        {
            transform->SetLocalPosition(position);
            transform->SetLocalRotation(rotation);
            transform->SetLocalScale(scale);
        }
        return true;
    }
    if (observed->Is<QuarnBehaviour>())
    {
        QuarnBehaviour* script = static_cast<QuarnBehaviour*>(observed);
        const GameObject* gameObject = script->GetGameObjectPtr();
        // An inactive object, like a script without the callback, still counts as a supported
        // type. Nothing passes through the packer, and the callers do not report an error.
        if (gameObject == nullptr || !gameObject->IsActive())
            return true;
        NetworkMessageInfoValue info;
        info.timestamp = timestamp;
        info.sender = sender;
        info.viewID = view.viewID;
        CallSerializeNetworkView(*script, packer, info);
        return true;
    }
    // Only a type other than Transform or QuarnBehaviour gets here; false makes PackState and
    // UnpackState report it as not supported.
    return false;
}

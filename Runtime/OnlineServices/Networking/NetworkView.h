#pragma once
// NetworkViewState: what the network manager keeps of one network view, the
// part of a view component that names it on the wire and carries its state.
//
// The view component itself is not part of the engine: a component that
// wants to be a network view owns one of these, registers it with the
// manager (NetworkManager::RegisterView) while it is alive and removes it
// before it goes. The manager never owns a view.
//
// Contract:
// - `observed` is the component whose state travels: a Transform (local
//   position, rotation and scale) or a script component whose class has
//   "OnSerializeNetworkView"; any other class is reported as unsupported.
// - `owner` is the address of the system that owns the view; an address part
//   of 0 means the view is not owned by this system (SetViewID fills it).
// - `stateSynchronization`: 0 off (the view is registered unsynchronised), 1
//   reliable and delta-compressed, any other value plain values sent
//   unreliably.
// - `scope` and `initialStateSent` are indexed by player scope index.
// - Main thread only.

#include <cstdint>
#include <vector>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/OnlineServices/Networking/NetworkViewID.h"

namespace Ombra
{
class Component;
}

enum NetworkStateSynchronization : int32_t
{
    kNetworkStateSyncOff = 0,
    kNetworkStateSyncReliableDeltaCompressed = 1,
    kNetworkStateSyncUnreliable = 2,
};

struct NetworkViewState
{
    NetworkViewID viewID;
    PPtr<Object> observed;
    NetKit::SystemAddress owner{0, 0};
    int32_t group = 0;
    int32_t stateSynchronization = kNetworkStateSyncReliableDeltaCompressed;
    std::vector<uint8_t> lastState;
    std::vector<bool> initialStateSent;
    std::vector<bool> scope;
    uint8_t initialStateReceived = 0;
    // The view component: its instance id names it in log lines, its game
    // object is what a remote destroy destroys.
    Ombra::Component* component = nullptr;
    int32_t instanceID = 0;

    bool IsOwnedHere() const { return owner.binaryAddress != 0; }
};

#pragma once
// The network manager's own remote procedures, registered with its peer by
// name in this order: "__RPCNetworkInstantiate", "__RPCReceiveViewIDBatch",
// "__RPCRequestViewIDBatch", "__RPCNetworkDestroy".
//
// Contract:
// - Handlers run on the main thread inside the packet switch (the kit runs a
//   call's function in HandleRpcPacket), with the manager as user data.
// - Every count read from a call is checked against the bits that carry it
//   before anything is sized from it; a call that does not decode is refused
//   with one line naming the call, its sender and the reason.
// - This program has no network view component: instantiation finds no
//   views to give ids to and destruction finds no view to destroy; both
//   still relay as a server must.

namespace NetKit
{
class Peer;
}
class NetworkManager;

void RegisterNetworkRPCs(NetKit::Peer& peer, NetworkManager& manager);

inline constexpr const char* kRPCNetworkInstantiate = "__RPCNetworkInstantiate";
inline constexpr const char* kRPCReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
inline constexpr const char* kRPCRequestViewIDBatch = "__RPCRequestViewIDBatch";
inline constexpr const char* kRPCNetworkDestroy = "__RPCNetworkDestroy";

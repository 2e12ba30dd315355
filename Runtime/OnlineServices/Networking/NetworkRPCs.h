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
// - Instantiation gives each network view of the copy (views registered
//   with the manager, found depth first) the next id of the call; a remote
//   destroy is taken only from the view's owner or the server while
//   m_RestrictRemoteDestroy is on.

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

#pragma once
// The script of the two-player run (NetPlayMain.cpp): one component in the
// scene, which plays the role its environment names.
//
//   OMBRA_NETPLAY_ROLE    "server" or "client"
//   OMBRA_NETPLAY_MASTER  the master server, "a.b.c.d:port"
//
// The server starts its peer on loopback, registers a host with the master
// server, buffers a greeting call and the instantiation of the scene's
// prefab "Mover" for players who join later, and once a player is there moves
// the copy it made; it ends when that player has left. The client asks the
// master server for the hosts of the game type, connects to the one it finds
// (on 127.0.0.1, at the row's port), hears the greeting and the
// instantiation as a late joiner, and watches its copy follow the server's
// (delta-packed state); it ends once the copy has moved far enough. Each
// prints what it saw as "netplay <role>: ..." lines and gives up after 20 s.

#include <cstdint>
#include <string>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Networking/NetworkTypes.h"

namespace NetPlay
{
class NetPlayDriver final : public OmbraEngine::QuarnBehaviour
{
public:
    // The greeting a server buffers; the client's copy of the call lands here.
    void Hello(quarn::Ref<quarn::String> text, std::int32_t number, OmbraEngine::NetworkMessageInfo info);
    void Start();
    void Update();

    QUARN_CLASS("NetPlay", NetPlayDriver, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(Hello);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
    }
};
}  // namespace NetPlay

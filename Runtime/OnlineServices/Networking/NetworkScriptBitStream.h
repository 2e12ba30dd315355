#pragma once
// The script side of state synchronisation: a script component's
// "OnSerializeNetworkView" called with a managed BitStream bound to the
// pass's state packer, and the internal calls behind that BitStream.
//
// Contract:
// - NetworkMessageInfoValue is the engine's picture of the managed
//   NetworkMessageInfo (time stamp in seconds, sender's player id, view id),
//   passed to managed code by address.
// - CallSerializeNetworkView binds a new managed BitStream to the packer for
//   the one call and clears the binding afterwards; false when the script has
//   no such method or no managed instance. A managed exception is logged with
//   the script's instance id and the call counts as made.
// - RegisterNetworkBitStreamCalls registers "OmbraEngine.BitStream::..." (a
//   second registration replaces the first); the network manager does it at
//   construction.
// - Main thread.

#include <cstdint>

#include "Runtime/OnlineServices/Networking/NetworkViewID.h"

class QuarnBehaviour;
class StatePacker;

struct NetworkMessageInfoValue
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

void RegisterNetworkBitStreamCalls();
bool CallSerializeNetworkView(QuarnBehaviour& script, StatePacker& packer, const NetworkMessageInfoValue& info);

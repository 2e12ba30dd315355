#pragma once
// An arriving remote procedure call made into a call of a script method: its
// parameters read from the call's bit stream in declaration order, by their
// managed types, then the method invoked on the script's instance.
//
// Contract:
// - Parameter kinds (the managed element type): bool (one bit), int32,
//   float, string (the kit's compressed string, cut at 4096 characters),
//   NetworkPlayer (int32), NetworkViewID (compact view id), Vector3 (three
//   floats), Quaternion (four floats), NetworkMessageInfo (not read: filled
//   with the call's time stamp in seconds, the sender's player id and the
//   view id), and one-dimensional arrays of bool, byte, int32, float,
//   NetworkPlayer, NetworkViewID, Vector3 or Quaternion (an int32 count,
//   then count x the element's size raw bytes). A count below 0, above
//   kMaxRPCArrayLength or past the bits left is refused; anything else
//   (string arrays among them) does not match.
// - A mismatch or a read that runs out of bits is reported once ("Failed to
//   invoke arriving RPC method because the parameters didn't match the
//   function declaration. '<method>' of '<class>'.", with the view's instance
//   id) and nothing is called.
// - A managed exception is logged with the script's instance id and the
//   result is false; an enumerator returned runs as the script's coroutine.
// - Temporary values come from a scratch arena freed when the call returns.
// - Main thread.

#include <cstdint>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/OnlineServices/Networking/NetworkViewID.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ManagedInvocation;
class NetworkManager;
class QuarnBehaviour;
struct NetworkViewState;

inline constexpr int32_t kMaxRPCArrayLength = 65536;

// What fills a NetworkMessageInfo parameter.
struct ArrivingRPCInfo
{
    double timestampMs = -1000.0;
    int32_t senderPlayerID = -1;
    NetworkViewID viewID;
};

// Small blocks for the decoded values of one call: the first 1024 bytes in
// place, more in blocks of at least 1024 bytes; every allocation aligned to 4.
class RPCScratchArena
{
public:
    static constexpr size_t kBlockSize = 1024;

    RPCScratchArena() = default;
    ~RPCScratchArena();
    RPCScratchArena(const RPCScratchArena&) = delete;
    RPCScratchArena& operator=(const RPCScratchArena&) = delete;

    void* Allocate(size_t bytes);

private:
    struct Block
    {
        Block* next;
        size_t size;
    };
    alignas(8) uint8_t m_First[kBlockSize];
    uint8_t* m_Current = m_First;
    size_t m_Left = kBlockSize;
    Block* m_Blocks = nullptr;
};

// Reads the parameters into `invocation` (its values in `arena`); false on a
// mismatch or a short read (nothing reported).
bool DecodeRPCParameters(ScriptingMethodPtr method, NetKit::BitStream& stream, const ArrivingRPCInfo& info,
                         RPCScratchArena& arena, ManagedInvocation& invocation);

// Decodes and invokes; false when the parameters did not match (reported),
// the script has no instance, or the method raised.
bool InvokeArrivingRPC(QuarnBehaviour& script, ScriptingMethodPtr method, NetKit::BitStream& stream,
                       const ArrivingRPCInfo& info, const NetworkViewState* view);

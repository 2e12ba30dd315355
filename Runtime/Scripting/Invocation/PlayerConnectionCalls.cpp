/*
 * Passes player connection events to managed callbacks on the main thread. A message is validated
 * first, then packed as pointer, size, player id and message id; connects and disconnects share
 * one helper that sends just the player id. A missing callback means the event is dropped without
 * a report.
 */
#include "Runtime/Scripting/Invocation/PlayerConnectionCalls.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"

namespace
{
void SendPlayerChange(ScriptingMethodPtr method, int32_t playerId)
{
    ASSERT_MAIN_THREAD();
    if (method == nullptr)
        return;
    ManagedInvocation call(method);
    call.AddValue(playerId);
    call.Invoke();
}
}  // namespace

bool SendPlayerConnectionMessage(const void* data, uint64_t size, uint64_t playerId, const char* messageId)
{
    ASSERT_MAIN_THREAD();
    // A body of exactly 16777216 bytes (16 << 20) still passes; one byte more is refused.
    if (size > kMaxPlayerConnectionMessageBytes)
    {
        ErrorStringFormat("Player connection message refused: %llu bytes, more than the %llu allowed",
                          static_cast<unsigned long long>(size),
                          static_cast<unsigned long long>(kMaxPlayerConnectionMessageBytes));
        return false;
    }
    // An empty message may come with null data and is still delivered.
    if (size != 0 && data == nullptr)
    {
        ErrorStringFormat("Player connection message refused: %llu bytes without data",
                          static_cast<unsigned long long>(size));
        return false;
    }
    ScriptingMethodPtr method = GetCoreScriptingClasses().playerConnection_MessageCallbackInternal;
    if (method == nullptr)
        return false;
    ManagedInvocation call(method);
    // The address itself is the argument, so the data must stay valid until Invoke returns.
    call.AddIntPtr(const_cast<void*>(data));
    call.AddUInt64(size);
    call.AddUInt64(playerId);
    call.AddString(messageId);
    call.Invoke();
    // True means the callback was invoked; an exception it raised is logged by the invocation and
    // does not change the answer.
    return true;
}

void SendPlayerConnected(int32_t playerId)
{
    SendPlayerChange(GetCoreScriptingClasses().playerConnection_ConnectedCallbackInternal, playerId);
}

void SendPlayerDisconnected(int32_t playerId)
{
    SendPlayerChange(GetCoreScriptingClasses().playerConnection_DisconnectedCallback, playerId);
}

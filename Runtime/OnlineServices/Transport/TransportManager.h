#pragma once
// The low-level network transport's process-wide hooks.
//
// The transport keeps one process-wide manager behind g_TransportManager.
// Nothing in this program creates one (no managed API and no start-up step
// makes it), so the pointer stays null and the hooks below do nothing; they
// are still registered and called as the engine's start-up and shutdown
// expect.
//
// Contract:
// - ShutdownTransportManager is registered as a clean-up of the start-up
//   registry by this unit's static initialisation. Without a manager it does
//   nothing and reports nothing. With one, it clears the transport's
//   player-loop slot, unregisters OnApplicationSuspend, frees the manager and
//   nulls the pointer.
// - OnApplicationSuspend logs "Network layer will still work after
//   application suspends" once per suspension while an active manager exists.
// - The application-suspend callbacks are one CallbackArray of at most 64
//   entries, called in registration order with true on suspension and false
//   on resumption (InvokeApplicationSuspend, from the application shell). A
//   65th registration is refused with the limit error "Callback registration
//   failed. Increase kMaxCallback."; unregistering removes the first entry
//   whose function and user data match.
// - Main thread only, except TransportTimeMs and TransportRandom, which any
//   thread may call.

#include <cstdint>

#include "Runtime/CoreServices/Callbacks/CallbackArray.h"

struct TransportManager
{
    bool active = false;
};

// The process-wide manager; null in this program.
extern TransportManager* g_TransportManager;

void ShutdownTransportManager();
void OnApplicationSuspend(bool suspended);

// --- the application-suspend callbacks --------------------------------------------

using SuspendCallbackArray = CallbackArray<bool>;
SuspendCallbackArray& GetApplicationSuspendCallbacks();
// With `callback` set the entry calls it without user data; else it calls
// `userCallback` with `userData` first. False when the array is full.
bool RegisterSuspendCallback(SuspendCallbackArray::Callback callback,
                             SuspendCallbackArray::CallbackWithUserData userCallback, void* userData);
void UnregisterSuspendCallback(SuspendCallbackArray::Callback callback, void* userData);
void UnregisterSuspendCallback(SuspendCallbackArray::CallbackWithUserData callback, void* userData);
void InvokeApplicationSuspend(bool suspended);

// --- clock and random source ------------------------------------------------------

// The engine's time since start-up in milliseconds, truncated to 32 bits.
uint32_t TransportTimeMs();
// Marsaglia's xorshift128, seeded once from the wall clock on first use.
uint32_t TransportRandom();

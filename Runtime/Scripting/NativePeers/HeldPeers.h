#pragma once
// Native objects that a managed holder keeps in its first field and gives
// back in its finaliser: the operations behind OmbraEngine.AsyncOperation,
// the coroutine records behind OmbraEngine.Coroutine.
//
// The collector finalises a holder only once it finds it unreachable, and
// never one that is still reachable when the runtime stops (a script's
// static field, a conservative root): its peer would outlive the engine. So
// the bridge lists every held peer, and the runtime's stop gives back those
// whose holder never let go.
//
// Contract:
// - HoldPeer puts the peer in the holder's first field and lists it with the
//   function that gives it back; the holder's finaliser asks for it with
//   TakeHeldPeer (which forgets it) and gives it back itself.
// - ReleaseHeldPeers, at the runtime's stop (managed code no longer runs):
//   one collection with its finalisers first; then, for each peer still
//   listed whose holder is alive, the holder's field is cleared (its
//   finaliser, should it ever run, finds nothing) and the peer given back.
//   Afterwards nothing is listed.
// - Main thread only (finalisers run there).

#include <cstddef>

#include "Runtime/Scripting/ScriptingTypes.h"

using HeldPeerRelease = void (*)(void* peer);

void HoldPeer(ScriptingManagedObject holder, void* peer, HeldPeerRelease release);
// The holder's peer, forgotten by the list (null for a null holder or field).
void* TakeHeldPeer(ScriptingManagedObject holder);
void ReleaseHeldPeers();
// Peers listed now (for leak checks).
size_t GetHeldPeerCount();

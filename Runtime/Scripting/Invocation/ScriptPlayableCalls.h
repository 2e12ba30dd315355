#pragma once
// The bridge's side of script playables: what the playable graphs ask about a
// playable's managed object (its class, the parent classes up to the engine's
// managed Playable base, the callbacks declared below that base) and their
// calls through ManagedInvocation. Installed into g_PlayableScriptRuntime by
// the runtime's start-up row and removed when the runtime stops; main thread.

void InstallScriptPlayableCalls();
void RemoveScriptPlayableCalls();

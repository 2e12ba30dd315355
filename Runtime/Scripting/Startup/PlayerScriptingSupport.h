#pragma once
// The bridge's implementations of the player's scripting seams: what the
// component utilities ask about script components (ScriptComponentSupport)
// and the player's calls into managed code (PlayerManagedCalls). Installed by
// the runtime's start-up row, removed when it stops.

void InstallPlayerScriptingSupport();
void RemovePlayerScriptingSupport();

#pragma once
// The bridge's implementations of the player's scripting seams: what the
// component utilities ask about script components (ScriptComponentSupport),
// the player's calls into managed code (PlayerManagedCalls) and the copy of a
// script component's script or class into its clone, and the managed call of a
// rect transform's driven properties. Installed by
// the runtime's start-up row, removed when it stops.

void InstallPlayerScriptingSupport();
void RemovePlayerScriptingSupport();

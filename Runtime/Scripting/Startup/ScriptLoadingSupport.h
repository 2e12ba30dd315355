#pragma once
// The bridge's answers to loading (LoadingScriptSupport): execution orders of
// script components, the per-thread construction context, and the
// preparation of script components before their data is read. Installed by
// the runtime's start-up row.

void InstallScriptLoadingSupport();
void RemoveScriptLoadingSupport();

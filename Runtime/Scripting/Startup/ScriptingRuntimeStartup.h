#pragma once
// Start and stop of the managed runtime, and the registry of internal-call
// families that the start registers before the runtime exists.
//
// Contract:
// - StartScriptingRuntime registers every internal call (each family added
//   with OMBRA_INTERNAL_CALL_FAMILY, in the order the families were added),
//   passes the argument vector, sets the configuration folder and then the
//   data folder, and starts the runtime with the root domain
//   "QUARN Root Domain", whose GC handles then back the engine objects' twin
//   holders, and installs the bridge's seams (script playables among them).
//   It returns true. The calling thread becomes the runtime's main thread and
//   takes the Attached role.
// - StopScriptingRuntime removes the log stack-trace extractor, releases the
//   class tables and shuts the runtime down.
// - The start-up row StartupStep::ScriptingRuntime runs both with the folders
//   given to SetScriptingRuntimeFolders (empty by default: no metadata check).
// - Main thread only.

#include "Runtime/CoreServices/Strings/CoreString.h"

inline constexpr const char* kScriptingRootDomainName = "QUARN Root Domain";

bool StartScriptingRuntime(const char* configFolder, const char* dataFolder, int argc, const char* const* argv);
void StopScriptingRuntime();
bool IsScriptingRuntimeStarted();

// The folders and the argument vector of the start-up row (the shell passes
// its bundle's "Data/Managed" folder as both folders). The strings are copied.
void SetScriptingRuntimeFolders(const core::string& configFolder, const core::string& dataFolder);

// A family of internal calls: registers its functions by full name.
using InternalCallFamilyRegistrar = void (*)();
inline constexpr int kMaxInternalCallFamilies = 64;
// From a static initialiser; false (and reported) past the limit.
bool AddInternalCallFamily(InternalCallFamilyRegistrar registrar);
// Runs every family's registrar (also done by StartScriptingRuntime).
void RegisterAllInternalCalls();

#define OMBRA_INTERNAL_CALL_FAMILY_CONCAT_INNER(a, b) a##b
#define OMBRA_INTERNAL_CALL_FAMILY_CONCAT(a, b) OMBRA_INTERNAL_CALL_FAMILY_CONCAT_INNER(a, b)
// In a binding family's unit: OMBRA_INTERNAL_CALL_FAMILY(&RegisterTimeBindings);
// (numbered by __COUNTER__: sources compiled together in one batch may add
// their families on the same line).
#define OMBRA_INTERNAL_CALL_FAMILY(registrar)                                                                  \
    [[maybe_unused]] static const bool OMBRA_INTERNAL_CALL_FAMILY_CONCAT(s_InternalCallFamily_, __COUNTER__) = \
        AddInternalCallFamily(registrar)

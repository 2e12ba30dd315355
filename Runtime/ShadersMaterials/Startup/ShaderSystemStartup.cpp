// The shader system's start-up row: the keyword registry with the built-in
// keywords, and the process-wide pass state, which is made at graphics
// start-up and ended when the row goes at shutdown.
//
// The pass state's callback is registered first among the shader system's
// after-engine-graphics callbacks: what loads the error shader and makes the
// default material registers after it and finds the pass state made.

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

namespace
{
void CreatePassStateAtGraphicsStart()
{
    if (GetShaderPassStatePtr() == nullptr)
        CreateShaderPassState();
}

bool InstallShaderSystem()
{
    InitKeywordRegistry();
    GetGlobalCallbacks().afterEngineGraphicsInitialized.Register(&CreatePassStateAtGraphicsStart);
    return true;
}

void RemoveShaderSystem()
{
    GetGlobalCallbacks().afterEngineGraphicsInitialized.Unregister(&CreatePassStateAtGraphicsStart);
    DestroyShaderPassState();
    CleanupKeywordRegistry();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::ShaderSystem, &InstallShaderSystem, &RemoveShaderSystem);

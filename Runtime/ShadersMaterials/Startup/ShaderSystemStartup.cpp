// The shader system's start-up row: the keyword registry with the built-in
// keywords and the tag registry with the predefined tags (both after the
// property names, which the graphics device's row starts); at graphics
// start-up the process-wide pass state and the first shader time values.
// The player loop runs the shaders' pending reloads once per frame. Everything
// ends when the row goes at shutdown, the error shader's run-time form and the
// pending lists included.
//
// The error shader is loaded from the built-in resources on first use (a
// shader that cannot run, or a pass that cannot be served through
// g_ErrorShaderSlot).
//
// Once the graphics managers are loaded, the graphics settings' preloaded
// shader variant collections are warmed up (when the settings exist).
//
// The procedural materials' seams (the player loop's procedural step, the
// waits of loading, the texture reloads) are installed with the row.
//
// The graphics callback is registered first among the shader system's
// after-engine-graphics callbacks: what loads the error shader and makes the
// default material registers after it and finds the pass state made.

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/Shader/ShaderVariantCollection.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/ShadersMaterials/Time/ShaderTimeParameters.h"

namespace
{
void StartShadersWithGraphics()
{
    if (GetShaderPassStatePtr() == nullptr)
        CreateShaderPassState();
    SetShaderTimeParameters(-1.0f);
}

void WarmUpPreloadedShadersOfSettings()
{
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
        WarmUpPreloadedShaders(*settings);
}

ShaderLab::ShaderOwner* GetErrorShaderOwner()
{
    return GetErrorShader();
}

bool InstallShaderSystem()
{
    InitKeywordRegistry();
    InitializeShaderTags();
    GetGlobalCallbacks().afterEngineGraphicsInitialized.Register(&StartShadersWithGraphics);
    GetGlobalCallbacks().afterGraphicsManagersLoaded.Register(&WarmUpPreloadedShadersOfSettings);
    InstallPlayerLoopStep(PlayerLoopSlot::ShaderReloads, PlayerLoopOwner::Graphics, &ProcessPendingShaderReloads);
    g_ErrorShaderSlot.Set(&GetErrorShaderOwner);
    InstallProceduralMaterialHooks();
    return true;
}

void RemoveShaderSystem()
{
    RemoveProceduralMaterialHooks();
    GetGlobalCallbacks().afterEngineGraphicsInitialized.Unregister(&StartShadersWithGraphics);
    GetGlobalCallbacks().afterGraphicsManagersLoaded.Unregister(&WarmUpPreloadedShadersOfSettings);
    if (GetPlayerLoopCallbacks().steps[PlayerLoopSlot::ShaderReloads] == &ProcessPendingShaderReloads)
        InstallPlayerLoopStep(PlayerLoopSlot::ShaderReloads, PlayerLoopOwner::Graphics, nullptr);
    if (g_ErrorShaderSlot.Get() == &GetErrorShaderOwner)
        g_ErrorShaderSlot.Set(nullptr);
    UnloadAllShaderRuntimes();
    ClearPendingShaderReloads();
    DestroyShaderPassState();
    CleanupShaderTags();
    CleanupKeywordRegistry();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::ShaderSystem, &InstallShaderSystem, &RemoveShaderSystem);

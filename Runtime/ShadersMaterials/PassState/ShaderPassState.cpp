#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"

namespace
{
ShaderPassState* g_ShaderPassState = nullptr;
}

ShaderPassState::ShaderPassState() : properties(kMemShader) {}

ShaderPassState& GetShaderPassState()
{
    AssertMsg(g_ShaderPassState != nullptr,
              "No shader pass state exists. It is made at graphics start-up (CreateShaderPassState).");
    return *g_ShaderPassState;
}

ShaderPassState* GetShaderPassStatePtr()
{
    return g_ShaderPassState;
}

void CreateShaderPassState()
{
    AssertMsg(g_ShaderPassState == nullptr, "CreateShaderPassState called twice without DestroyShaderPassState");
    if (g_ShaderPassState != nullptr)
        return;
    g_ShaderPassState = OMBRA_NEW(ShaderPassState, kMemShader)();
    SetGfxParallelRenderingEnabled(g_ShaderPassState->parallelRendering);
}

void DestroyShaderPassState()
{
    if (g_ShaderPassState == nullptr)
        return;
    SetGfxParallelRenderingEnabled(false);
    OMBRA_DELETE(g_ShaderPassState, kMemShader);
    g_ShaderPassState = nullptr;
}

void CopyShaderPassState(ShaderPassState& destination, const ShaderPassState& source)
{
    if (&destination == &source)
        return;
    destination.reserved = source.reserved;
    destination.keywords = source.keywords;
    destination.properties.CopyFrom(source.properties);
    destination.setStencilState = source.setStencilState;
    destination.parallelRendering = source.parallelRendering;
}

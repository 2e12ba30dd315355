/*
 * Keeps the one process-wide pass state behind a file-local pointer and ties its lifetime to the
 * device's parallel-rendering switch. Creation hands the new state's value to the device, and
 * destruction turns the switch off before the state is freed.
 */
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"

namespace
{
ShaderPassState* s_ShaderPassState = nullptr;
}

ShaderPassState::ShaderPassState() : properties(kMemShader) {}

ShaderPassState& GetShaderPassState()
{
    AssertMsg(s_ShaderPassState != nullptr,
              "No shader pass state exists. It is made at graphics start-up (CreateShaderPassState).");
    return *s_ShaderPassState;
}

ShaderPassState* GetShaderPassStatePtr()
{
    return s_ShaderPassState;
}

void CreateShaderPassState()
{
    AssertMsg(s_ShaderPassState == nullptr, "CreateShaderPassState called twice without DestroyShaderPassState");
    // Where execution goes on after the assert, the existing state is kept, so references already
    // handed out stay valid.
    if (s_ShaderPassState != nullptr)
        return;
    s_ShaderPassState = OMBRA_NEW(ShaderPassState, kMemShader)();
    SetGfxParallelRenderingEnabled(s_ShaderPassState->parallelRendering);
}

void DestroyShaderPassState()
{
    if (s_ShaderPassState == nullptr)
        return;
    SetGfxParallelRenderingEnabled(false);
    OMBRA_DELETE(s_ShaderPassState, kMemShader);
    // Makes GetShaderPassStatePtr return null again and lets a later CreateShaderPassState start
    // afresh.
    s_ShaderPassState = nullptr;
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

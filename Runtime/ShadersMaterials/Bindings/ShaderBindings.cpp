// The internal calls of OmbraEngine.Shader that the shader system serves.
// Without a pass state (no graphics) a global value has nowhere to go and is
// dropped.

#include <cstdint>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

namespace
{
// Shader.SetGlobalFloat(int nameID, float value): the value as given, never
// converted between colour spaces.
void Shader_SetGlobalFloatImpl(std::int32_t nameID, float value)
{
    if (ShaderPassState* state = GetShaderPassStatePtr())
        state->properties.SetFloat(nameID, value);
}

void RegisterShaderBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Shader::SetGlobalFloatImpl", &Shader_SetGlobalFloatImpl);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterShaderBindings);

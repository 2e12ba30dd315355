// The internal calls of OmbraEngine.Shader that the shader system serves:
// finding a shader by name through the name map, whether a shader runs on
// this device, property names turned into ids, and global values. Without a pass state (no graphics) a
// global value has nowhere to go and is dropped.

#include <cstdint>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"

namespace
{
// Shader.SetGlobalFloat(int nameID, float value): the value as given, never
// converted between colour spaces.
void Shader_SetGlobalFloatImpl(std::int32_t nameID, float value)
{
    if (ShaderPassState* state = GetShaderPassStatePtr())
        state->properties.SetFloat(nameID, value);
}

// Shader.Find(string name): null when the name map is not loaded or knows
// no such shader.
ScriptingManagedObject Shader_Find(ScriptingStringPtr name)
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(ScriptingStringToCore(name)) : nullptr;
    return ScriptingReturnObject(shader);
}

// Shader.PropertyToID(string name): -1 for a null name; a new name is
// interned and keeps its id for the rest of the run.
std::int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    return ShaderPropertyId(ScriptingStringToCore(name).c_str());
}

ScriptingBool Shader_get_isSupported(ScriptingManagedObject self)
{
    return NativeBoolToScripting(ScriptingReceiver<Shader>(self).IsSupported());
}

void RegisterShaderBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Shader::Find", &Shader_Find);
    quarn::ScriptingAddInternalCall("OmbraEngine.Shader::get_isSupported", &Shader_get_isSupported);
    quarn::ScriptingAddInternalCall("OmbraEngine.Shader::SetGlobalFloatImpl", &Shader_SetGlobalFloatImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Shader::PropertyToID", &Shader_PropertyToID);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterShaderBindings);

/*
 * Makes and caches materials for shaders that the graphics settings name. The settings functions
 * turn a shader type into a reference, a cache slot and a minimum pass count;
 * GetBuiltinShaderMaterial resolves the reference, checks the passes and fills or re-targets the
 * slot.
 */
#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace
{
constexpr int kBuiltinMaterialHideFlags = 61;
constexpr int kBuiltinShaderTypeCount = 8;

// Passes each built-in pass needs, by BuiltinShaderType.
constexpr int kMinimumPassCounts[kBuiltinShaderTypeCount] = {2, 1, 2, 1, 1, 1, 1, 1};

// Indexed by shader type, like the pass counts above; both arrays must keep the same order and
// length.
Material* s_SettingsMaterials[kBuiltinShaderTypeCount] = {};
StaticInitCleanupRegistration s_SettingsMaterialsCleanup(nullptr, &ResetBuiltinShaderSettingsMaterials, 0);

bool HasEnoughPasses(const Shader& shader, int minimumPassCount)
{
    const ShaderLab::RuntimeShader* form = shader.GetShaderLabShader();
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return false;
    // Counts the passes of the active subshader, not of the first one.
    return form->GetSubShader(shader.GetActiveSubShaderIndex()).GetPassCount() >= minimumPassCount;
}
}  // namespace

Material* GetBuiltinShaderMaterial(PPtr<Shader> reference, Material*& slot, int minimumPassCount)
{
    Shader* shader = reference.Resolve();
    if (shader == nullptr)
        return nullptr;
    // Checked before the slot is touched. A material cached earlier therefore stays in the slot
    // while null is returned, and is used again once the shader passes.
    if (!HasEnoughPasses(*shader, minimumPassCount))
    {
        ReportFormat(kModeError, shader->GetInstanceID(),
                     "This custom render path shader needs to have at least %i passes.", minimumPassCount);
        return nullptr;
    }
    // Changing the shader on the existing material keeps pointers handed out earlier pointing at
    // the current one.
    if (slot == nullptr)
        slot = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    else if (slot->GetShader() != shader)
        slot->SetShader(shader);
    return slot;
}

Material* GetBuiltinShaderSettingsMaterial(int builtinShaderType)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || builtinShaderType < 0 || builtinShaderType >= kBuiltinShaderTypeCount)
        return nullptr;
    // The mode is not looked at here, so a setting that is off can still yield a material;
    // GetBuiltinShaderSettingsShader does test it.
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(builtinShaderType);
    return GetBuiltinShaderMaterial(PPtr<Shader>(setting.m_Shader.instanceID), s_SettingsMaterials[builtinShaderType],
                                    kMinimumPassCounts[builtinShaderType]);
}

Shader* GetBuiltinShaderSettingsShader(int builtinShaderType)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || builtinShaderType < 0 || builtinShaderType >= kBuiltinShaderTypeCount)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(builtinShaderType);
    return setting.m_Mode != 0 ? PPtr<Shader>(setting.m_Shader.instanceID).Resolve() : nullptr;
}

void ResetBuiltinShaderSettingsMaterials(void*)
{
    for (Material*& material : s_SettingsMaterials)
        material = nullptr;
}

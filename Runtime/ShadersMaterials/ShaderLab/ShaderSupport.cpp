// Completion of a run-time shader: the fallback's subshaders, the named
// dependencies, and the removal of what the device cannot run (single passes
// first, where the subshader can do without them; whole subshaders
// otherwise). Every message goes to the console, not to the error log; the
// support warnings come as the prefix "WARNING: Shader " and the text, which
// together make one console line.

#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/ShaderLab/ShaderOwner.h"

namespace ShaderLab
{
namespace
{
constexpr const char* kWarningPrefix = "WARNING: Shader ";

void PrintAllPassesRemoved(const char* shaderName)
{
    PrintConsole("%s", kWarningPrefix);
    PrintConsole("Unsupported: '%s' - All passes removed\n", shaderName);
}

bool IsBlendTargetSupported(const GfxRenderTargetBlendState& target, const GraphicsCaps& caps)
{
    const int color = target.blendOp;
    const int alpha = target.blendOpAlpha;
    if (!caps.hasSeparateAlphaBlend &&
        (target.srcBlend != target.srcBlendAlpha || target.dstBlend != target.dstBlendAlpha || color != alpha))
        return false;
    auto either = [&](int first, int last) {
        return (color >= first && color <= last) || (alpha >= first && alpha <= last);
    };
    if (either(1, 2) && !caps.hasBlendSub)
        return false;
    if (either(3, 4) && !caps.hasBlendMinMax)
        return false;
    if (color >= 5 && color <= 20 && !caps.hasBlendLogicOps)
        return false;
    if (color >= 21 && color <= 35 && (!caps.hasBlendAdvanced || alpha != color))
        return false;
    if (alpha >= 21 && alpha <= 35 && alpha != color)
        return false;
    return true;
}
}  // namespace

void RuntimeShader::AppendFallback(ShaderResolver& resolver)
{
    if (m_FallbackName.empty())
        return;
    ShaderOwner* fallback = resolver.FindShaderByName(m_FallbackName);
    const RuntimeShader* fallbackForm = fallback != nullptr ? fallback->GetRuntimeShader() : nullptr;
    if (fallbackForm == nullptr)
    {
        if (fallback == nullptr)
            PrintConsole("Shader '%s': fallback shader '%s' not found\n", m_Name.c_str(), m_FallbackName.c_str());
        else
            PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    m_SubShaders.reserve(m_SubShaders.size() + fallbackForm->m_SubShaders.size());
    for (const SubShader* source : fallbackForm->m_SubShaders)
    {
        SubShader* copy = new SubShader;
        SubShader::CopyFrom(*copy, *source);
        m_SubShaders.push_back(copy);
    }
}

void RuntimeShader::CheckDependencies(ShaderResolver& resolver)
{
    for (const auto& [name, shaderName] : m_Dependencies)
        if (resolver.FindShaderByName(shaderName) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", m_Name.c_str(), name.c_str(),
                         shaderName.c_str());
    RemoveUnsupportedAndDestroy();
    for (SubShader* subShader : m_SubShaders)
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->m_State.CollectStateProperties(m_DefaultProperties, m_StateProperties);
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // From the last to the first, so the console lines come in reverse order.
    for (int i = GetSubShaderCount() - 1; i >= 0; --i)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses(m_Name.c_str()))
            continue;
        m_RemovedSubShaders.push_back(m_SubShaders[i]);
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
}

void RuntimeShader::RemoveUnsupportedAndDestroy()
{
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : m_RemovedSubShaders)
        delete subShader;
    m_RemovedSubShaders.clear();
}

bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    if (m_PassCount == 0)
    {
        PrintAllPassesRemoved(shaderName);
        return false;
    }
    const std::int32_t lightModeKey = GetPredefinedShaderTagID(kTagLightMode);
    std::uint32_t removedLightModes = 0;
    std::uint32_t removedPassTypes = 0;
    bool removed = false;
    for (int i = 0; i < m_PassCount;)
    {
        Pass& pass = *m_Passes[i];
        pass.ParseLightModeAndFlags();
        if (pass.IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        // A pass without light mode, or of per-vertex lighting, takes the
        // whole subshader with it.
        const std::int32_t value = pass.m_Tags.Find(lightModeKey);
        if (!pass.m_Tags.Contains(lightModeKey) || value == GetPredefinedShaderTagID(kTagVertex) ||
            value == GetPredefinedShaderTagID(kTagVertexLM) || value == GetPredefinedShaderTagID(kTagVertexLMRGBM))
            return false;
        removedLightModes |= 1u << pass.m_State.m_LightMode;
        if (const int passType = GetLightModePassType(pass.m_State.m_LightMode); passType >= 0)
            removedPassTypes |= 1u << passType;
        RemovePassAt(i);
        removed = true;
    }
    // A pass that cannot run takes the passes of its light mode and of its
    // kind of rendering with it (a failed FORWARDBASE pass, the FORWARDADD
    // ones).
    if (removed && m_PassCount > 0)
        for (int i = 0; i < m_PassCount;)
        {
            const int lightMode = m_Passes[i]->m_State.m_LightMode;
            const int passType = GetLightModePassType(lightMode);
            if ((removedLightModes & (1u << lightMode)) != 0 ||
                (passType >= 0 && (removedPassTypes & (1u << passType)) != 0))
                RemovePassAt(i);
            else
                ++i;
        }
    if (removed && m_ShadowCasterPass >= 0)
        m_ShadowCasterPass = FindShadowCasterPass();
    if (m_PassCount > 0)
        return true;
    PrintAllPassesRemoved(shaderName);
    return false;
}

bool Pass::IsSupported(const char* shaderName)
{
    switch (m_Kind)
    {
    case kPassKindNormal: break;
    case kPassKindGrab: return GetGraphicsCaps().npotRenderTextureSupport > 0;
    default: return false;
    }
    const char* missing = nullptr;
    if (m_State.GetProgram(kProgramSlotVertex) == nullptr)
        missing = "vertex";
    else if (m_State.GetProgram(kProgramSlotFragment) == nullptr)
        missing = "fragment";
    if (missing != nullptr)
    {
        PrintConsole("%s", kWarningPrefix);
        PrintConsole("Unsupported: '%s' - Pass '%s' has no %s shader\n", shaderName, m_Name.c_str(), missing);
        return false;
    }
    return m_State.IsSupportedByCaps();
}

bool PassState::IsSupportedByCaps() const
{
    if (m_Unsupported)
        return false;
    // The key-0 states the builder prepared; a pass without them is judged by
    // its template alone.
    GfxBlendState blend;
    if (!m_StateCache.empty() && m_StateCache[0].blend != nullptr)
        blend = m_StateCache[0].blend->sourceState;
    else
        BuildBlendDescription(nullptr, nullptr, blend);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (blend.separateMRTBlend != 0 && !caps.hasSeparateMRTBlend)
        return false;
    const int targets = blend.separateMRTBlend != 0 ? kMaxColorRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
        if (!IsBlendTargetSupported(blend.renderTarget[i], caps))
            return false;
    return true;
}
}  // namespace ShaderLab

// The choice of a pass's six sub-programs for the active keywords, with the
// retries after a variant the device rejects, the removal of failed variants,
// and the error shader's first pass standing in when the pass cannot be
// served.

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/ShaderLab/PassState.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/ShaderLab/ShaderOwner.h"

InstalledFunctionSlot<ShaderLab::GetErrorShaderFunction> g_ErrorShaderSlot;

namespace ShaderLab
{
namespace
{
// Passes through the stages that end with a rejected variant before the
// error shader stands in.
constexpr int kMaxVariantRetries = 10;

constexpr const char* kJobifiedRemovalWarning =
    "ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed.";
constexpr const char* kNoErrorShaderMessage =
    "The error shader is missing or has no pass: draws with a shader pass that cannot be served are skipped.";

// The first pass of the error shader's active subshader, or null.
Pass* GetErrorShaderPass()
{
    GetErrorShaderFunction getErrorShader = g_ErrorShaderSlot.Get();
    ShaderOwner* errorShader = getErrorShader != nullptr ? getErrorShader() : nullptr;
    const RuntimeShader* form = errorShader != nullptr ? errorShader->GetRuntimeShader() : nullptr;
    if (form == nullptr || form->m_ActiveSubShader < 0 || form->m_ActiveSubShader >= form->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = form->GetSubShader(form->m_ActiveSubShader);
    return subShader.GetPassCount() > 0 ? subShader.GetPass(0) : nullptr;
}
}  // namespace

void PassState::AddProgram(int slot, Program* program)
{
    if (program == nullptr || slot <= 0 || slot >= kProgramSlotCount)
        return;
    if (!program->m_AnyVariantOffered || program->GetVariantCount() == 0)
    {
        m_Unsupported = true;
        return;
    }
    MergeFailedVariantsOf(*program);
    program->AddRef();
    if (m_Programs[slot] != nullptr)
        ReleaseSharedObjectVirtual(m_Programs[slot]);
    m_Programs[slot] = program;
    for (int i = 0; i < program->GetVariantCount(); ++i)
        if (IsShadowVariant(program->GetVariantKeywords(i)))
            program->m_HasShadowVariants = true;
}

void PassState::MergeFailedVariantsOf(Program& program)
{
    ReadWriteSpinLock::AutoWriteLock stateLock(m_FailedVariantsLock);
    ReadWriteSpinLock::AutoReadLock programLock(program.m_FailedVariantsLock);
    for (const ShaderKeywordSet& keywords : program.m_FailedVariants)
        m_FailedVariants.push_back(keywords);
}

dynamic_array<ShaderKeywordSet> PassState::GetFailedVariants() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_FailedVariantsLock);
    return m_FailedVariants;
}

bool PassState::AnyProgramHoldsFailedVariant()
{
    ReadWriteSpinLock::AutoReadLock lock(m_FailedVariantsLock);
    for (const Program* program : m_Programs)
        if (program != nullptr && program->HasVariantIn(m_FailedVariants))
            return true;
    return false;
}

void PassState::UseErrorShader(SubProgram** out) const
{
    std::fill(out, out + kProgramSlotCount, nullptr);
    const Pass* errorPass = GetErrorShaderPass();
    if (errorPass == nullptr)
    {
        ReportErrorOnce(kNoErrorShaderMessage, kModeError);
        return;
    }
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        Program* program = errorPass->m_State.GetProgram(slot);
        if (program == nullptr || program->GetVariantCount() == 0)
            continue;
        out[slot] = program->GetVariant(0);
        out[slot]->EnsureGpuProgram();
    }
}

void PassState::SelectSubPrograms(ShaderOwner* shader, SubProgram** out, const ShaderPassState& context)
{
    const ShaderKeywordSet& requested = context.keywords;
    ShaderKeywordSet auxiliary;
    int retries = 0;
    bool retried = false;
    bool giveUp = false;
    bool defer = false;
    bool fallback = false;

    for (bool choose = true; choose;)
    {
        choose = false;
        for (int slot = 0; slot < kProgramSlotCount; ++slot)
        {
            Program* program = m_Programs[slot];
            if (program == nullptr)
            {
                out[slot] = nullptr;
                continue;
            }
            int status = kSubProgramOK;
            out[slot] = program->GetSubProgram(requested, &auxiliary, status);
            if (status != kSubProgramUnsupported)
                continue;
            // Neither the request nor the rejected variant's own set may be
            // chosen again by any stage of the pass.
            for (Program* other : m_Programs)
                if (other != nullptr)
                {
                    other->AddFailedVariant(requested);
                    other->AddFailedVariant(auxiliary);
                }
            std::fill(out, out + kProgramSlotCount, nullptr);
            retried = true;
            if (++retries < kMaxVariantRetries)
            {
                choose = true;
                break;
            }
            giveUp = true;
        }
        if (choose || !retried)
            continue;

        for (Program* program : m_Programs)
            if (program != nullptr)
                MergeFailedVariantsOf(*program);
        defer = true;
        if (!AnyProgramHoldsFailedVariant())
            break;
        if (context.parallelRendering)
        {
            // Render jobs may hold the variants: they stay, and only the
            // failed lists keep them from being chosen.
            WarningString(kJobifiedRemovalWarning);
            break;
        }
        const dynamic_array<ShaderKeywordSet> failed = GetFailedVariants();
        for (Program* program : m_Programs)
        {
            if (program == nullptr)
                continue;
            program->RemoveVariants(failed);
            if (program->GetVariantCount() == 0 || !program->m_AnyVariantOffered)
            {
                m_Unsupported = true;
                giveUp = true;
            }
        }
        if (retries < kMaxVariantRetries)
            choose = true;
        else
            fallback = true;
    }

    if (giveUp || (retried && m_Unsupported))
        fallback = true;
    // The OpenGL ES programs hold both stages in the vertex variant: a
    // fragment program without one cannot draw.
    const GpuProgram* fragment =
        out[kProgramSlotFragment] != nullptr ? out[kProgramSlotFragment]->GetGpuProgram() : nullptr;
    if (out[kProgramSlotVertex] == nullptr && fragment != nullptr && fragment->m_ProgramKind == kGpuProgramKindGLES)
        fallback = true;
    if (!fallback)
        return;
    UseErrorShader(out);
    if (shader == nullptr)
        return;
    if (defer)
        shader->QueueReload();
    else
        shader->QueueUnload();
}
}  // namespace ShaderLab

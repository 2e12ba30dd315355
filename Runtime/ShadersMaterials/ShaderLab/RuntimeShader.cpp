/*
 * Turns the tags and light modes stored on passes and subshaders into the choices rendering needs:
 * which subshader serves each pass type, in which queue, and with which batching and shadow flags.
 * The data flows upward: Pass::ParseLightModeAndFlags fills a pass's light mode and flags,
 * SubShader::PostLoad gathers them into a pass-type mask, and RuntimeShader::PostLoad picks
 * subshaders by that mask. Each step reads the result of the one before, so they have to run in
 * this order, and again after passes or subshaders change. Passes are reference counted because
 * several subshaders may hold the same one. The LOD limit and the render pipeline name are
 * process-wide and are read only when a shader's PostLoad runs.
 */
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/ShaderLab/GrabPass.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/ShaderOwner.h"

namespace ShaderLab
{
namespace
{
struct QueueName
{
    const char* name;  // upper case
    std::int32_t queue;
};
// No name is a prefix of another, so at most one row can match a text and the order of the rows
// does not matter.
constexpr QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};
// An offset beyond this could overflow the queue's int32.
constexpr long kMaxQueueOffset = 1000000;

// The pass-type bit of each light mode (-1: none).
constexpr int kLightModePassTypes[kLightModeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5, -1};
// Pass-type bits 0, 2 and 3: per-vertex, forward and light pre-pass lighting.
constexpr int kLightingPassTypeMask = 0xD;
// The mask of a subshader whose passes are all ALWAYS passes: bits 0 and 2.
constexpr int kAlwaysPassTypeMask = 5;

// The initial value filters nothing out, since no LOD can exceed the largest int.
int s_MaximumShaderLOD = std::numeric_limits<int>::max();

core::string& ActiveRenderPipelineName()
{
    // A function-local static is constructed on first use, so the name is usable even from other
    // static initialisers.
    static core::string s_Name;
    return s_Name;
}

core::string ToUpper(const core::string& text)
{
    // Works on a copy and changes ASCII a to z only, so the result does not depend on the locale
    // and other bytes pass through unchanged.
    core::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// A case-insensitive substring test, so one tag value may list several options. The word itself
// must be given in upper case, because only the tag's text is converted.
bool TagTextContains(const ShaderTagMap& tags, PredefinedShaderTag key, const char* word)
{
    const std::int32_t keyID = GetPredefinedShaderTagID(key);
    if (!tags.Contains(keyID))
        return false;
    return ToUpper(ShaderTag::GetName(tags.Find(keyID))).find(word) != core::string::npos;
}

// Parses the queue tag of `tags` into `queue` when there is one; reports an
// undefined queue text.
void ParseQueueTag(const ShaderTagMap& tags, ShaderOwner* shader, std::int32_t& queue)
{
    const std::int32_t key = GetPredefinedShaderTagID(kTagQueue);
    if (!tags.Contains(key))
        return;
    const core::string text = ShaderTag::GetName(tags.Find(key));
    if (ParseRenderQueue(text.c_str(), queue))
        return;
    ReportFormat(kModeError, shader != nullptr ? shader->GetShaderInstanceID() : 0,
                 "Shader %s uses undefined Queue: '%s'", shader != nullptr ? shader->GetShaderName() : "Unknown",
                 text.c_str());
}

// Compares tag ids, not text, so the whole value has to match. The Contains test keeps an absent
// key from counting as a match.
bool TagValueIs(const ShaderTagMap& tags, PredefinedShaderTag key, PredefinedShaderTag value)
{
    const std::int32_t keyID = GetPredefinedShaderTagID(key);
    return tags.Contains(keyID) && tags.Find(keyID) == GetPredefinedShaderTagID(value);
}
}  // namespace

int GetLightModePassType(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModePassTypes[lightMode] : -1;
}

// Accepts a queue name in any case, alone or followed by a signed number: "Geometry" gives 2000,
// "Geometry+10" gives 2010 and "Transparent-1" gives 2999. On failure the queue is left untouched,
// and callers rely on this by storing their default first.
bool ParseRenderQueue(const char* text, std::int32_t& queue)
{
    if (text == nullptr)
        return false;
    const core::string upper = ToUpper(core::string(text));
    for (const QueueName& row : kQueueNames)
    {
        const std::size_t length = std::strlen(row.name);
        if (upper.size() < length || std::strncmp(upper.c_str(), row.name, length) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = row.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        // No digits were read, as in "GeometryX": this row does not match, and the text ends up
        // undefined.
        if (end == rest)
            continue;
        // strtol saturates on huge numbers, so clamping before the narrowing cast keeps the sum in
        // range; the largest possible result is 4000 + 1000000.
        queue = row.queue + static_cast<std::int32_t>(std::clamp(offset, -kMaxQueueOffset, kMaxQueueOffset));
        return true;
    }
    return false;
}

int GetGlobalMaximumShaderLOD()
{
    return s_MaximumShaderLOD;
}

// Shaders already loaded keep their chosen subshaders until their PostLoad runs again. The limit
// applies only to shaders whose own maximum LOD is -1.
void SetGlobalMaximumShaderLOD(int lod)
{
    s_MaximumShaderLOD = lod;
}

const core::string& GetActiveRenderPipelineName()
{
    return ActiveRenderPipelineName();
}

void SetActiveRenderPipelineName(const core::string& name)
{
    ActiveRenderPipelineName() = name;
}

// --- passes ------------------------------------------------------------------------------

Pass::Pass(int kind) : m_Kind(kind) {}

// Only a normal pass returns the result of its state's Apply. Other kinds return -1 and set every
// program slot to null, so the caller cannot pick up sub-programs left from an earlier pass.
int Pass::ApplyPass(std::uint32_t stateKey, const ShaderPropertySheet* material, ShaderPassState& context,
                    ShaderOwner* shader, int passIndex, SubProgram** outSubPrograms, GrabTextureMap* grabTextures)
{
    (void)passIndex;
    GetGfxDevice().CountSetPassCall();
    if (m_Kind == kPassKindNormal)
        return m_State.Apply(stateKey, material, context, shader, *this, outSubPrograms);
    if (m_Kind == kPassKindGrab)
    {
        if (grabTextures != nullptr)
            GrabPass::ApplyInRenderLoop(m_GrabTextureName, context, *grabTextures);
        else
            GrabPass::ApplyImmediately(m_GrabTextureName, context);
    }
    // A pass used by name that was never resolved applies nothing.
    if (outSubPrograms != nullptr)
        std::fill(outSubPrograms, outSubPrograms + kProgramSlotCount, nullptr);
    return -1;
}

void Pass::ParseLightModeAndFlags()
{
    const std::int32_t lightModeKey = GetPredefinedShaderTagID(kTagLightMode);
    int lightMode = kLightModeAlways;
    if (m_Tags.Contains(lightModeKey))
    {
        const std::int32_t value = m_Tags.Find(lightModeKey);
        // The tag exists, so the default of Always no longer holds: a value that matches no known
        // mode leaves the pass never executed.
        lightMode = kLightModeNeverExecuted;
        for (int mode = 0; mode < kLightModeCount; ++mode)
            if (value == GetLightModeTagID(mode))
            {
                lightMode = mode;
                break;
            }
    }
    m_State.m_LightMode = lightMode;
    m_PassFlags = 0;
    if (TagTextContains(m_Tags, kTagRequireOptions, "SOFTVEGETATION"))
        m_PassFlags |= kPassFlagSoftVegetation;
    if (TagTextContains(m_Tags, kTagPassFlags, "ONLYDIRECTIONAL"))
        m_PassFlags |= kPassFlagOnlyDirectional;
}

void Pass::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' writes to the pass visible before it is
    // deleted.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Keeps the list sorted and free of duplicates, which the binary search depends on: adding 5 and 7
// to {3, 7} gives {3, 5, 7}. The mutex is needed because GPU programs, whose creation reports
// these ids, may be made on several threads at once.
void Pass::AddUsedProperties(const std::int32_t* ids, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_UsedPropertiesMutex);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto found = std::lower_bound(m_UsedProperties.begin(), m_UsedProperties.end(), ids[i]);
        if (found == m_UsedProperties.end() || *found != ids[i])
            m_UsedProperties.insert(found, ids[i]);
    }
}

// Returns a copy made under the lock, so the caller can walk it while other threads add ids.
std::vector<std::int32_t> Pass::GetUsedProperties() const
{
    std::lock_guard<std::mutex> lock(m_UsedPropertiesMutex);
    return m_UsedProperties;
}

// --- subshaders --------------------------------------------------------------------------

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Takes over the caller's reference without adding one; a caller that keeps using the pass for
// itself must call AddRef first.
void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    m_PassCount = static_cast<std::int32_t>(m_Passes.size());
}

// The index must be valid. Later passes move down by one, so the shadow caster index and the
// derived flags are stale until PostLoad runs.
void SubShader::RemovePassAt(int index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
    m_PassCount = static_cast<std::int32_t>(m_Passes.size());
}

// Returns the first pass whose tag names the shadow caster mode, or -1.
int SubShader::FindShadowCasterPass() const
{
    const std::int32_t key = GetPredefinedShaderTagID(kTagLightMode);
    const std::int32_t shadowCaster = GetLightModeTagID(kLightModeShadowCaster);
    for (int i = 0; i < m_PassCount; ++i)
        if (m_Passes[i]->m_Tags.Contains(key) && m_Passes[i]->m_Tags.Find(key) == shadowCaster)
            return i;
    return -1;
}

void SubShader::PostLoad(ShaderOwner* shader)
{
    // Every derived flag starts over: after a removal of passes a flag of a
    // pass that went would be stale.
    m_PassTypeMask = 0;
    m_HasForwardAddPass = false;
    m_ForwardBaseOnlyDirectional = false;
    m_ForwardAddShadows = false;
    m_HasLightingPasses = false;
    bool hasAlwaysPass = false;
    bool hasPathPass = false;
    for (int i = 0; i < m_PassCount; ++i)
    {
        const Pass& pass = *m_Passes[i];
        const int lightMode = pass.m_State.m_LightMode;
        const int passType = GetLightModePassType(lightMode);
        if (passType >= 0)
        {
            m_PassTypeMask |= 1 << passType;
            hasPathPass = true;
        }
        // Tests the mask gathered so far, before the fallback below can replace it, so a subshader
        // with only Always passes does not count as having lighting passes.
        if ((m_PassTypeMask & kLightingPassTypeMask) != 0)
            m_HasLightingPasses = true;
        if (lightMode == kLightModeAlways)
            hasAlwaysPass = true;
        else if (lightMode == kLightModeForwardBase && (pass.m_PassFlags & kPassFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        else if (lightMode == kLightModeForwardAdd)
        {
            m_HasForwardAddPass = true;
            for (int slot = 0; slot < kProgramSlotCount; ++slot)
                if (const Program* program = pass.m_State.GetProgram(slot);
                    program != nullptr && program->m_HasShadowVariants)
                    m_ForwardAddShadows = true;
            if (pass.m_Tags.Contains(GetPredefinedShaderTagID(kTagShadowSupport)))
                m_ForwardAddShadows = true;
        }
    }
    // Without this fallback the mask would be 0 and no pass type would ever select the subshader.
    // With mask 5 it can serve types 0 and 2.
    if (!hasPathPass && hasAlwaysPass)
        m_PassTypeMask = kAlwaysPassTypeMask;
    m_ShadowCasterPass = FindShadowCasterPass();
    if (TagValueIs(m_Tags, kTagForceNoShadowCasting, kTagTrue))
        m_CastsShadows = false;
    // -1 stands for no queue of its own and stays when the tag is absent or undefined;
    // GetRenderQueue then falls back to the shader's queue.
    m_Queue = -1;
    ParseQueueTag(m_Tags, shader, m_Queue);
}

// Shares the passes rather than cloning them. The two subshaders must be different objects,
// because the old passes are released before the new ones gain a reference. The pass-type mask,
// lighting flags and queue are reset, so PostLoad must run on the copy before it is used.
void SubShader::CopyFrom(SubShader& copy, const SubShader& source)
{
    for (Pass* pass : copy.m_Passes)
        pass->Release();
    copy.m_Passes = source.m_Passes;
    for (Pass* pass : copy.m_Passes)
        pass->AddRef();
    copy.m_PassCount = static_cast<std::int32_t>(copy.m_Passes.size());
    copy.m_Tags = source.m_Tags;
    copy.m_LOD = source.m_LOD;
    copy.m_CastsShadows = source.m_CastsShadows;
    copy.m_ShadowCasterPass = source.m_ShadowCasterPass;
    copy.m_PassTypeMask = 0;
    copy.m_HasForwardAddPass = false;
    copy.m_ForwardBaseOnlyDirectional = false;
    copy.m_ForwardAddShadows = false;
    copy.m_HasLightingPasses = false;
    copy.m_Queue = -1;
}

void SubShader::AddPassesNamed(const SubShader& source, const char* name, SubShader& destination)
{
    for (Pass* pass : source.m_Passes)
        if (pass->m_Name == name)
        {
            // The pass is now held by both subshaders, and AddPass takes over this extra
            // reference.
            pass->AddRef();
            destination.AddPass(pass);
        }
}

// --- run-time shaders --------------------------------------------------------------------

RuntimeShader::~RuntimeShader()
{
    SetDefaultProperties(nullptr);
    RemoveUnsupportedAndDestroy();
    for (SubShader* subShader : m_SubShaders)
        delete subShader;
}

void RuntimeShader::AddSubShader(SubShader* subShader)
{
    if (subShader != nullptr)
        m_SubShaders.push_back(subShader);
}

void RuntimeShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    // Adding the new reference before dropping the old one keeps the sheet alive when the same
    // sheet is set again: its count goes from 1 to 2 and back to 1.
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_DefaultProperties != nullptr)
        ReleaseSharedObject(m_DefaultProperties, m_DefaultProperties->GetMemoryLabel());
    m_DefaultProperties = sheet;
}

void RuntimeShader::PostLoad(ShaderOwner* shader)
{
    m_HasLightingPasses = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->PostLoad(shader);
        m_HasLightingPasses |= subShader->m_HasLightingPasses;
    }

    const int maximumLOD = m_MaximumLOD == -1 ? GetGlobalMaximumShaderLOD() : m_MaximumLOD;
    const std::int32_t pipelineKey = GetPredefinedShaderTagID(kTagRenderPipeline);
    // A subshader without a pipeline tag fits any render pipeline; one with the tag has to name
    // the active pipeline exactly, including case.
    auto usable = [&](const SubShader& subShader) {
        if (subShader.GetPassCount() == 0 || subShader.m_LOD > maximumLOD)
            return false;
        return !subShader.m_Tags.Contains(pipelineKey) ||
               ShaderTag::GetName(subShader.m_Tags.Find(pipelineKey)) == GetActiveRenderPipelineName();
    };

    const int count = GetSubShaderCount();
    m_ActiveSubShader = -1;
    for (int type = 0; type < kPassTypeCount; ++type)
    {
        m_SubShaderForPassType[type] = -1;
        for (int i = 0; i < count; ++i)
        {
            if (!usable(*m_SubShaders[i]))
                continue;
            // The scan for type 0 starts at index 0, so this records the first usable subshader
            // whether or not its mask fits any type.
            if (m_ActiveSubShader < 0)
                m_ActiveSubShader = i;
            if ((m_SubShaders[i]->m_PassTypeMask & (1 << type)) != 0)
            {
                m_SubShaderForPassType[type] = i;
                break;
            }
        }
        // A kind of rendering gets a subshader only when no simpler kind
        // already chose an earlier one.
        if (type < 2 || m_SubShaderForPassType[type] == -1)
            continue;
        // Example: if subshader 0 serves only type 0 and subshader 1 only type 2, type 2 found
        // index 1 but loses it, since type 0 chose index 0. With the two swapped, type 2 keeps
        // index 0.
        for (int simpler = 0; simpler < type; ++simpler)
            if (m_SubShaderForPassType[simpler] != -1 && m_SubShaderForPassType[simpler] < m_SubShaderForPassType[type])
            {
                m_SubShaderForPassType[type] = -1;
                break;
            }
    }
    // With nothing usable the first subshader still supplies the queue and tags. In an empty
    // shader this index is out of range, hence the early return below and the bounds check in
    // GetTag.
    if (m_ActiveSubShader < 0)
        m_ActiveSubShader = 0;

    m_Queue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = 0;
    if (count == 0)
        return;
    const SubShader& active = *m_SubShaders[m_ActiveSubShader];
    ParseQueueTag(active.m_Tags, shader, m_Queue);
    m_IgnoreProjector = TagValueIs(active.m_Tags, kTagIgnoreProjector, kTagTrue);
    if (TagValueIs(active.m_Tags, kTagDisableBatching, kTagTrue))
        m_DisableBatching = 1;
    else if (TagValueIs(active.m_Tags, kTagDisableBatching, kTagLodFading))
        m_DisableBatching = 2;
}

bool RuntimeShader::RecheckSupport(ShaderOwner* shader)
{
    const int before = GetSubShaderCount();
    RemoveUnsupportedSubShaders();
    // Removal shifts the indices of the remaining subshaders, so the active one and the choice per
    // pass type must be computed again.
    if (GetSubShaderCount() != before)
        PostLoad(shader);
    return GetSubShaderCount() != 0;
}

int RuntimeShader::GetRenderQueue(int subShaderIndex) const
{
    if (subShaderIndex < 0 || subShaderIndex >= GetSubShaderCount())
        return m_Queue;
    const int queue = m_SubShaders[subShaderIndex]->m_Queue;
    return queue == -1 ? m_Queue : queue;
}

// Without activeOnly, the first subshader in stored order that has the key answers, even one that
// PostLoad found unusable.
std::int32_t RuntimeShader::GetTag(std::int32_t key, bool activeOnly) const
{
    if (activeOnly)
        return m_ActiveSubShader >= 0 && m_ActiveSubShader < GetSubShaderCount()
                   ? m_SubShaders[m_ActiveSubShader]->m_Tags.Find(key)
                   : 0;
    for (const SubShader* subShader : m_SubShaders)
        if (subShader->m_Tags.Contains(key))
            return subShader->m_Tags.Find(key);
    return 0;
}

// Visits the passes of all subshaders, not just the active one.
void RuntimeShader::PrepareStateObjects(std::uint32_t key, const ShaderPropertySheet* material,
                                        const ShaderPropertySheet* global)
{
    for (SubShader* subShader : m_SubShaders)
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->m_State.PrepareStateObjects(key, material, global);
}
}  // namespace ShaderLab

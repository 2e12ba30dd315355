/*
 * Turns a pass's render-state template into device state objects and sets them for a draw together
 * with the chosen GPU programs. Apply selects the sub-programs, hands them to the device with
 * their parameter values, then fetches the state objects for the caller's key and sets those. The
 * key stands for the property values: on a cache hit the template is not evaluated again, apart
 * from the stencil reference. CollectStateProperties therefore has to run before ComputeStateKey
 * is used on the shader's list, and the key has to be computed from the same sheets that Apply
 * receives.
 */
#include "Runtime/ShadersMaterials/ShaderLab/PassState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <xxhash.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"
#include "Runtime/GfxDevice/Programs/GraphicsHelper.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertyLookup.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace ShaderLab
{
namespace
{
// Up to this many state properties the key is hashed from the stack.
constexpr std::size_t kStackKeyWords = 500;
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

// Device stage of each program slot (slot 0 has none).
constexpr ShaderStage kSlotStages[kProgramSlotCount] = {
    kShaderStageCount,    kShaderStageVertex, kShaderStageFragment,
    kShaderStageGeometry, kShaderStageHull,   kShaderStageDomain,
};

const BuiltinShaderParamValues* GetDeviceBuiltins()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
}

const ShaderPropertySheet& EmptySheet()
{
    static const ShaderPropertySheet s_Empty(kMemShader);
    return s_Empty;
}

// The maximum has to stay within 255, or the cast would drop high bits of a value the clamp let
// through. With a maximum of 10, 12.7 gives 10, 7.9 gives 7 and -3 gives 0.
std::uint8_t ToByte(const StateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                    int maximum)
{
    return static_cast<std::uint8_t>(StateValueToInt(EvaluateStateValue(value, material, global), 0, maximum));
}

// The low 8 bits of the value as an int32 (stencil masks).
std::uint8_t ToMask(const StateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    // The clamp spans the whole int range so that out-of-range masks wrap instead of saturating:
    // -1 gives 255, 256 gives 0 and 300 gives 44.
    return static_cast<std::uint8_t>(StateValueToInt(EvaluateStateValue(value, material, global), kIntMin, kIntMax) &
                                     0xFF);
}

// Stores a non-default operation set into one face's four bytes.
bool StoreStencilFace(const StencilOpTemplate& ops, const ShaderPropertySheet* material,
                      const ShaderPropertySheet* global, std::uint8_t& compare, std::uint8_t& pass, std::uint8_t& fail,
                      std::uint8_t& zFail)
{
    // A default set leaves the four bytes as the caller initialised them and reports false, which
    // keeps this face from enabling the stencil test.
    if (ops.IsDefault())
        return false;
    compare = ToByte(ops.compare, material, global, 8);
    pass = ToByte(ops.pass, material, global, 7);
    fail = ToByte(ops.fail, material, global, 7);
    zFail = ToByte(ops.zFail, material, global, 7);
    return true;
}

// Calls visit on every state value the properties of a template count for,
// in their order (the stencil reference is not one).
template <class Visit>
void VisitStateValues(const PassState& state, int blendTargets, Visit visit)
{
    // Whatever BuildStateDescriptions evaluates has to be visited here too; a property left out
    // would not reach the key, and a change of it would return an entry built from old values. The
    // stencil reference can stay out because ApplyStateObjects evaluates it at each application.
    for (int t = 0; t < blendTargets; ++t)
    {
        const BlendTargetTemplate& target = state.m_BlendTargets[t];
        for (const StateValue* value :
             {&target.srcBlend, &target.dstBlend, &target.srcBlendAlpha, &target.dstBlendAlpha, &target.blendOp,
              &target.blendOpAlpha, &target.colorMask})
            visit(*value);
    }
    for (const StateValue* value :
         {&state.m_AlphaToMask, &state.m_ZWrite, &state.m_ZTest, &state.m_Cull, &state.m_OffsetUnits,
          &state.m_OffsetFactor, &state.m_StencilReadMask, &state.m_StencilWriteMask})
        visit(*value);
    for (const StencilOpTemplate* ops : {&state.m_StencilOp, &state.m_StencilOpFront, &state.m_StencilOpBack})
        for (const StateValue* value : {&ops->compare, &ops->pass, &ops->fail, &ops->zFail})
            visit(*value);
}

bool IsRegularProperty(std::int32_t id)
{
    // The constant marker -1 has all bits set, so it fails this test along with the builtin ids,
    // and CollectStateProperties needs no separate check for constants.
    return (static_cast<std::uint32_t>(id) & kBuiltinTagMask) == 0;
}
}  // namespace

int StateValueToInt(float value, int minimum, int maximum)
{
    // Has to come first: the comparisons below are false for NaN, so it would fall through to the
    // cast, where its conversion to int is undefined. A range without 0 gives the bound nearest to
    // 0.
    if (std::isnan(value))
        return std::clamp(0, minimum, maximum);
    if (value <= static_cast<float>(minimum))
        return minimum;
    // Comparing as float also guards the cast at the int limit: kIntMax becomes 2147483648.0, so
    // that value is caught here, while the next lower float, 2147483520.0, still fits an int.
    if (value >= static_cast<float>(maximum))
        return maximum;
    return static_cast<int>(value);
}

float EvaluateStateValue(const StateValue& value, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global)
{
    if (value.property == -1)
        return value.constant;
    const PropertyLookupResult found = GetFloatPropertyValue(material, global, value.property, GetDeviceBuiltins());
    return *static_cast<const float*>(found.value);
}

bool StencilOpTemplate::IsDefault() const
{
    // A member bound to a property makes the set non-default whatever that property holds now, so
    // a property that currently gives 8 for the compare still enables the stencil test.
    return compare.property == -1 && compare.constant == 8.0f && pass.property == -1 && pass.constant == 0.0f &&
           fail.property == -1 && fail.constant == 0.0f && zFail.property == -1 && zFail.constant == 0.0f;
}

PassState::~PassState()
{
    for (Program*& program : m_Programs)
        if (program != nullptr)
        {
            ReleaseSharedObjectVirtual(program);
            program = nullptr;
        }
}

// --- state objects -----------------------------------------------------------------------

void PassState::BuildBlendDescription(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                      GfxBlendState& blend) const
{
    blend = GfxBlendState();
    blend.separateMRTBlend = m_SeparateMRTBlend ? 1 : 0;
    for (int t = 0; t < UsedBlendTargets(); ++t)
    {
        const BlendTargetTemplate& source = m_BlendTargets[t];
        GfxRenderTargetBlendState& target = blend.renderTarget[t];
        target.writeMask = ToByte(source.colorMask, material, global, 15);
        target.srcBlend = ToByte(source.srcBlend, material, global, 10);
        target.dstBlend = ToByte(source.dstBlend, material, global, 10);
        target.srcBlendAlpha = ToByte(source.srcBlendAlpha, material, global, 10);
        target.dstBlendAlpha = ToByte(source.dstBlendAlpha, material, global, 10);
        target.blendOp = ToByte(source.blendOp, material, global, 35);
        target.blendOpAlpha = ToByte(source.blendOpAlpha, material, global, 35);
    }
    // A non-zero test, not a truncation: 0.5 turns this on, whereas ToByte would have made it 0.
    // Depth write follows the same rule.
    blend.alphaToMask = EvaluateStateValue(m_AlphaToMask, material, global) != 0.0f ? 1 : 0;
}

void PassState::BuildStateDescriptions(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                       GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster,
                                       GfxStencilState& stencil) const
{
    BuildBlendDescription(material, global, blend);

    depth = GfxDepthState();
    depth.depthWrite = EvaluateStateValue(m_ZWrite, material, global) != 0.0f ? 1 : 0;
    depth.depthFunc = ToByte(m_ZTest, material, global, 8);

    raster = GfxRasterState();
    // The stencil part below chooses its operation sets by this clamped number, so the cull mode
    // has to be known before it.
    raster.cullMode = StateValueToInt(EvaluateStateValue(m_Cull, material, global), 0, 2);
    raster.depthBias = StateValueToInt(EvaluateStateValue(m_OffsetUnits, material, global), kIntMin, kIntMax);
    raster.slopeScaledDepthBias = EvaluateStateValue(m_OffsetFactor, material, global);

    stencil = GfxStencilState();
    stencil.readMask = ToMask(m_StencilReadMask, material, global);
    stencil.writeMask = ToMask(m_StencilWriteMask, material, global);
    // The general set serves the faces the cull mode leaves to it; with a
    // default general set each face has its own.
    const StencilOpTemplate* front = &m_StencilOpFront;
    const StencilOpTemplate* back = &m_StencilOpBack;
    if (!m_StencilOp.IsDefault())
    {
        // With a non-default general set, cull mode 0 gives it to both faces, 2 gives it to the
        // front while the back keeps m_StencilOpBack, and 1 gives it to the back while the front
        // keeps m_StencilOpFront.
        front = raster.cullMode == 2 || raster.cullMode == 0 ? &m_StencilOp : &m_StencilOpFront;
        back = raster.cullMode == 1 || raster.cullMode == 0 ? &m_StencilOp : &m_StencilOpBack;
    }
    if (StoreStencilFace(*front, material, global, stencil.stencilFuncFront, stencil.stencilPassOpFront,
                         stencil.stencilFailOpFront, stencil.stencilZFailOpFront))
        stencil.stencilEnable = 1;
    if (StoreStencilFace(*back, material, global, stencil.stencilFuncBack, stencil.stencilPassOpBack,
                         stencil.stencilFailOpBack, stencil.stencilZFailOpBack))
        stencil.stencilEnable = 1;
}

void PassState::BuildStateObjects(GfxDevice& device, const ShaderPropertySheet* material,
                                  const ShaderPropertySheet* global, StateCacheEntry& entry) const
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    BuildStateDescriptions(material, global, blend, depth, raster, stencil);
    entry.blend = device.CreateBlendState(blend);
    entry.depth = device.CreateDepthState(depth);
    entry.raster = device.CreateRasterState(raster);
    entry.stencil = device.CreateStencilState(stencil);
}

bool PassState::PrepareStateObjects(std::uint32_t key, const ShaderPropertySheet* material,
                                    const ShaderPropertySheet* global)
{
    // Appending may move the entries, and FindStateObjects hands out references into the array, so
    // growth must not overlap with a reader on another thread.
    AssertMsg(CurrentThreadHasRole(ThreadRole::Main) || CurrentThreadHasRole(ThreadRole::Loading),
              "A pass's state cache is written on the main thread (or by the loading thread that builds the pass)");
    for (const StateCacheEntry& entry : m_StateCache)
        if (entry.key == key)
            return false;
    if (m_StateCache.size() >= static_cast<std::size_t>(kMaxStateCacheEntries))
    {
        if (!m_CacheFullReported.exchange(true))
            WarningStringFormat("A shader pass reached %d sets of render states (one per distinct value set of the "
                                "properties its states read); further sets are built at every draw.",
                                kMaxStateCacheEntries);
        return false;
    }
    // Without a device nothing is built or stored, and the result is false just as for a key
    // already present, so false does not prove that an entry exists.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return false;
    StateCacheEntry entry;
    BuildStateObjects(*device, material, global, entry);
    entry.key = key;
    m_StateCache.push_back(entry);
    return true;
}

const StateCacheEntry& PassState::FindStateObjects(std::uint32_t key, const ShaderPropertySheet* material,
                                                   const ShaderPassState& context, StateCacheEntry& scratch)
{
    if (!m_StateUsesUndeclared)
    {
        for (const StateCacheEntry& entry : m_StateCache)
            if (entry.key == key)
                return entry;
        // A key nobody prepared: prepared now where the cache may grow (no
        // render job can be reading it).
        if (!context.parallelRendering && CurrentThreadHasRole(ThreadRole::Main) &&
            PrepareStateObjects(key, material, &context.properties))
            return m_StateCache.back();
    }
    // Reached for undeclared properties, or on a miss that could not be prepared. The result
    // refers to the caller's scratch entry, which therefore has to outlive its use.
    BuildStateObjects(GetGfxDevice(), material, &context.properties, scratch);
    scratch.key = key;
    return scratch;
}

void PassState::ApplyStateObjects(GfxDevice& device, const ShaderPassState& context,
                                  const ShaderPropertySheet* material, const StateCacheEntry& entry) const
{
    device.SetBlendState(entry.blend);
    device.SetDepthState(entry.depth);
    device.SetRasterState(entry.raster);
    // The reference is not part of the key, so it is read from the sheets at each application, and
    // two draws that differ in it alone can share one stencil object.
    const int reference =
        StateValueToInt(EvaluateStateValue(m_StencilRef, material, &context.properties), kIntMin, kIntMax);
    if (context.setStencilState)
        device.SetStencilState(entry.stencil, reference);
    else
        device.SetStencilRef(reference);
}

void PassState::CollectStateProperties(const ShaderPropertySheet* shaderDefaults,
                                       dynamic_array<std::int32_t>& shaderStateProperties)
{
    m_StateProperties.clear();
    m_StateUsesUndeclared = false;
    VisitStateValues(*this, UsedBlendTargets(), [&](const StateValue& value) {
        if (!IsRegularProperty(value.property))
            return;
        if (std::find(m_StateProperties.begin(), m_StateProperties.end(), value.property) == m_StateProperties.end())
            m_StateProperties.push_back(value.property);
        // Null defaults count as declaring nothing, so one regular property is then enough to set
        // the flag. The id is still collected in that case.
        if (shaderDefaults == nullptr || shaderDefaults->FindPropertyIndex(value.property, kShaderPropertyFloat) < 0)
            m_StateUsesUndeclared = true;
    });
    // Ids already in the shader's list keep their positions, which matters because the key hashes
    // values in list order. A pass reading 40, 41, 40 collects 40, 41; added to a shader list of
    // 41, 7 this gives 41, 7, 40.
    for (std::int32_t id : m_StateProperties)
        if (std::find(shaderStateProperties.begin(), shaderStateProperties.end(), id) == shaderStateProperties.end())
            shaderStateProperties.push_back(id);
}

std::uint32_t ComputeStateKey(const std::int32_t* ids, std::size_t count, const ShaderPropertySheet* material,
                              const ShaderPropertySheet* global)
{
    // Agrees with the entry of key 0 that the builder prepares: a shader whose states read no
    // regular property finds that entry without hashing anything.
    if (count == 0)
        return 0;
    std::uint32_t stackWords[kStackKeyWords];
    dynamic_array<std::uint32_t> heapWords(kMemTempAlloc);
    std::uint32_t* words = stackWords;
    if (count > kStackKeyWords)
    {
        heapWords.resize_uninitialized(count);
        words = heapWords.data();
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const PropertyLookupResult found = GetFloatPropertyValue(material, global, ids[i], nullptr);
        // Copying the bits leaves the float unconverted; 0.0 and -0.0 therefore give different
        // keys, which costs an extra entry although the resulting states are equal.
        std::memcpy(&words[i], found.value, sizeof(std::uint32_t));
    }
    return XXH32(words, count * sizeof(std::uint32_t), kShaderLabHashSeed);
}

// --- application -------------------------------------------------------------------------

int PassState::Apply(std::uint32_t stateKey, const ShaderPropertySheet* material, ShaderPassState& context,
                     ShaderOwner* shader, Pass& pass, SubProgram** outSubPrograms)
{
    (void)pass;
    SubProgram* chosen[kProgramSlotCount];
    SelectSubPrograms(shader, chosen, context);
    if (outSubPrograms != nullptr)
        std::copy(chosen, chosen + kProgramSlotCount, outSubPrograms);

    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet& local = material != nullptr ? *material : EmptySheet();
    const ShaderPropertySheet* global = &context.properties;
    GfxProgramBinding stages[kShaderStageCount];
    // Starts past slot 0, whose table entry kShaderStageCount would index one past the end of
    // stages. Slots without a GPU program leave their stage's binding as constructed.
    for (int slot = kProgramSlotVertex; slot < kProgramSlotCount; ++slot)
    {
        const SubProgram* subProgram = chosen[slot];
        GpuProgram* program = subProgram != nullptr ? subProgram->GetGpuProgram() : nullptr;
        if (program == nullptr)
            continue;
        const ShaderStage stage = kSlotStages[slot];
        stages[stage] = {program, &subProgram->GetParameters(), stage};
    }
    if (device.IsThreadable())
    {
        dynamic_array<std::uint8_t> values(kMemTempAlloc);
        GraphicsHelper::PreparedShaders prepared;
        GraphicsHelper::PrepareSetShaders(values, prepared, stages, &local, global, &device.GetBuiltinParamValues());
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(prepared.programs, prepared.layouts,
                                                                       prepared.blocks);
    }
    else
        device.SetShadersMainThread(stages, local, global);
    device.ClearMatrixChangeBits();

    StateCacheEntry scratch;
    ApplyStateObjects(device, context, material, FindStateObjects(stateKey, material, context, scratch));
    return chosen[kProgramSlotVertex] != nullptr ? chosen[kProgramSlotVertex]->m_ChannelMask : -1;
}

std::uint32_t Pass::ComputeProgramValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                             const ShaderPassState& context) const
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    const Pass* self = this;
    // The pass's address goes in first, so two passes with identical keywords and values still
    // feed the hash different bytes. That ties the result to this process and to the lifetime of
    // the pass.
    buffer.assign(reinterpret_cast<const std::uint8_t*>(&self), reinterpret_cast<const std::uint8_t*>(&self + 1));
    const std::uint8_t* keywordBytes = reinterpret_cast<const std::uint8_t*>(&keywords);
    for (std::size_t i = 0; i < sizeof(keywords); ++i)
        buffer.push_back(keywordBytes[i]);
    for (int slot = 0; slot < kProgramSlotCount; ++slot)
    {
        Program* program = m_State.GetProgram(slot);
        if (program == nullptr)
            continue;
        int status = kSubProgramOK;
        // May create the GPU program and fill the variant cache although this method is const, as
        // it works on the Program. The status is ignored; an unsupported answer still contributes
        // if its parameters are ready.
        const SubProgram* subProgram = program->GetSubProgram(keywords, nullptr, status);
        // A sub-program without ready parameters adds nothing, so the hash for the same inputs can
        // change once they become ready.
        if (subProgram == nullptr || !subProgram->GetParameters().IsReady())
            continue;
        WriteParameterBuffer(subProgram->GetParameters(), material, &context.properties, GetDeviceBuiltins(), buffer);
    }
    return XXH32(buffer.data(), buffer.size(), kShaderLabHashSeed);
}
}  // namespace ShaderLab

#pragma once
// ShaderLab::PassState: the render-state template of a pass, its six program
// slots and the cache of device state objects built from the template.
//
// Contract:
// - A state value is a constant or the current float of a property (the
//   material's sheet first, then the pass state's global sheet, else 0). The
//   builder fills the template, the program slots (AddProgram), m_LightMode
//   and m_GpuProgramID once, then prepares the cache entry of key 0 from the
//   global sheet, so the cache is never empty.
// - Values become integers through StateValueToInt: NaN gives 0, the value is
//   clamped in float to the field's range, then truncated toward zero.
// - The cache holds one entry per state key (ComputeStateKey over the
//   shader's m_StateProperties), at most kMaxStateCacheEntries per pass. It is
//   appended to on the main thread (PrepareStateObjects asserts it; the
//   builder of a pass not yet in use may run on the loading thread) and read by
//   pass application. A key missing at application is prepared at once on the
//   main thread while rendering is not jobified (no render job can be reading
//   the cache); otherwise, or once the cache is full, the states are built
//   for that draw alone. Entries live as long as the pass; the device owns the
//   state objects and shares equal ones.
// - The failed-variant list (m_FailedVariants) only grows, under its
//   ReadWriteSpinLock (Programs.h tells the rest of variant selection).
//
// Index: state values and cache entries; PassState; the state key.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"

class GfxDevice;
class ShaderPropertySheet;
struct ShaderPassState;

namespace ShaderLab
{
class Pass;
class Program;
class ShaderOwner;
class SubProgram;

// Program slots by shader stage; slot 0 is never filled.
enum ProgramSlot : int
{
    kProgramSlotVertex = 1,
    kProgramSlotFragment = 2,
    kProgramSlotGeometry = 3,
    kProgramSlotHull = 4,
    kProgramSlotDomain = 5,
    kProgramSlotCount = 6
};

inline constexpr int kMaxStateCacheEntries = 256;
// The seed of the hashes of keyword sets, state keys and program values.
inline constexpr std::uint32_t kShaderLabHashSeed = 0x8F37154Bu;

// A render-state value: the constant when property is -1, else the property's
// float.
struct StateValue
{
    float constant = 0.0f;
    std::int32_t property = -1;
};

// One render target's blend values, in template order.
struct BlendTargetTemplate
{
    StateValue srcBlend;
    StateValue dstBlend;
    StateValue srcBlendAlpha;
    StateValue dstBlendAlpha;
    StateValue blendOp;
    StateValue blendOpAlpha;
    StateValue colorMask;
};

// One stencil operation set: compare, pass, fail, depth-fail. The default set
// is (8, 0, 0, 0) without properties.
struct StencilOpTemplate
{
    StateValue compare{8.0f, -1};
    StateValue pass;
    StateValue fail;
    StateValue zFail;

    bool IsDefault() const;
};

struct StateCacheEntry
{
    std::uint32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// NaN gives 0; otherwise the value clamped to [minimum, maximum] and
// truncated toward zero.
int StateValueToInt(float value, int minimum, int maximum);
// The value of a state value: its constant, or the property's float.
float EvaluateStateValue(const StateValue& value, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global);

class PassState
{
public:
    PassState() = default;
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Chooses the sub-programs for the context's keywords, hands them to the
    // device with their values and sets the render states of the key. Returns
    // the vertex sub-program's channel mask, or -1 when no vertex sub-program
    // was chosen (the caller skips the draw).
    int Apply(std::uint32_t stateKey, const ShaderPropertySheet* material, ShaderPassState& context,
              ShaderOwner* shader, Pass& pass, SubProgram** outSubPrograms);
    // Evaluates the template and creates the four state objects.
    void BuildStateObjects(GfxDevice& device, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           StateCacheEntry& entry) const;
    // True when it built a new entry for the key; false when the key was
    // present or the cache is full.
    bool PrepareStateObjects(std::uint32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // Fills m_StateProperties and m_StateUsesUndeclared from the template and
    // appends new ids to the shader's list.
    void CollectStateProperties(const ShaderPropertySheet* shaderDefaults,
                                dynamic_array<std::int32_t>& shaderStateProperties);
    // Whether the device can blend as the key-0 states ask.
    bool IsSupportedByCaps() const;

    // Stores the program in the slot with a reference of its own; a program
    // offered no variant, or keeping none, marks the state unsupported.
    void AddProgram(int slot, Program* program);
    // The six sub-programs for the context's keywords (slot 0 always null);
    // stands in with the error shader's first pass when the pass cannot be
    // served.
    void SelectSubPrograms(ShaderOwner* shader, SubProgram** out, const ShaderPassState& context);

    Program* GetProgram(int slot) const { return m_Programs[slot]; }
    const dynamic_array<StateCacheEntry>& GetStateCache() const { return m_StateCache; }
    // A copy of the failed-variant list, taken under its lock.
    dynamic_array<ShaderKeywordSet> GetFailedVariants() const;

    // --- the template (filled by the builder) ------------------------------------------
    StateValue m_StencilRef;
    BlendTargetTemplate m_BlendTargets[kMaxColorRenderTargets];
    StateValue m_AlphaToMask;
    bool m_SeparateMRTBlend = false;
    StateValue m_ZWrite;
    StateValue m_ZTest;
    StateValue m_Cull;
    StateValue m_OffsetUnits;
    StateValue m_OffsetFactor;
    StateValue m_StencilReadMask{255.0f, -1};
    StateValue m_StencilWriteMask{255.0f, -1};
    StencilOpTemplate m_StencilOp;
    StencilOpTemplate m_StencilOpFront;
    StencilOpTemplate m_StencilOpBack;
    std::int32_t m_LightMode = 0;
    std::int32_t m_GpuProgramID = -1;

    // --- derived -----------------------------------------------------------------------
    // A program of the pass had no usable variant.
    bool m_Unsupported = false;
    // The regular property ids the template reads, each once.
    dynamic_array<std::int32_t> m_StateProperties;
    // The template reads a property the shader does not declare as a float:
    // states are built at every application.
    bool m_StateUsesUndeclared = false;

    // The four state descriptions of the template for the sheets' values.
    void BuildBlendDescription(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                               GfxBlendState& blend) const;
    void BuildStateDescriptions(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster,
                                GfxStencilState& stencil) const;

private:
    void ApplyStateObjects(GfxDevice& device, const ShaderPassState& context, const ShaderPropertySheet* material,
                           const StateCacheEntry& entry) const;
    // The entry of the key, prepared now where that is allowed; otherwise
    // built into `scratch`.
    const StateCacheEntry& FindStateObjects(std::uint32_t key, const ShaderPropertySheet* material,
                                            const ShaderPassState& context, StateCacheEntry& scratch);
    void MergeFailedVariantsOf(Program& program);
    bool AnyProgramHoldsFailedVariant();
    void UseErrorShader(SubProgram** out) const;
    int UsedBlendTargets() const { return m_SeparateMRTBlend ? kMaxColorRenderTargets : 1; }

    dynamic_array<StateCacheEntry> m_StateCache;
    Program* m_Programs[kProgramSlotCount] = {};
    dynamic_array<ShaderKeywordSet> m_FailedVariants;
    mutable ReadWriteSpinLock m_FailedVariantsLock;
    // The cache-full warning is given once per pass.
    std::atomic<bool> m_CacheFullReported{false};
};

// XXH32 (seed 0x8F37154B) of the bit patterns of the properties' floats in
// list order (0.0 for a missing one); 0 for an empty list.
std::uint32_t ComputeStateKey(const std::int32_t* ids, std::size_t count, const ShaderPropertySheet* material,
                              const ShaderPropertySheet* global);
inline std::uint32_t ComputeStateKey(const dynamic_array<std::int32_t>& ids, const ShaderPropertySheet* material,
                                     const ShaderPropertySheet* global)
{
    return ComputeStateKey(ids.data(), ids.size(), material, global);
}
}  // namespace ShaderLab

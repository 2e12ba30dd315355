#pragma once
// ObjectBatcher: how every render loop draws objects. It applies a shader
// pass, groups consecutive visible renderers that can be drawn together into
// one batch call of their renderer kind, and pushes per-object state (light
// probes, reflection probes, probe volumes, lightmap scale and offset, LOD
// cross-fade, mirrored transforms) to the device only when it changes.
//
// Contract:
// - One batcher per draw part, on that part's stack, with its state trackers
//   beside it; it writes the built-in value block of the device it was given
//   and nothing shared, so parts never share one.
// - Call order: ApplyShaderPass, then Add for each entry drawn with that
//   pass (a tracker may Flush in between), ApplyShaderPass for the next pass,
//   and End (or Flush) before the pass context or the device changes hands.
//   While the last applied pass could not be used (result -1) every Add is
//   dropped.
// - A tracker flushes the batcher before it changes what the device holds,
//   so a pending batch is always drawn with the values it was gathered under.
//
// Sections: the batcher; the per-object state trackers.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/RenderLoops/Batching/DynamicPropertySheet.h"

class GfxDevice;
class GrabTextureMap;
struct ReflectionProbeBlend;
class Shader;
class SharedMaterialData;
struct BuiltinShaderParamValues;
struct ShaderPassState;
namespace ShaderLab
{
class Pass;
class SubProgram;
}  // namespace ShaderLab

// --- The batcher ----------------------------------------------------------------------------------

// Bits of the batcher's pass flags.
enum ObjectBatcherPassFlags : std::uint8_t
{
    kBatcherPassBatchable = 1 << 0,
    kBatcherBatchingSuppressed = 1 << 1,
    kBatcherBatchingModeShift = 2,  // bits 2-3: the shader's batching mode
};

// The shader's batching modes.
enum ShaderBatchingMode : int
{
    kShaderBatchingAllowed = 0,
    kShaderBatchingDisabled = 1,
    kShaderBatchingDisabledWhileLODFading = 2,
};

// Bits of the batcher's instancing flags and of a caller's instancing request.
enum ObjectBatcherInstancingFlags : std::uint8_t
{
    kBatcherInstanced = 1 << 0,
    kInstancingRequestInstancing = 1 << 1,  // the caller asks for instancing
    kInstancingRequestProcedural = 1 << 2,  // the caller asks for procedural instancing
    kBatcherInstancingRequestShift = 2,     // bits 2-3: the caller's request (bits 1-2 of its flags)
    kBatcherPropertyBlockFits = 1 << 4,
};

// Bit 0 of a renderer's batching flags: it can join a batch.
inline constexpr std::uint32_t kRendererCanJoinBatch = kRenderNodeBatchable;

// The reasons a renderer cannot join the current batch (0: it can).
enum BatchBreakReason : int
{
    kBatchJoins = 0,
    kBatchBreakInstancingMode = 1,
    kBatchBreakDifferentBatchValue = 13,
    kBatchBreakPropertyBlockMismatch = 14,
};

class ObjectBatcher
{
public:
    // `renderers` is the loop's visible-renderer array; instancing is allowed
    // when the loop asks for it and the device can draw instanced.
    ObjectBatcher(GfxDevice& device, const VisibleRenderer* renderers, bool allowBatching, bool allowInstancing);
    // Draws what is still pending.
    ~ObjectBatcher();
    ObjectBatcher(const ObjectBatcher&) = delete;
    ObjectBatcher& operator=(const ObjectBatcher&) = delete;

    // Draws what is pending, then applies the pass of `shader` (null: the
    // material's) with the material's keywords and properties; answers the
    // pass result (-1: the pass cannot be used and every Add is dropped until
    // the next pass).
    int ApplyShaderPass(ShaderPassState& passContext, const SharedMaterialData& material, Shader* shader,
                        ShaderLab::Pass& pass, int passIndex, std::uint32_t instancingFlags, bool suppressBatching);
    // Adds (renderer index, sub-mesh) under the current pass.
    void Add(std::uint32_t rendererIndex, std::uint32_t subMesh);
    // Draws the pending batch, if any, and empties it.
    void Flush();
    // Draws what is pending, applies the pass without instancing and draws
    // one renderer at once (shadow casters, replacement and per-light
    // passes); answers the pass result.
    int DrawImmediate(ShaderPassState& passContext, const SharedMaterialData& material, Shader* shader,
                      ShaderLab::Pass& pass, int passIndex, std::uint32_t rendererIndex, std::uint32_t subMesh);
    // Draws what is pending.
    void End() { Flush(); }
    // The w component of "ombra_WorldTransformParams": -1 for a mirrored
    // transform (odd negative scale), +1 otherwise.
    static void SetMirrored(GfxDevice& device, bool mirrored);

    GfxDevice& GetDevice() const { return *m_Device; }
    BuiltinShaderParamValues& GetBuiltinValues() const { return *m_BuiltinValues; }
    DynamicPropertySheet& GetSheet() { return m_Sheet; }
    void MarkSheetDirty() { m_SheetDirty = true; }
    const VisibleRenderer* GetRenderers() const { return m_Renderers; }
    int GetPassResult() const { return m_PassResult; }
    std::uint32_t GetPendingCount() const { return std::uint32_t(m_Batch.size()); }

    // What CanJoinCurrentBatch reads and records.
    std::uint8_t passFlags = 0;
    std::uint8_t instancingFlags = 0;
    std::uint32_t batchValue = 0;
    std::uint32_t propertyBlockID = 0;
    bool instancingActive = false;
    // The applied pass's six programs while it is instanced (all null
    // otherwise) and the per-instance layout built from them, rebuilt only
    // when a program changes; its fallback sheet is the material's.
    ShaderLab::SubProgram* instancingPrograms[6] = {};
    InstancingLayout instancingLayout;
    ShaderLab::Pass* appliedPass = nullptr;
    // The render loop's grab textures, handed to every pass applied (null:
    // a grab pass grabs at once, outside any loop).
    GrabTextureMap* grabTextures = nullptr;

private:
    struct Signature
    {
        RenderNodeDrawCallback draw = nullptr;
        RenderNodeDrawBatchCallback drawBatch = nullptr;
        std::uint32_t batchingFlags = 0;
        std::uint32_t batchGroup = 0;
        bool operator==(const Signature&) const = default;
    };

    // Hands a sheet that holds values (or is dirty) to the device and empties it.
    void SubmitSheet();
    // Not instanced: no programs, an empty layout.
    void ResetInstancing();
    int ApplyPass(ShaderPassState& passContext, const SharedMaterialData& material, Shader* shader,
                  ShaderLab::Pass& pass, int passIndex);
    void DrawBatch(const RenderNodeBatchItem* items, std::uint32_t count);
    bool JoinsBatch(const VisibleRenderer& renderer) const;

public:
    // Whether a renderer's property block fits the instancing layout of the
    // applied pass (IsSheetInstancingCompatible; no block always fits).
    bool PropertyBlockFits(const ShaderPropertySheet* block) const;

private:
    GfxDevice* m_Device;
    BuiltinShaderParamValues* m_BuiltinValues;
    DynamicPropertySheet m_Sheet;
    bool m_SheetDirty = false;
    dynamic_array<RenderNodeBatchItem> m_Batch;
    bool m_AllowBatching;
    bool m_AllowInstancing;
    const VisibleRenderer* m_Renderers;
    Signature m_Signature;
    int m_PassResult = -1;
};

// --- Per-object state trackers --------------------------------------------------------------------
// Each keeps the last value it applied and, on a change, flushes the batcher
// before writing the device's values.

// The seven spherical-harmonics vectors "ombra_SHAr" ... "ombra_SHC".
class LightProbeState
{
public:
    explicit LightProbeState(ObjectBatcher& batcher);
    // A 27-float value (nine coefficients per colour channel).
    void Apply(const float* coefficients);

private:
    ObjectBatcher& m_Batcher;
    float m_Value[27] = {};
};

// One reflection-probe record of a renderer: two probes and their blend.
struct ReflectionProbeRecord
{
    AABB box0;
    std::int32_t texture0 = 0;
    Vector4f hdr0{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f position0{0.0f, 0.0f, 0.0f, 0.0f};
    AABB box1;
    std::int32_t texture1 = 0;
    Vector4f hdr1{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f position1{0.0f, 0.0f, 0.0f, 0.0f};
    float blend = 0.0f;
};

// The record of a renderer's blend of reflection probes.
ReflectionProbeRecord MakeReflectionProbeRecord(const ReflectionProbeBlend& blend);

class ReflectionProbeState
{
public:
    // Starts from the all-zero record, written to the device.
    explicit ReflectionProbeState(ObjectBatcher& batcher);
    void Apply(const ReflectionProbeRecord& record);

private:
    // Into the device's block, and through the sheet when `throughSheet`.
    void Write(const ReflectionProbeRecord& record, bool throughSheet);

    ObjectBatcher& m_Batcher;
    ReflectionProbeRecord m_Last;
};

// A light-probe proxy volume as the probe-volume values describe it.
struct ProbeVolumeRecord
{
    std::int32_t volumeTexture = 0;
    float parameter = 1.0f;
    AABB bounds;
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    bool flag = true;
    bool used = false;
};

class ProbeVolumeState
{
public:
    explicit ProbeVolumeState(ObjectBatcher& batcher);
    // Applies record `index` of `records` when the index differs from the
    // last one; an index outside [0, count) selects the default record.
    void Apply(int index, const ProbeVolumeRecord* records, int count);
    // The record of index -1: the default volume texture, parameter 1,
    // unbounded extent, identity matrix, flag set, not used.
    static ProbeVolumeRecord GetDefaultRecord();

private:
    void Write(const ProbeVolumeRecord& record);

    ObjectBatcher& m_Batcher;
    int m_LastIndex = -2;  // nothing applied yet
};

class LightmapScaleOffsetState
{
public:
    explicit LightmapScaleOffsetState(ObjectBatcher& batcher) : m_Batcher(batcher) {}
    // "ombra_LightmapST" and "ombra_DynamicLightmapST" of the renderer; a
    // renderer without lightmaps, or in a static batch, gets (1, 1, 0, 0).
    void Apply(const VisibleRenderer& renderer);

private:
    ObjectBatcher& m_Batcher;
    bool m_DefaultsWritten = false;
};

// "ombra_LightmapMatrix" for the vertex-lit lightmap passes.
void SetLightmapMatrix(BuiltinShaderParamValues& values, const VisibleRenderer& renderer);

class LODFadeState
{
public:
    // Zeroes "ombra_LODFade".
    explicit LODFadeState(ObjectBatcher& batcher);
    // `perInstance`: the applied pass carries the fade per instance.
    void Apply(float fade, bool perInstance = false);

private:
    ObjectBatcher& m_Batcher;
    float m_Last = 0.0f;
};

// The LOD-fade mode of a renderer's fade value: -1, 0 or +1 by its sign.
inline int LODFadeMode(float fade)
{
    return fade < 0.0f ? -1 : (fade > 0.0f ? 1 : 0);
}

// Mode -1 turns on "LOD_FADE_PERCENTAGE", 1 "LOD_FADE_CROSSFADE", any other
// value turns both off.
void SetLODFadeKeywords(ShaderPassState& passContext, int mode);

// Whether the renderer draws with lightmaps (either index below 0xFFFE).
bool IsLightmappedRenderer(const VisibleRenderer& renderer);

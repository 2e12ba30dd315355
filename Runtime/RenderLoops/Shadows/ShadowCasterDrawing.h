#pragma once
// Shadow caster drawing: the draws of one cascade, cube face or spot view
// of a shadow map. Each caster group (one render node) contributes one sort
// entry per sub-mesh it casts with; the entries are sorted by a 64-bit key
// (two-sided first bit, then shader, static batch, then batch range or
// depth) and drawn through one ObjectBatcher with the shaders' shadow caster
// passes.
//
// Contract:
// - DrawShadowCasterGroups runs inside a draw part (GfxDevice::
//   ExecuteScratchArray) on the device the caller passes; it reads the
//   groups, sub-meshes and nodes only, and leaves the device's view and
//   projection as it found them with the forced cull mode reset to none.
// - Parts that draw casters run one after another: each writes the device's
//   one block of built-in values ("ombra_LightShadowBias" among them).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/RenderNode.h"

class GfxDevice;
struct ShaderPassState;
struct ShadowCasterGroup;
struct ShadowCasterSubMesh;

// One draw of a caster: its key, its group and its sub-mesh entry.
struct ShadowCasterSortEntry
{
    std::uint64_t key = 0;
    std::uint32_t groupIndex = 0;
    std::uint32_t subMeshIndex = 0;
};

// Key bits, most significant first.
inline constexpr int kShadowKeyTwoSidedShift = 63;
inline constexpr int kShadowKeyShaderShift = 40;       // 23 bits
inline constexpr int kShadowKeyStaticBatchShift = 24;  // 16 bits
inline constexpr int kShadowKeySubMeshShift = 16;      // 8 bits, nodes outside a static batch
inline constexpr std::uint32_t kShadowKeyDepthMax = 0x3FFF;

// Whether the node's casters draw with culling off.
bool IsTwoSidedCaster(const VisibleRenderer& node);

// The key without its shader: the two-sided bit, the static-batch index and
// either the node's first batch sub-mesh (statically batched) or the
// sub-mesh's low byte and the node's depth: the centre of its bounds through
// `worldToClip`, z / w clamped to 0..1, times 0x3FFF.
std::uint64_t ShadowCasterNodeKey(const VisibleRenderer& node, int subMesh, const Matrix4x4f& worldToClip);

// Appends one entry per sub-mesh entry of the group.
void AddShadowCasterSortKeys(const ShadowCasterGroup& group, std::uint32_t groupIndex,
                             const ShadowCasterSubMesh* subMeshes, const VisibleRenderer* nodes,
                             const Matrix4x4f& worldToClip, dynamic_array<ShadowCasterSortEntry>& entries);

// Draws the casters of split `split`: the groups whose visibility value
// (point lights: one per group) or cascade mask (the others, when
// `visibility` is null) has bit `split`.
void DrawShadowCasterGroups(GfxDevice& device, int split, const Matrix4x4f& worldToClip, ShaderPassState& passContext,
                            const ShadowCasterGroup* groups, std::uint32_t groupCount,
                            const ShadowCasterSubMesh* subMeshes, std::uint32_t subMeshCount,
                            const VisibleRenderer* nodes, bool allowDynamicBatching, const std::uint32_t* visibility);

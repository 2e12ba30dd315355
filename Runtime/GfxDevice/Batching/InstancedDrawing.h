#pragma once
// GPU instancing: which properties a shader wants per instance, the
// per-instance property sheets built for a list of matrices, and how the
// instances are split into draw calls.
//
// Contract:
// - A layout is built from the parameter layouts of a pass's six stages; a
//   shader without per-instance arrays gives m_MaxInstances 0 (not
//   instanced).
// - Per-instance sheets are counted sheets (label TempJobAlloc) handed to the
//   device with SetShaderPropertiesShared and released by their creator right
//   after: the threaded client keeps its own reference until the render
//   thread used them.
// - Missing values never fail: the fallback sheet, then zero, fills them.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GpuProgramParameters;
class MemoryPool;
class ShaderPropertySheet;

// The built-in instancing names, interned on first use.
struct InstancingNames
{
    std::int32_t drawCallInfo;
    std::int32_t baseInstanceID;
    std::int32_t objectToWorldArray;
    std::int32_t worldToObjectArray;
    std::int32_t lodFadeArray;
    std::int32_t spriteColorArray;
    std::int32_t spriteFlipArray;
};
const InstancingNames& GetInstancingNames();

// Per-instance kinds of InstancingLayout::m_Properties.
enum InstancingKind : std::int32_t
{
    kInstancingNotPerInstance = 0,
    kInstancingFloat = 1,
    kInstancingVector = 2,
    kInstancingMatrix = 3,
};

struct InstancingLayout
{
    std::int32_t m_MaxInstances = 0;
    bool m_HasObjectToWorld = false;
    bool m_HasWorldToObject = false;
    bool m_HasLODFade = false;
    bool m_HasSpriteFlip = false;
    bool m_HasSpriteColor = false;
    const ShaderPropertySheet* m_FallbackSheet = nullptr;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_Properties;  // (property id, kind), by id
    std::int32_t m_PropertyCount = 0;
    std::int32_t m_BytesPerInstance = 0;
};

void ResetInstancingLayout(InstancingLayout& layout);
// Stages without a program are null.
void BuildInstancingLayout(InstancingLayout& layout, const GpuProgramParameters* const stages[kShaderStageCount]);
// Whether a renderer's own property sheet can be drawn instanced with the layout.
bool IsSheetInstancingCompatible(const InstancingLayout& layout, const ShaderPropertySheet& sheet);
// The level-of-detail fade of an instance: -f for f <= 0, else sixteen steps
// (floor(16 f), at most 15) of 1/16.
float QuantizeLODFade(float fade);
// A per-instance sheet for `count` instances with every array of the layout
// (values uninitialised); the caller fills and releases it.
ShaderPropertySheet* CreateInstanceSheet(const InstancingLayout& layout, int count);

// Where an instanced mesh's geometry is.
struct InstancedGeometry
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};
// Draws the mesh once per matrix of the sheet's "ombra_ObjectToWorldArray", in
// draws of at most m_MaxInstances instances; answers the number of draws.
int DrawMeshInstanced(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& sheet,
                      const InstancedGeometry& geometry, const DrawBuffersRange& range, int flags);

// Whether the render loops may draw instanced batches: a copy of the
// capability record's instancing flag, taken when the graphics start-up step
// installs and again each time the capabilities are initialised while it is
// installed; false otherwise.
bool IsInstancingSupported();
// The graphics start-up step's part: registers and removes the refresh.
void InstallInstancingSupport();
void RemoveInstancingSupport();

// The memory pools of the two intermediate renderer kinds: blocks of one
// renderer object, 22528-byte bubbles (the pool rounds them to 24576).
constexpr int kIntermediateRendererBubbleSize = 22528;
MemoryPool* CreateIntermediateRendererPool(const char* name, int blockSize);

// The two pools the engine keeps, "InstancedMeshIntermediateRenderer" and
// "IndirectMeshIntermediateRenderer": made by the start-up registry before
// its other entries (order -1) and destroyed after them at clean-up. Blocks
// hold one renderer object of at most kIntermediateRendererBlockSize bytes;
// allocation and release are thread-safe (each pool has its lock) and answer
// null / do nothing while the pools do not exist.
enum IntermediateRendererKind : int
{
    kInstancedMeshIntermediateRenderer = 0,
    kIndirectMeshIntermediateRenderer = 1,
    kIntermediateRendererKindCount
};
constexpr int kIntermediateRendererBlockSize = 512;
bool HasIntermediateRendererPool(IntermediateRendererKind kind);
void* AllocateIntermediateRenderer(IntermediateRendererKind kind);
void FreeIntermediateRenderer(IntermediateRendererKind kind, void* renderer);

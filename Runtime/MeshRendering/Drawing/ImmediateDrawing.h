#pragma once
// Small drawing routines that cameras, render loops and renderers share:
// drawing a mesh or procedural geometry now (outside the render loops), the
// draw and release callbacks of mesh render nodes and of nodes whose geometry
// lies in the frame's DynamicVBO (line renderers).
//
// Contract:
// - Main thread, on the process-wide device (GetGfxDevice), except the node
//   callbacks, which run where the render loops draw, and MeshNodeCleanup,
//   which may run on any thread.
// - Sub-mesh indices are clamped to the mesh's last sub-mesh; a mesh or node
//   without buffers draws nothing.
// - Only the procedural draws report ("Can't do instanced
//   Graphics.DrawProcedural", "Can't do indirect Graphics.DrawProcedural",
//   "Graphics.DrawProceduralIndirect with invalid buffer"; errors, id 0).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderNode.h"

class GfxDevice;
class Mesh;
struct MeshBuffers;

// The channels a draw binds: those of its prepared declaration, which holds
// exactly what the pass reads (a channel the mesh lacks from a default
// stream). A device binds no vertex input the mask leaves out.
int DeclaredChannels(const MeshBuffers& buffers);
// Draws sub-mesh `subMeshIndex` (clamped) of prepared buffers; the device
// binds the vertex inputs of their prepared declaration.
void DrawMeshSubMesh(const MeshBuffers& buffers, const Mesh& mesh, int instanceCount, int subMeshIndex);
// Prepares the mesh's buffers for `channels` and draws the sub-mesh.
void DrawMeshNow(int instanceCount, Mesh& mesh, int subMeshIndex, uint32_t channels);
// With the world matrix (and its winding) set for the draw and put back
// after; sub-mesh -1 draws every sub-mesh in order.
void DrawMeshNowWithMatrix(int instanceCount, Mesh& mesh, int subMeshIndex, const Matrix4x4f& matrix,
                           uint32_t channels);

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset);

// Mesh render-node callbacks (the node's custom data is its MeshRenderingData).
void MeshNodeDraw(const RenderNode* nodes, uint32_t nodeIndex, int subMeshIndex, const RenderNodeDrawArgs& args);
// The batch callback (MeshNodeBatching.cpp): the items through the device's
// batching draw (DrawBatchedRun) -- static batches, dynamic batches of small
// meshes, single draws through MeshNodeDraw, or instanced draws when the
// arguments carry the pass's instancing layout.
void MeshNodeDrawBatch(const RenderNode* nodes, const RenderNodeBatchItem* items, uint32_t itemCount,
                       const RenderNodeDrawArgs& args);
void MeshNodeCleanup(RenderNode* nodes, uint32_t nodeIndex);

// --- nodes with geometry in the frame's dynamic buffer --------------------------------------------

class VertexFormat;

// What a node drawn by DynamicNodeDraw holds at the start of its custom data
// (a renderer type may append its own fields after it). The chunk belongs to
// the device's DynamicVBO and is drawn only in the frame that acquired it.
struct DynamicNodeGeometry
{
    DynamicVBOChunk chunk;
    VertexFormat* vertexFormat = nullptr;  // the layout of the vertices (its channels)
    uint32_t stride = 0;                   // bytes per vertex
    uint32_t vertexByteOffset = 0;         // where the node's vertices start in the chunk
    uint32_t vertexCount = 0;
    uint32_t firstIndexByte = 0;  // where its indices start in the chunk (indexed chunks)
    uint32_t indexCount = 0;
};

// Draws the node's range of its chunk with the identity world matrix and its
// property sheet; nothing for a chunk of an earlier frame, no vertex format
// or an empty range. The sub-mesh index is ignored.
void DynamicNodeDraw(const RenderNode* nodes, uint32_t nodeIndex, int subMeshIndex, const RenderNodeDrawArgs& args);
// The same for many nodes: the identity world matrix once, each node's
// property sheet handed over, then one draw of one range per node. Nodes are
// drawn in runs that share a chunk and a vertex format (one draw per run);
// ranges are kept on the stack up to kDynamicNodeStackRanges nodes.
void DynamicNodeDrawBatch(const RenderNode* nodes, const RenderNodeBatchItem* items, uint32_t itemCount,
                          const RenderNodeDrawArgs& args);
inline constexpr uint32_t kDynamicNodeStackRanges = 99;

// --- quads and clears --------------------------------------------------------------------------

class Material;
class Texture;
struct ShaderPassState;

// The material of "Hidden/Internal-GUITexture" (hide flags 61), made on
// first use and kept for the process; null while the shader cannot be found.
Material* GetGUITextureMaterial();

// A texture over a screen rectangle with "Hidden/Internal-GUITexture", the
// colour halved (the shader doubles it), texture coordinates from `uv`.
void DrawScreenTexture(const Rectf& screen, Texture* texture, const ColorRGBAf& color, const Rectf& uv);
// Clears through the device, or with a quad where the device cannot clear
// part of a target or always clears with quads. Flags: 1 colour, 2 depth,
// 4 stencil.
void ClearWithQuadFallback(uint32_t flags, const ColorRGBAf& color, int stencil, ShaderPassState& state, float depth);
// A full-screen quad with pass (flags & 7) of the clear shader, which must
// have exactly 8 passes (nothing is drawn otherwise).
void ClearWithQuad(uint32_t flags, const ColorRGBAf& color, ShaderPassState& state);
// A 0..1 quad at depth 0.1 with texture coordinates from `uv`; `flip`
// exchanges the v values.
void DrawTexturedQuad(GfxDevice& device, int channels, bool flip, const Rectf& uv);

// --- the managed texture drawing -----------------------------------------------------------------

class Material;
namespace quarn
{
class Object;
}

// The record "OmbraEngine.Graphics::Internal_DrawTexture" receives by
// reference, in the managed field order.
struct InternalDrawTextureArguments
{
    Rectf screenRect;
    Rectf sourceRect;  // (0, 0, 1, 1): the whole texture
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    int32_t pass;
    quarn::Object* texture;
    quarn::Object* material;  // null: the native side chooses
};
static_assert(offsetof(InternalDrawTextureArguments, texture) == 56,
              "the managed record's references follow its values");

// Draws the record with the resolved texture and material through the
// render loops' GUI texture drawing (nothing while none is installed).
void DrawTextureFromArguments(const InternalDrawTextureArguments& arguments, Texture* texture, Material* material);

// --- render targets ------------------------------------------------------------------------------

// Sets the targets from surfaces: each surface's load and store actions go
// into the set-up record and are reset on the surface (they apply once).
// Runs where the device runs. At most kMaxColorRenderTargets colours.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors,
                                  RenderSurfaceBase* depth, int mipLevel, int cubeFace, int depthSlice, int flags);

/*
 * Sends draws, clears and render-target changes straight to the process-wide graphics device. The
 * mesh routines narrow step by step, from a world matrix to a mesh's buffers to one sub-mesh
 * range, and the render-node callbacks reach the same buffer draw from a node's custom data. Nodes
 * with dynamic geometry draw ranges of the frame's dynamic buffer instead, one by one or gathered
 * into runs. Quads are sent as immediate vertices, with the channel mask that applying a shader
 * pass returned, so the pass must come first. The device's matrices, shader properties and
 * wireframe flag are shared by all of this; some routines put back what they change, while the
 * dynamic node draws leave the world matrix at identity.
 */
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/Texture.h"

// Bit n is set when channel n has a non-zero dimension in the declaration: channels 0 and 2 alone
// give 1 + 4 = 5. Buffers without a declaration give 0.
int DeclaredChannels(const MeshBuffers& buffers)
{
    int mask = 0;
    if (buffers.vertexDeclaration != nullptr)
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            if (buffers.vertexDeclaration->layout.channels[channel].dimension != 0)
                mask |= 1 << channel;
    return mask;
}

namespace
{
// Bit 2 of a transform type: the matrix mirrors (odd negative scale).
int MirrorTransformType(const Matrix4x4f& m)
{
    const Vector3f x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    // The triple product of the axes is negative only for a mirroring matrix: scale (-1, 1, 1)
    // gives -1 and so 4, while (-1, -1, 1) gives +1 and so 0. A flattened matrix gives 0 and
    // counts as not mirrored.
    const float determinant = Dot(Cross(x, y), z);
    return determinant < 0.0f ? 4 : 0;
}

// One call counts as one batch and one draw call however many instances it has; the caller
// multiplies the instances into the vertex count, so 6 vertices in 10 instances arrive as 60.
void CountProceduralDraw(GfxDevice& device, int vertices)
{
    GfxDrawStats& stats = device.GetFrameStats().m_Draw;
    stats.batches += 1;
    stats.drawCalls += 1;
    stats.primitives += vertices;
    stats.primitivesTotal += vertices;
    stats.vertices += vertices;
}
}  // namespace

// The buffers must be those of the same mesh, since the range drawn from them is the mesh's. An
// index out of range is clamped, not refused: with three sub-meshes, 7 draws the last one and -1
// the first.
void DrawMeshSubMesh(const MeshBuffers& buffers, const Mesh& mesh, int instanceCount, int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t subMeshes = mesh.GetSubMeshCount();
    // Has to come before the clamp below, where 0 - 1 in unsigned arithmetic would wrap to the
    // largest index.
    if (subMeshes == 0)
        return;
    const uint32_t index = std::min<uint32_t>(uint32_t(std::max(subMeshIndex, 0)), subMeshes - 1);
    DrawBuffersRange draw = MakeDrawBuffersRange(mesh.GetSubMeshForDraw(index, IsTessellationActive(device)));
    if (draw.indexCount == 0)
        return;
    // The maximum is taken while the count is still signed; a cast of -1 would ask for over four
    // billion instances. Zero also draws one instance.
    draw.instanceCount = uint32_t(std::max(instanceCount, 1));
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &draw, 1,
                       buffers.vertexDeclaration, DeclaredChannels(buffers));
}

// Sets neither matrix nor material, so the world matrix and the shader pass must already be on the
// device. A mesh that yields no buffers, or no index buffer, draws nothing.
void DrawMeshNow(int instanceCount, Mesh& mesh, int subMeshIndex, uint32_t channels)
{
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels) || buffers.indexBuffer == nullptr)
        return;
    DrawMeshSubMesh(buffers, mesh, instanceCount, subMeshIndex);
}

// A negative sub-mesh index means the whole mesh. That is settled here because DrawMeshSubMesh
// would clamp it to the first sub-mesh.
void DrawMeshNowWithMatrix(int instanceCount, Mesh& mesh, int subMeshIndex, const Matrix4x4f& matrix, uint32_t channels)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f saved = device.GetWorldMatrix();
    // A mirroring matrix reverses the triangles' winding, so the device is told of it along with
    // the matrix; otherwise culling would drop the wrong faces.
    SetWorldMatrixWithWinding(matrix, MirrorTransformType(matrix));
    if (subMeshIndex >= 0)
        DrawMeshNow(instanceCount, mesh, subMeshIndex, channels);
    else
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshNow(instanceCount, mesh, int(i), channels);
    }
    // The winding is worked out again from the saved matrix, as the caller's own matrix may mirror
    // too.
    SetWorldMatrixWithWinding(saved, MirrorTransformType(saved));
}

// No vertex buffer is bound; the vertex shader has to make its vertices from their index.
// Instancing support matters only above one instance, so a plain draw passes on a device without
// it.
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    CountProceduralDraw(device, vertexCount * instanceCount);
}

// The capabilities are tested before the buffer, so a device lacking them reports that error even
// when the buffer is 0 as well.
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasComputeShaders || !caps.hasInstancing)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argsBuffer == 0)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, argsBuffer, argsOffset);
    // The real counts lie in the arguments buffer and are not known here, so the statistics take a
    // vertex count of 1.
    CountProceduralDraw(device, 1);
}

// The node's custom data must be a MeshRenderingData, because the cast can't check it. The world
// matrix is not touched here and has to be set before the call.
void MeshNodeDraw(const RenderNode* nodes, uint32_t nodeIndex, int subMeshIndex, const RenderNodeDrawArgs& args)
{
    const RenderNode& node = nodes[nodeIndex];
    const auto* record = static_cast<const MeshRenderingData*>(node.customData);
    if (record == nullptr)
        return;
    MeshBuffers buffers;
    DrawBuffersRange range;
    if (!record->GetSubMeshDraw(args.channels, std::max(subMeshIndex, 0), buffers, range))
        return;
    // An index count of 0 alone is not empty here: a range with vertices but no indices is still
    // drawn, unlike in DrawMeshSubMesh.
    if (range.indexCount == 0 && range.vertexCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.settings.propertySheet != nullptr)
        device.SetShaderPropertiesShared(*node.settings.propertySheet);
    range.instanceCount = uint32_t(std::max(args.instanceCount, 1));
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                       buffers.vertexDeclaration, DeclaredChannels(buffers));
}

// Gives up the node's hold on its record. The pointer stays in the node, so this must run once per
// node and after its last draw.
void MeshNodeCleanup(RenderNode* nodes, uint32_t nodeIndex)
{
    auto* record = static_cast<MeshRenderingData*>(nodes[nodeIndex].customData);
    if (record != nullptr)
        record->Release();
}

// --- nodes with geometry in the frame's dynamic buffer --------------------------------------------

namespace
{
// Null means that the node is to be skipped; both dynamic draws rely on this test before they read
// the format or the chunk.
const DynamicNodeGeometry* DrawableDynamicGeometry(const RenderNode& node, DynamicVBO& buffer)
{
    const auto* geometry = static_cast<const DynamicNodeGeometry*>(node.customData);
    if (geometry == nullptr || geometry->vertexFormat == nullptr || geometry->vertexCount == 0)
        return nullptr;
    // A chunk from an earlier frame names space the buffer has reused.
    return buffer.IsCurrentFrameHandle(geometry->chunk) ? geometry : nullptr;
}

// The values are matched to the parameters' fields by position, so their order here must follow
// the struct's.
DynamicVBODrawParams MakeDynamicDrawParams(const DynamicNodeGeometry& geometry)
{
    return {geometry.stride, geometry.vertexByteOffset, geometry.vertexCount, geometry.firstIndexByte,
            geometry.indexCount};
}

// Chunk and vertex format come from the one geometry given, so every range in params must belong
// to a node that SameDynamicRun accepts with it.
void DrawDynamicRanges(DynamicVBO& buffer, const DynamicNodeGeometry& geometry, const DynamicVBODrawParams* params,
                       int count, uint32_t channels)
{
    VertexFormat& format = *geometry.vertexFormat;
    buffer.DrawChunk(geometry.chunk, channels, format.GetChannelMask(), format.GetVertexDeclaration(channels), params,
                     count);
}

bool SameDynamicRun(const DynamicNodeGeometry& a, const DynamicNodeGeometry& b)
{
    return a.chunk.chunkID == b.chunk.chunkID && a.chunk.frameID == b.chunk.frameID &&
           a.vertexFormat == b.vertexFormat && a.stride == b.stride;
}
}  // namespace

void DynamicNodeDraw(const RenderNode* nodes, uint32_t nodeIndex, int, const RenderNodeDrawArgs& args)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& buffer = device.GetDynamicVBO();
    const RenderNode& node = nodes[nodeIndex];
    const DynamicNodeGeometry* geometry = DrawableDynamicGeometry(node, buffer);
    if (geometry == nullptr)
        return;
    // The vertices go out untransformed, so they must already be in world space.
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (node.settings.propertySheet != nullptr)
        device.SetShaderPropertiesShared(*node.settings.propertySheet);
    const DynamicVBODrawParams params = MakeDynamicDrawParams(*geometry);
    DrawDynamicRanges(buffer, *geometry, &params, 1, args.channels);
}

// Gathers neighbouring nodes that can share a draw and sends them together, keeping the order of
// the items. Nodes in chunks A, A, B, A make three draws of 2, 1 and 1 ranges; the last A does not
// join the first two.
void DynamicNodeDrawBatch(const RenderNode* nodes, const RenderNodeBatchItem* items, uint32_t itemCount,
                          const RenderNodeDrawArgs& args)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& buffer = device.GetDynamicVBO();
    device.SetWorldMatrix(Matrix4x4f::identity);
    DynamicVBODrawParams stackParams[kDynamicNodeStackRanges];
    dynamic_array<DynamicVBODrawParams> heapParams(kMemTempAlloc);
    DynamicVBODrawParams* params = stackParams;
    if (itemCount > kDynamicNodeStackRanges)
    {
        // One entry per item is enough, since each node adds at most one range and a flush starts
        // again at 0. The entries may stay uninitialised because only those below count are read.
        heapParams.resize_uninitialized(itemCount);
        params = heapParams.data();
    }
    // The chunk of a run's first node gives the buffers: a node of another
    // chunk (or layout) starts a new run rather than drawing from the wrong one.
    const DynamicNodeGeometry* run = nullptr;
    int count = 0;
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const RenderNode& node = nodes[items[i].node];
        const DynamicNodeGeometry* geometry = DrawableDynamicGeometry(node, buffer);
        if (geometry == nullptr)
            continue;
        if (run != nullptr && !SameDynamicRun(*run, *geometry))
        {
            // The finished run is drawn with its own first node, before run moves on to the new
            // geometry.
            DrawDynamicRanges(buffer, *run, params, count, args.channels);
            count = 0;
        }
        if (count == 0)
            run = geometry;
        // Set only after the flush above, so that this node's properties can't reach the draw of
        // the previous run.
        if (node.settings.propertySheet != nullptr)
            device.SetShaderPropertiesShared(*node.settings.propertySheet);
        params[count++] = MakeDynamicDrawParams(*geometry);
    }
    // The loop draws a run only when another one follows, so the last is still waiting here. With
    // every node skipped, count is 0 and run is null.
    if (count != 0)
        DrawDynamicRanges(buffer, *run, params, count, args.channels);
}

// --- quads and clears --------------------------------------------------------------------------

namespace
{
constexpr int kEngineObjectHideFlags = 61;
// One pass for each combination of the three low clear flag bits, which ClearWithQuad uses as the
// pass index.
constexpr int kClearShaderPassCount = 8;

PPtr<Material> s_GUITextureMaterial;
}  // namespace

// The material is made on first use and resolved again at each call, so one that has been
// destroyed is replaced. When the shader isn't found, the result is null and the next call tries
// again.
Material* GetGUITextureMaterial()
{
    if (Material* material = s_GUITextureMaterial.Resolve())
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kEngineObjectHideFlags) : nullptr;
    s_GUITextureMaterial = material;
    return material;
}

// The rectangle is sent as it is, in whatever space the device's current matrices define, so the
// caller sets the projection first.
void DrawScreenTexture(const Rectf& screen, Texture* texture, const ColorRGBAf& color, const Rectf& uv)
{
    static const FastPropertyName kMainTex("_MainTex");
    Material* material = GetGUITextureMaterial();
    if (material == nullptr)
        return;
    material->SetTexture(kMainTex.index, texture);
    // The texture must be on the material before this, as the pass takes its properties when it is
    // applied. A negative result means there is no pass to draw with.
    const int channels = material->SetPass(0, GetShaderPassState(), 0);
    if (channels < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads, channels);
    // Halved, so 1 is sent as 0.5 and colours up to 2 still fit between 0 and 1.
    device.ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    const float x = screen.x, y = screen.y, w = screen.width, h = screen.height;
    const float u = uv.x, v = uv.y, uw = uv.width, vh = uv.height;
    // A vertex takes the colour and texture coordinate current when it is sent, so each coordinate
    // precedes its corner. The corners run round the rectangle, and v grows with y.
    device.ImmediateTexCoordAll(u, v, 0.0f);
    device.ImmediateVertex(x, y, 0.0f);
    device.ImmediateTexCoordAll(u, v + vh, 0.0f);
    device.ImmediateVertex(x, y + h, 0.0f);
    device.ImmediateTexCoordAll(u + uw, v + vh, 0.0f);
    device.ImmediateVertex(x + w, y + h, 0.0f);
    device.ImmediateTexCoordAll(u + uw, v, 0.0f);
    device.ImmediateVertex(x + w, y, 0.0f);
    device.ImmediateEnd();
}

void ClearWithQuadFallback(uint32_t flags, const ColorRGBAf& color, int stencil, ShaderPassState& state, float depth)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RectInt viewport = device.GetViewport();
    int width = device.GetCurrentTargetWidth();
    int height = device.GetCurrentTargetHeight();
    if (!caps.clearLimitedToViewport)
    {
        // The viewport covers the mip level being drawn, not the target's top level.
        const int mip = device.GetActiveMipLevel();
        // Halved once per mip level and never below 1: a 1024 by 512 target is 128 by 64 at mip 3,
        // and 1 by 1 at mip 10, where 512 >> 10 would give 0.
        width = std::max(width >> mip, 1);
        height = std::max(height >> mip, 1);
    }
    const bool partial = viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height;
    // Where the device's clear ignores the viewport, it would also wipe the pixels outside a
    // partial one, so a quad is drawn instead. Where the clear keeps to the viewport, a partial
    // one needs no quad.
    if ((!caps.clearLimitedToViewport && partial) || caps.alwaysClearWithQuad)
    {
        ClearWithQuad(flags, color, state);
        return;
    }
    device.Clear(int(flags), color, depth, stencil);
}

void ClearWithQuad(uint32_t flags, const ColorRGBAf& color, ShaderPassState& state)
{
    Shader* shader = GetClearShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (runtime == nullptr)
        return;
    ShaderLab::SubShader& subShader = runtime->GetSubShader(shader->GetActiveSubShaderIndex());
    // The flags index the passes directly, so a shader with another number of passes can't be used
    // and nothing is cleared.
    if (subShader.GetPassCount() != kClearShaderPassCount)
        return;
    GfxDevice& device = GetGfxDevice();
    // Made before the projection is replaced, so that it holds the caller's matrices.
    SavedDeviceMatrices saved(device);
    SetFullScreenOrthoProjection(device, kFullScreenNearPlane, kFullScreenFarPlane);
    // The mask keeps the index within the eight passes checked above: flags 5 and 13 both choose
    // pass 5.
    const int pass = int(flags & 7);
    ShaderLab::SubProgram* programs[kShaderStageCount] = {};
    const int channels =
        subShader.GetPass(pass)->ApplyPass(0, runtime->GetDefaultProperties(), state, shader, pass, programs);
    const bool wireframe = device.GetWireframe();
    // In wireframe only the quad's edges would be cleared. The caller's setting is put back after
    // the draw.
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, std::max(channels, 0));
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    // The corners span 0 to 1 to fill the full-screen projection set above, and their depth has to
    // lie between its near and far planes or the quad would be clipped away.
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
}

// The caller applies the pass and sets a projection in which 0 to 1 covers the target. Flipping
// swaps only the v coordinates: with y 0.25 and height 0.5, the bottom edge reads 0.75 and the top
// edge 0.25.
void DrawTexturedQuad(GfxDevice& device, int channels, bool flip, const Rectf& uv)
{
    float bottom = uv.y, top = uv.y + uv.height;
    if (flip)
        std::swap(bottom, top);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(uv.x, bottom, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(uv.x, top, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(uv.x + uv.width, top, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(uv.x + uv.width, bottom, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

// --- render targets ------------------------------------------------------------------------------

void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors,
                                  RenderSurfaceBase* depth, int mipLevel, int cubeFace, int depthSlice, int flags)
{
    RenderTargetSetup setup;
    // Keeps the loop within the setup's colour slots; a negative count binds no colour surface.
    setup.colorCount = std::clamp(colorCount, 0, int(kMaxColorRenderTargets));
    for (int i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        // A null surface still takes its slot, so the later ones keep their indices.
        setup.color[i] = surface;
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // The actions hold for one binding: they move into the setup and go back to 0, so the next
        // binding doesn't repeat them. A surface listed twice therefore hands them to its first
        // slot only.
        surface->loadAction = 0;
        surface->storeAction = 0;
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = 0;
        depth->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}

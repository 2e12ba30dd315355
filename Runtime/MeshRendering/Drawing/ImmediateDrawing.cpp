#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"

namespace
{
bool IsTessellationActive(GfxDevice& device)
{
    return device.IsShaderActive(kShaderStageHull) || device.IsShaderActive(kShaderStageDomain);
}

// Bit 2 of a transform type: the matrix mirrors (odd negative scale).
int MirrorTransformType(const Matrix4x4f& m)
{
    const Vector3f x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    const float determinant = Dot(Cross(x, y), z);
    return determinant < 0.0f ? 4 : 0;
}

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

void DrawMeshSubMesh(const MeshBuffers& buffers, const Mesh& mesh, int instanceCount, int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t subMeshes = mesh.GetSubMeshCount();
    const uint32_t index = subMeshes == 0 ? 0 : std::min<uint32_t>(uint32_t(std::max(subMeshIndex, 0)), subMeshes - 1);
    if (subMeshes == 0)
        return;
    const SubMeshDrawRange range = mesh.GetSubMeshForDraw(index, IsTessellationActive(device));
    if (range.indexCount == 0)
        return;
    DrawBuffersRange draw;
    draw.topology = range.topology;
    draw.firstIndexByte = range.firstByte;
    draw.indexCount = range.indexCount;
    draw.firstVertex = range.firstVertex;
    draw.vertexCount = range.vertexCount;
    draw.instanceCount = uint32_t(std::max(instanceCount, 1));
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &draw, 1,
                       buffers.vertexDeclaration, 0);
}

void DrawMeshNow(int instanceCount, Mesh& mesh, int subMeshIndex, uint32_t channels)
{
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels) || buffers.indexBuffer == nullptr)
        return;
    DrawMeshSubMesh(buffers, mesh, instanceCount, subMeshIndex);
}

void DrawMeshNowWithMatrix(int instanceCount, Mesh& mesh, int subMeshIndex, const Matrix4x4f& matrix,
                           uint32_t channels)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f saved = device.GetWorldMatrix();
    SetWorldMatrixWithWinding(matrix, MirrorTransformType(matrix));
    if (subMeshIndex >= 0)
        DrawMeshNow(instanceCount, mesh, subMeshIndex, channels);
    else
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshNow(instanceCount, mesh, int(i), channels);
    }
    SetWorldMatrixWithWinding(saved, MirrorTransformType(saved));
}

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
    CountProceduralDraw(device, 1);
}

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
    if (range.indexCount == 0 && range.vertexCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.settings.propertySheet != nullptr)
        device.SetShaderPropertiesShared(*node.settings.propertySheet);
    range.instanceCount = uint32_t(std::max(args.instanceCount, 1));
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                       buffers.vertexDeclaration, 0);
}

void MeshNodeDrawBatch(const RenderNode* nodes, const RenderNodeBatchItem* items, uint32_t itemCount,
                       const RenderNodeDrawArgs& args)
{
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const RenderNode& node = nodes[items[i].node];
        SetWorldMatrixWithWinding(node.worldMatrix, node.transformType);
        MeshNodeDraw(nodes, items[i].node, items[i].subMesh, args);
    }
}

void MeshNodeCleanup(RenderNode* nodes, uint32_t nodeIndex)
{
    auto* record = static_cast<MeshRenderingData*>(nodes[nodeIndex].customData);
    if (record != nullptr)
        record->Release();
}

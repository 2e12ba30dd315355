/*
 * Empties blend shape data, builds and copies the shared geometry record, and scans its 16-bit
 * indices for the largest.
 */
#include "Runtime/MeshRendering/Mesh/SharedMeshData.h"

#include <algorithm>

void BlendShapeData::Clear()
{
    vertices.clear_dealloc();
    shapes.clear_dealloc();
    channels.clear();
    fullWeights.clear_dealloc();
}

SharedMeshData::SharedMeshData(MemoryLabel label)
    : LabelledSharedObject(label), m_VertexData(label), m_IndexBuffer(kMemVertexData), m_SubMeshes(label),
      m_BindPose(kMemVertexData), m_Skin(kMemVertexData)
{
}

SharedMeshData::SharedMeshData(const SharedMeshData& other, MemoryLabel label)
    : LabelledSharedObject(label), m_VertexData(other.m_VertexData, other.m_VertexData.m_CurrentChannels, label),
      m_IndexBuffer(other.m_IndexBuffer), m_SubMeshes(other.m_SubMeshes), m_BindPose(other.m_BindPose),
      m_Skin(other.m_Skin)
{
}

int32_t SharedMeshData::GetMaxIndex() const
{
    const uint16_t* indices = GetIndices();
    const uint32_t count = GetIndexCount();
    // For an empty range max_element returns the end pointer, which must not be read, so the count
    // is tested first. Indices 0, 2, 1 give 2.
    return count != 0 ? int32_t(*std::max_element(indices, indices + count)) : -1;
}

/*
 * Fills a mesh with small known values in a fixed order: vertex channels first, then the index
 * lists of two sub-meshes, and for a skinned mesh the data that is written past the setters into
 * the shared data, the mesh and its blend shapes. The vertex count of five ties these together, as
 * the channels, indices and bone influences all refer to it.
 */
#pragma once
// Meshes the tests of the stored form and the mesh fuzz seeds share.

#include "Runtime/MeshRendering/Mesh/Mesh.h"

namespace mesh_fixtures
{
// Five vertices with every channel (two texture coordinate sets of
// dimension 2 and 3, byte colours) and two sub-meshes (triangles and lines);
// `skinned` adds a skin, bind poses, bone hashes and a blend shape.
inline void FillWithEveryKindOfData(Mesh& mesh, bool skinned)
{
    mesh.SetName("Rich");
    const Vector3f positions[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}, {0.25f, 0.5f, -1}};
    const Vector3f normals[5] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0.6f, 0, -0.8f}, {0, 0, -1}};
    const Vector4f tangents[5] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.8f, 0.6f, 0, -1}};
    const ColorRGBA32 colors[5] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}, {}};
    const float uv0[10] = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f};
    const float uv1[15] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3};
    mesh.SetVertices(positions, 5);
    mesh.SetNormals(normals, 5);
    mesh.SetTangents(tangents, 5);
    mesh.SetColors32(colors, 5);
    mesh.SetUv(0, uv0, 2, 5);
    mesh.SetUv(1, uv1, 3, 5);
    mesh.SetSubMeshCount(2, false);
    const uint16_t triangles[6] = {0, 1, 2, 2, 3, 4};
    const uint16_t lines[2] = {0, 4};
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles, true);
    mesh.SetIndices(lines, 2, 1, kPrimitiveLines, true);
    if (!skinned)
        return;
    // The pushes below go straight into the shared data, so the mesh must hold that data alone;
    // another holder would see them too.
    mesh.UnshareMeshData();
    SharedMeshData& shared = mesh.GetSharedMeshData();
    for (int v = 0; v < 5; ++v)
    {
        BoneInfluence influence{};
        influence.weight[0] = 0.75f;
        influence.weight[1] = 0.25f;
        // Even vertices lead with bone 0 and odd ones with bone 1: vertex 3 gets bones 1 and 0.
        // Both stay below the two bind poses added next.
        influence.boneIndex[0] = v % 2;
        influence.boneIndex[1] = 1 - v % 2;
        shared.m_Skin.push_back(influence);
    }
    Matrix4x4f identity, moved;
    identity.SetIdentity();
    moved.SetTranslate(Vector3f(1, 2, 3));
    shared.m_BindPose.push_back(identity);
    shared.m_BindPose.push_back(moved);
    mesh.m_BoneNameHashes.push_back(0x1234);
    mesh.m_BoneNameHashes.push_back(0xABCD);
    mesh.m_RootBoneNameHash = 0x55;
    mesh.m_MeshUsageFlags = 3;

    BlendShapeData& shapes = mesh.GetBlendShapes();
    BlendShapeVertex offset;
    offset.vertex = Vector3f(0, 0, 1);
    offset.index = 3;
    shapes.vertices.push_back(offset);
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    MeshBlendShapeChannel channel;
    channel.name.Assign("Smile", kMemString);
    channel.nameHash = 77;
    // One frame, matching the single shape and the single full weight.
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
}
}  // namespace mesh_fixtures

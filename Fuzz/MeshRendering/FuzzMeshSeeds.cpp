// Writes the seed corpora of the mesh fuzz targets: meshes with every kind of
// data (channels, two sub-meshes, skin, bind poses, blend shapes) at levels 0
// and 2 for each reader into <folder>/MeshRead, and the compressed records of
// such meshes at levels 1 to 3 into <folder>/CompressedMesh.
//
//   FuzzMeshSeeds <folder>   (Fuzz/MeshRendering/Corpus)

#include <cstdio>
#include <string>

#include "Fuzz/MeshRendering/FuzzMeshSupport.h"

namespace
{
using namespace fuzz_mesh;

void WriteFile(const std::string& path, uint8_t head, const dynamic_array<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(&head, 1, 1, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

Mesh& MakeRichMesh(bool skinned)
{
    Mesh& mesh = MakeMesh();
    mesh.SetName("Seed");
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, -0.5f}};
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {1, 0, 0}, {0, 0, -1}};
    const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, 0}};
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 40}};
    const float uv0[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const float uv1[12] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetTangents(tangents, 4);
    mesh.SetColors32(colors, 4);
    mesh.SetUv(0, uv0, 2, 4);
    mesh.SetUv(1, uv1, 3, 4);
    mesh.SetSubMeshCount(2, false);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t strip[4] = {0, 1, 3, 2};
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles, true);
    mesh.SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, true);
    if (!skinned)
        return mesh;
    mesh.UnshareMeshData();
    SharedMeshData& shared = mesh.GetSharedMeshData();
    const BoneInfluence skin[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                   {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                   {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
                                   {{0, 0, 0, 0}, {3, 0, 0, 0}}};
    shared.m_Skin.assign(skin, skin + 4);
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(1, 2, 3));
    shared.m_BindPose.push_back(pose);
    mesh.m_BoneNameHashes.push_back(0x1234);
    BlendShapeData& shapes = mesh.GetBlendShapes();
    BlendShapeVertex offset;
    offset.vertex = Vector3f(0, 0, 1);
    offset.index = 2;
    shapes.vertices.push_back(offset);
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    MeshBlendShapeChannel channel;
    channel.name.Assign("Smile", kMemString);
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    return mesh;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    StartEngine();
    const std::string folder = argv[1];
    for (bool skinned : {false, true})
    {
        Mesh& mesh = MakeRichMesh(skinned);
        const std::string kind = skinned ? "skinned" : "plain";
        for (uint8_t level : {0, 2})
        {
            mesh.m_MeshCompression = level;
            for (uint8_t reader = 0; reader < kReaderCount; ++reader)
                WriteFile(folder + "/MeshRead/" + kind + "-level" + std::to_string(level) + "-reader" +
                              std::to_string(reader),
                          reader, Write(mesh, FlagsOfHead(reader)));
        }
        for (int level = 1; level <= kMaxMeshCompressionLevel; ++level)
        {
            CompressedMesh packed;
            packed.Encode(mesh, kMeshCompressionBits[level]);
            dynamic_array<uint8_t> bytes(kMemTest);
            MemoryCacheWriter cacher(bytes);
            BinaryWriteTransfer transfer(0);
            transfer.SetCacheWriter(cacher);
            transfer.Transfer(packed, "m_CompressedMesh");
            transfer.FinishWriting();
            WriteFile(folder + "/CompressedMesh/" + kind + "-level" + std::to_string(level), skinned ? 1 : 0, bytes);
        }
    }
    return 0;
}

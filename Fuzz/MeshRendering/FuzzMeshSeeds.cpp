// Writes the seed corpora of the mesh fuzz targets: meshes with every kind of
// data (MeshFixtures.h: channels, two sub-meshes, skin, bind poses, blend shapes) at levels 0
// and 2 for each reader into <folder>/MeshRead, and the compressed records of
// such meshes at levels 1 to 3 into <folder>/CompressedMesh.
//
//   FuzzMeshSeeds <folder>   (Fuzz/MeshRendering/Corpus)

#include <cstdio>
#include <string>

#include "Fuzz/MeshRendering/FuzzMeshSupport.h"
#include "Runtime/MeshRendering/Tests/MeshFixtures.h"

namespace
{
using namespace fuzz_mesh;

Mesh& MakeRichMesh(bool skinned)
{
    Mesh& mesh = MakeMesh();
    mesh_fixtures::FillWithEveryKindOfData(mesh, skinned);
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
                WriteSeedFile(folder + "/MeshRead/" + kind + "-level" + std::to_string(level) + "-reader" +
                                  std::to_string(reader),
                              reader, WriteObject(mesh, IsSwappedReader(Reader(reader)) ? kSwapEndianess : 0u));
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
            WriteSeedFile(folder + "/CompressedMesh/" + kind + "-level" + std::to_string(level), skinned ? 1 : 0,
                          bytes);
        }
    }
    return 0;
}

// libFuzzer target: the compressed-mesh decoder on hostile records. The input
// is a CompressedMesh in its stored form (read with the plain reader); byte 0
// bit 0 gives the target mesh a skin first (so a decode without weights
// resizes it). A record the decoder accepts must leave a mesh whose indices
// and skin fit its vertices; the mesh is then used as a loaded one.
// Seeds: FuzzMeshSeeds writes the records of meshes at levels 1 to 3.
// Any crash, leak, hang or sanitizer report is a fault.

#include "Fuzz/MeshRendering/FuzzMeshSupport.h"

namespace fuzz_compressed_mesh_decode
{
using namespace fuzz_mesh;

struct Setup
{
    Setup() : mesh((StartEngine(), MakeMesh())), scratch(MakeMesh()) {}
    Mesh& mesh;
    Mesh& scratch;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    Mesh& mesh = setup.mesh;
    mesh.Clear(false);
    if ((data[0] & 1) != 0)
    {
        const Vector3f corner[2] = {{0, 0, 0}, {1, 1, 1}};
        mesh.SetVertices(corner, 2);
        mesh.UnshareMeshData();
        mesh.GetSharedMeshData().m_Skin.resize_initialized(2, BoneInfluence(), true);
    }
    dynamic_array<uint8_t> bytes(kMemTest);
    bytes.assign(data + 1, data + size);
    CompressedMesh packed;
    MemoryCacheReader cacher(bytes);
    BinaryReadTransfer transfer(0, kMemTest);
    transfer.SetCacheReader(cacher, 0, bytes.size());
    transfer.Transfer(packed, "m_CompressedMesh");
    if (!packed.Decode(mesh))
        return 0;
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (shared.GetMaxIndex() >= int32_t(vertexCount) || (!shared.m_Skin.empty() && shared.m_Skin.size() != vertexCount))
        __builtin_trap();
    Use(mesh, setup.scratch);
    return 0;
}

}  // namespace fuzz_compressed_mesh_decode

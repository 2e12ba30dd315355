// libFuzzer target: a mesh read from hostile bytes through the plain,
// byte-swapped and checked readers, with and without the copy option, then
// used as a loaded mesh is (triangles, bounds, draw ranges) and written back
// plainly and compressed.
// Input layout: byte 0 chooses the reader and the copy option (ReaderOfHead
// and FlagsOfHead in FuzzMeshSupport.h); the rest is the stored form.
// Seeds: FuzzMeshSeeds writes meshes of every kind of data for each reader.
// Any crash, leak, hang or sanitizer report is a fault.

#include "Fuzz/MeshRendering/FuzzMeshSupport.h"

namespace fuzz_mesh_read
{
using namespace fuzz_mesh;

struct Setup
{
    Setup() : mesh((StartEngine(), MakeMesh())), scratch(MakeMesh()), tree(kMemTest)
    {
        GenerateTypeTree(mesh, tree, 0);
    }
    Mesh& mesh;
    Mesh& scratch;
    TypeTree tree;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTest);
    bytes.assign(data + 1, data + size);
    ReadObject(setup.mesh, setup.tree, ReaderOfHead(data[0]), FlagsOfHead(data[0]), bytes);
    Use(setup.mesh, setup.scratch);
    return 0;
}

}  // namespace fuzz_mesh_read

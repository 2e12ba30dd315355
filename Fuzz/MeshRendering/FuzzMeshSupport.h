#pragma once
// What the mesh fuzz targets and their seed writer share: meshes made as
// scripts make them, the reading an input's first byte chooses, and the uses
// a loaded mesh gets.

#include <cstdint>

#include "Fuzz/FuzzObjectSupport.h"
#include "Runtime/MeshRendering/Mesh/CompressedMesh.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"

namespace fuzz_mesh
{
using namespace fuzz_object;

// Byte 0 of a mesh input: bits 0-1 the reader, bit 2 the copy option.
inline Reader ReaderOfHead(uint8_t head)
{
    return Reader(head & 3);
}

inline uint32_t FlagsOfHead(uint8_t head)
{
    return (head & 4) != 0 ? uint32_t(kIsCopyingObject) : 0u;
}

inline void StartEngine()
{
    StartEngineQuietly(StartupStep::PersistentManager);
}

inline Mesh& MakeMesh()
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    return *mesh;
}

// What a loaded mesh goes through: its triangles, bounds and draw ranges,
// and a write at its level and compressed, read back into `scratch`.
inline void Use(Mesh& mesh, Mesh& scratch)
{
    dynamic_array<uint32_t> triangles(kMemTest);
    mesh.GetTriangles(triangles, -1);
    mesh.RecalculateBounds();
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        (void)mesh.GetSubMeshForDraw(i, false);
    (void)WriteObject(mesh);
    const uint8_t level = mesh.m_MeshCompression;
    mesh.m_MeshCompression = 2;
    const dynamic_array<uint8_t> packed = WriteObject(mesh);
    mesh.m_MeshCompression = level;
    TypeTree unused(kMemTest);
    ReadObject(scratch, unused, kPlain, 0, packed);
}
}  // namespace fuzz_mesh
